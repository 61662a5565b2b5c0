#include "Views/DesignSystem/KVResources.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// The install rules set it from the prefix's own layout; this is the usual bin/ and share/.
#ifndef KORVANE_DATA_FROM_BINDIR
#define KORVANE_DATA_FROM_BINDIR "../share/korvane"
#endif

namespace korvane::desktop {

QString kvResourceFolder()
{
    return kvResourceFolderBeside(QCoreApplication::applicationDirPath());
}

QString kvResourceFolderBeside(const QString& programFolder)
{
    const QString built = programFolder + QStringLiteral("/Resources");
    if (QFileInfo(built).isDir()) return built;
    return QDir::cleanPath(programFolder + QStringLiteral("/" KORVANE_DATA_FROM_BINDIR));
}

} // namespace korvane::desktop
