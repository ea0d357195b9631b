/*
 * Opens an existing file read-write and locks it through db::lockFile, holding the descriptor
 * until destruction. A missing file raises FileNotFound and other open failures raise
 * CannotOpenFile.
 */
#include "maintenance/FileLock.h"

#include "platform/db/DbError.h"
#include "platform/db/FileLock.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace maintenance {

FileLock::FileLock(const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        if (errno == ENOENT)
            db::raise(db::err::FileNotFound, native);
        db::raise(db::err::CannotOpenFile, native);
    }
    // If locking throws, the descriptor is closed here, because the destructor does not run for a
    // constructor that throws.
    try {
        db::lockFile(m_fd, true, path);
    } catch (...) {
        ::close(m_fd);
        m_fd = -1;
        throw;
    }
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 FileLock::size() const
{
    struct stat st {};
    // Returns -1 when fstat fails.
    return ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : -1;
}

} // namespace maintenance
