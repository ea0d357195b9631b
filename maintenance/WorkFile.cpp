#include "maintenance/WorkFile.h"

#include "platform/db/DbError.h"

#include <QDir>
#include <QFileInfo>

namespace maintenance {

QString resolvedDatabasePath(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        db::raise(db::err::FileNotFound, QDir::toNativeSeparators(path));
    if (info.isDir())
        db::raise(db::err::CannotOpenFile, QDir::toNativeSeparators(path));
    return info.canonicalFilePath();
}

QString workPathFor(const QString& databasePath)
{
    const QFileInfo info(databasePath);
    const QDir folder = info.absoluteDir();
    if (info.fileName().compare(WorkFileName, Qt::CaseInsensitive) == 0)
        return folder.filePath(QStringLiteral("NewDB~.mdb"));
    return folder.filePath(WorkFileName);
}

} // namespace maintenance
