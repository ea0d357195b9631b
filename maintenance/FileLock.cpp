#include "maintenance/FileLock.h"

#include "platform/DbError.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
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
    if (flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return;
    const int error = errno;
    // Whether the holder has it exclusively or merely open, as the engine tells it.
    bool heldExclusively = false;
    if (error == EWOULDBLOCK) {
        const int probe = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (probe >= 0) {
            heldExclusively = flock(probe, LOCK_SH | LOCK_NB) != 0;
            ::close(probe);
        }
    }
    ::close(m_fd);
    m_fd = -1;
    if (error != EWOULDBLOCK)
        db::raise(db::err::CannotOpenFile, native);
    throw db::Error(
        db::err::FileInUse,
        db::describe(db::err::FileInUse, native) +
            (heldExclusively
                 ? QStringLiteral("他のプログラムが排他モードで開いています。")
                 : QStringLiteral("他のプログラムが開いているため、排他モードで開けません。")));
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 FileLock::size() const
{
    struct stat st {};
    return ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : -1;
}

} // namespace maintenance
