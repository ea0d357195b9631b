#include "platform/db/FileLock.h"

#include "platform/db/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace db {

namespace {

// SQLite's lock bytes (os_unix.c): pending, reserved, then the shared range.
constexpr off_t PendingByte = 0x40000000;
constexpr off_t SqliteLockBytes = 2 + 510;

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

std::shared_ptr<FileLock> FileLock::open(const QString& path, bool exclusive, bool readOnly)
{
    FileDescriptor fd(
        ::open(QFile::encodeName(path).constData(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT)
            raise(err::FileNotFound, native(path));
        if (errno == ENAMETOOLONG)
            raisePathTooLong(native(path));
        raise(err::CannotOpenFile, native(path));
    }
    std::shared_ptr<FileLock> lock(new FileLock(std::move(fd), path));
    lock->lock(exclusive);
    return lock;
}

std::shared_ptr<FileLock> FileLock::create(const QString& path, int mode)
{
    const QByteArray name = QFile::encodeName(path);
    const auto failed = [&](int error) {
        if (error == EEXIST)
            raise(err::DatabaseExists, native(path));
        if (error == ENOENT || error == ENOTDIR)
            raise(err::NotValidPath, native(QFileInfo(path).absolutePath()));
        if (error == ENAMETOOLONG)
            raisePathTooLong(native(path));
        raise(err::CannotOpenFile, native(path));
    };
    // Made unnamed, locked, and only then given its name, so no one can see
    // the file without its lock (a sweep of leftovers would take it for one).
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    FileDescriptor fd(::open(folder.constData(), O_RDWR | O_TMPFILE | O_CLOEXEC, mode));
    if (fd) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            raise(err::CannotOpenFile, native(path));
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd.get());
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) ==
            0)
            return std::shared_ptr<FileLock>(new FileLock(std::move(fd), path));
        if (errno != ENOENT && errno != EXDEV && errno != EPERM)
            failed(errno);
        fd.reset();
    } else if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS ||
               errno == ENAMETOOLONG) {
        failed(errno);
    }
    // Where the file system has no unnamed files: O_EXCL makes "exists" and
    // "create" one step, O_NOFOLLOW keeps a link out.
    fd.reset(::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd)
        failed(errno);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        raise(err::CannotOpenFile, native(path));
    return std::shared_ptr<FileLock>(new FileLock(std::move(fd), path));
}

std::shared_ptr<FileLock> FileLock::tryExclusive(const QString& path)
{
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return nullptr;
    return std::shared_ptr<FileLock>(new FileLock(std::move(fd), path));
}

void FileLock::lock(bool exclusive) const
{
    if (::flock(fd(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
        return;
    if (errno != EWOULDBLOCK)
        raise(err::CannotOpenFile, native(m_path));
    // A shared lock refused means an exclusive holder; for an exclusive one a
    // second, shared try on a descriptor of its own tells which kind of holder
    // there is. No SQLite connection of ours has the file open yet.
    bool heldExclusively = true;
    if (exclusive) {
        FileDescriptor probe(::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC));
        if (probe)
            heldExclusively = ::flock(probe.get(), LOCK_SH | LOCK_NB) != 0;
    }
    throw Error(
        err::FileInUse,
        describe(err::FileInUse, native(m_path)) +
            (heldExclusively
                 ? QStringLiteral("他のプログラムが排他モードで開いています。")
                 : QStringLiteral("他のプログラムが開いているため、排他モードで開けません。")));
}

qint64 FileLock::size() const
{
    struct stat st {};
    return ::fstat(fd(), &st) == 0 ? qint64(st.st_size) : -1;
}

bool FileLock::isFileAt(const QString& path) const
{
    struct stat mine {};
    struct stat there {};
    return ::fstat(fd(), &mine) == 0 && ::lstat(QFile::encodeName(path).constData(), &there) == 0 &&
           S_ISREG(there.st_mode) && mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

void FileLock::holdSqliteLock()
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = PendingByte;
    lock.l_len = SqliteLockBytes;
    if (::fcntl(fd(), F_SETLK, &lock) != 0)
        throw Error(err::FileInUse,
                    describe(err::FileInUse, native(m_path)) +
                        QStringLiteral("他のプログラムがデータベースを使用中です。"));
}

void FileLock::sync() const
{
    if (::fsync(fd()) != 0)
        throw Error(err::PathFileAccess, describe(err::PathFileAccess, native(m_path)) +
                                             QLatin1Char(' ') +
                                             QStringLiteral("ディスクに書き込めません。"));
}

} // namespace db
