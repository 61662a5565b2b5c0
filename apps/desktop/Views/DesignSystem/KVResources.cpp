#include "Views/DesignSystem/KVResources.hpp"

#include <QCoreApplication>

namespace korvane::desktop {

QString kvResourceFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Resources");
}

} // namespace korvane::desktop
