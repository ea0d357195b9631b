#include "platform/db/FileLock.h"

#include "platform/db/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

// SQLite's lock bytes (os_unix.c): pending, reserved, then the shared range.
constexpr off_t PendingByte = 0x40000000;
constexpr off_t SqliteLockBytes = 2 + 510;

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void raiseCannotOpen(const QString& path, bool write)
{
    const QString problem = accessProblem(path, write);
    if (problem.isEmpty())
        raise(err::CannotOpenFile, native(path));
    throw Error(err::CannotOpenFile,
                QStringLiteral("ファイル '%1' を開けません。").arg(native(path)) + problem);
}

} // namespace

QString accessProblem(const QString& path, bool write)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return {};
    // Asked as open(2) asks: with the effective user.
    const auto allowed = [&](int mode) {
        return ::faccessat(AT_FDCWD, name.constData(), mode, AT_EACCESS) == 0;
    };
    const bool folder = S_ISDIR(st.st_mode);
    const int reading = folder ? R_OK | X_OK : R_OK;
    if (!allowed(reading) && errno == EACCES)
        return QStringLiteral("読み取りのアクセス許可がありません。");
    if (!write || allowed(folder ? W_OK | X_OK : W_OK))
        return {};
    if (errno == EROFS)
        return QStringLiteral("読み取り専用のドライブにあります。");
    if (errno != EACCES && errno != EPERM)
        return {};
    if (!folder && (st.st_mode & 0222) == 0)
        return QStringLiteral("読み取り専用のファイルです。");
    return QStringLiteral("書き込みのアクセス許可がありません。");
}

std::shared_ptr<FileLock> FileLock::open(const QString& path, bool exclusive, bool readOnly)
{
    FileDescriptor fd(
        ::open(QFile::encodeName(path).constData(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT)
            raise(err::FileNotFound, native(path));
        if (errno == ENAMETOOLONG)
            raisePathTooLong(native(path));
        raiseCannotOpen(path, !readOnly);
    }
    std::shared_ptr<FileLock> lock(new FileLock(std::move(fd), path));
    lock->lock(exclusive);
    return lock;
}

std::shared_ptr<FileLock> FileLock::create(const QString& path, int mode)
{
    const QByteArray name = QFile::encodeName(path);
    const auto failed = [&](int error) {
        struct stat st {};
        // A folder that refuses new files may still hold this one.
        if (error == EEXIST || ::lstat(name.constData(), &st) == 0)
            raise(err::DatabaseExists, native(path));
        if (error == ENOENT || error == ENOTDIR)
            raise(err::NotValidPath, native(QFileInfo(path).absolutePath()));
        if (error == ENAMETOOLONG)
            raisePathTooLong(native(path));
        if (error == ENOSPC || error == EDQUOT)
            raise(err::DiskFull);
        const QString folder = QFileInfo(path).absolutePath();
        if (const QString problem = accessProblem(folder, true); !problem.isEmpty())
            throw Error(err::CannotOpenFile,
                        QStringLiteral("フォルダー '%1' にファイル '%2' を作成できません。")
                                .arg(native(folder), QFileInfo(path).fileName()) +
                            problem);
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
               errno == ENAMETOOLONG || errno == ENOSPC || errno == EDQUOT) {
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
    // A descriptor open for reading only takes SQLite's read lock, which still
    // keeps every writer from committing.
    const bool reading = (::fcntl(fd(), F_GETFL) & O_ACCMODE) == O_RDONLY;
    struct flock lock {};
    lock.l_type = reading ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = reading ? PendingByte + 2 : PendingByte;
    lock.l_len = reading ? SqliteLockBytes - 2 : SqliteLockBytes;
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
