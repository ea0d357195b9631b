/*
 * Wraps POSIX open, fsync, rename, link and unlink for the maintenance steps. Each failure becomes
 * a db::Error with FileAccessError, the native path and the system's error text. copyFile is
 * keepCopy's fallback when a hard link fails for a reason other than a taken name. replace and
 * keepCopy sync the folder after changing its entries.
 */
#include "maintenance/DurableFile.h"

#include "platform/db/DbError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace maintenance::durable {

namespace {

// what completes the message's verb; the error number is passed in because close calls made before
// failing could change errno.
[[noreturn]] void fail(const QString& what, const QString& path, int error)
{
    throw db::Error(FileAccessError, QStringLiteral("ファイル '%1' %2できません。(%3)")
                                         .arg(QDir::toNativeSeparators(path), what,
                                              QString::fromLocal8Bit(std::strerror(error))));
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Copies source to a new file target and syncs it; false when target exists.
bool copyFile(const QString& source, const QString& target)
{
    const int in = ::open(encoded(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        fail(QStringLiteral("を読み込"), source, errno);
    const int out =
        ::open(encoded(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        if (error == EEXIST)
            return false;
        fail(QStringLiteral("を作成"), target, error);
    }
    char buffer[1 << 16];
    bool ok = true;
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        // A failed read or a short write counts as failure, and the partial target is removed
        // before throwing.
        if (n < 0 || ::write(out, buffer, size_t(n)) != n) {
            ok = false;
            error = errno;
            break;
        }
    }
    // The data is synced before returning, so once the folder is synced the kept copy survives a
    // crash.
    if (ok && ::fsync(out) != 0) {
        ok = false;
        error = errno;
    }
    ::close(in);
    ::close(out);
    if (!ok) {
        ::unlink(encoded(target).constData());
        fail(QStringLiteral("に書き込"), target, error);
    }
    return true;
}

} // namespace

void syncFile(const QString& path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("を開"), path, errno);
    const int rc = ::fsync(fd);
    // errno is saved before close, which could overwrite it.
    const int error = errno;
    ::close(fd);
    if (rc != 0)
        fail(QStringLiteral("をディスクに書き込"), path, error);
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("を開"), folder, errno);
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; the rename itself has happened.
    if (rc != 0 && error != EINVAL && error != ENOTSUP)
        fail(QStringLiteral("をディスクに書き込"), folder, error);
}

void removeFile(const QString& path)
{
    // ENOENT counts as success, so removing a file twice is harmless.
    if (::unlink(encoded(path).constData()) != 0 && errno != ENOENT)
        fail(QStringLiteral("を削除"), path, errno);
}

void replace(const QString& from, const QString& to)
{
    if (::rename(encoded(from).constData(), encoded(to).constData()) != 0)
        fail(QStringLiteral("の名前を変更"), from, errno);
    // Syncing the folder makes the rename itself durable.
    syncFolder(QFileInfo(to).absolutePath());
}

QString keepCopy(const QString& source, const QString& preferred)
{
    // Tries preferred, then preferred-2 up to preferred-999; after 999 taken names it fails with
    // EEXIST.
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const QString name =
            attempt == 1 ? preferred : preferred + QLatin1Char('-') + QString::number(attempt);
        // A hard link shares the data without copying it. Any link error except EEXIST, such as a
        // file system without links, falls back to a real copy.
        if (::link(encoded(source).constData(), encoded(name).constData()) == 0) {
            syncFolder(QFileInfo(name).absolutePath());
            return name;
        }
        if (errno == EEXIST)
            continue;
        if (!copyFile(source, name))
            continue; // taken meanwhile
        syncFolder(QFileInfo(name).absolutePath());
        return name;
    }
    fail(QStringLiteral("を保存"), preferred, EEXIST);
}

QString damagedName(const QString& path)
{
    // Local time to the second, so two calls within one second give the same name.
    return path + QStringLiteral(".damaged-") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace maintenance::durable
