/*
 * Gives SQLite a name it can open for any path the system accepts. When the absolute encoded path
 * reaches LongPath bytes, the name becomes /proc/self/fd/N/file, where N is a descriptor of the
 * folder that the SqlitePath keeps open. A VFS copied from SQLite's default, registered once under
 * its own name, passes such names through without resolving them. userPath maps a name back to the
 * folder's real path for messages.
 */
#include "platform/db/SqlitePath.h"

#include "platform/db/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>

namespace db {

namespace {

// Below this SQLite's own limit (512) holds with room for "-journal".
constexpr qsizetype LongPath = 480;
const char AliasPrefix[] = "/proc/self/fd/";
const char VfsName[] = "wqs-longpath";

sqlite3_vfs* baseVfs()
{
    static sqlite3_vfs* const base = sqlite3_vfs_find(nullptr);
    return base;
}

// A folder descriptor's name must not be resolved to the long path behind it.
int fullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    // Names under the prefix are copied as given. If the output buffer is too small for the name
    // and its end, the open fails with SQLITE_CANTOPEN.
    if (std::strncmp(name, AliasPrefix, sizeof AliasPrefix - 1) == 0) {
        const size_t length = std::strlen(name);
        if (length + 1 > size_t(size))
            return SQLITE_CANTOPEN;
        std::memcpy(out, name, length + 1);
        return SQLITE_OK;
    }
    return baseVfs()->xFullPathname(baseVfs(), name, size, out);
}

const char* aliasVfs()
{
    static const bool registered = [] {
        // The static copy lives for the whole program. Registering with 0 leaves SQLite's default
        // VFS unchanged. If registration fails, callers fall back to the plain long name.
        static sqlite3_vfs vfs = *baseVfs();
        vfs.zName = VfsName;
        vfs.xFullPathname = fullPathname;
        vfs.pNext = nullptr;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    return registered ? VfsName : nullptr;
}

} // namespace

bool SqlitePath::tooLong(const QString& path)
{
    // A byte length equal to PATH_MAX is already too long, because the terminating zero needs room
    // too.
    return QFile::encodeName(QFileInfo(path).absoluteFilePath()).size() >= PATH_MAX;
}

SqlitePath::SqlitePath(const QString& path)
{
    if (tooLong(path))
        raisePathTooLong(QDir::toNativeSeparators(path));
    const QFileInfo info(path);
    m_name = QFile::encodeName(info.absoluteFilePath());
    // Short paths keep their absolute name and no folder descriptor, so vfs() gives nullptr.
    if (m_name.size() < LongPath || !aliasVfs())
        return;
    m_folder.reset(::open(QFile::encodeName(info.absolutePath()).constData(),
                          O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!m_folder)
        raise(err::NotValidPath, QDir::toNativeSeparators(info.absolutePath()));
    // With a folder descriptor 7 and a file named a.db, the name becomes /proc/self/fd/7/a.db.
    m_name =
        AliasPrefix + QByteArray::number(m_folder.get()) + '/' + QFile::encodeName(info.fileName());
}

QString SqlitePath::userPath(const char* sqliteName)
{
    const QByteArray name(sqliteName);
    if (name.startsWith(AliasPrefix)) {
        const qsizetype slash = name.indexOf('/', qsizetype(sizeof AliasPrefix - 1));
        // The link /proc/self/fd/N points at the folder's path. If no slash follows N or the link
        // cannot be read, the raw name is shown instead.
        const QString folder = QFile::symLinkTarget(QFile::decodeName(name.left(slash)));
        if (slash > 0 && !folder.isEmpty())
            return QDir::toNativeSeparators(
                QDir(folder).filePath(QFile::decodeName(name.mid(slash + 1))));
    }
    return QDir::toNativeSeparators(QFile::decodeName(name));
}

const char* SqlitePath::vfs() const
{
    return m_folder ? aliasVfs() : nullptr;
}

} // namespace db
