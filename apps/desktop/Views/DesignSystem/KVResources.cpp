#include "Views/DesignSystem/KVResources.hpp"

#include <QCoreApplication>

namespace korvane::desktop {

QString kvResourceFolder()
{
    return kvResourceFolderBeside(QCoreApplication::applicationDirPath());
}

QString kvResourceFolderBeside(const QString& programFolder)
{
    return programFolder + QStringLiteral("/Resources");
}

} // namespace korvane::desktop
