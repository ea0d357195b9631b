/*
 * Carries out file-system steps so that they survive a crash. A new file is fsynced before it is
 * relied on, and the folder is fsynced after each rename or link so that the entry itself is
 * durable. Every failure goes through fail, which raises err::PathFileAccess with a Japanese
 * reason from systemReason. keepCopy and moveAside keep a file under a fresh name and never
 * overwrite one.
 */
#include "platform/db/DurableFile.h"

#include "platform/db/DbError.h"
#include "platform/db/FileDescriptor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace db::durable {

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Copies what sourceFd holds to a new file target and syncs it; false when target exists.
bool copyFile(int sourceFd, const QString& target)
{
    // O_EXCL makes the existence test and the creation one step, so an existing target is never
    // overwritten and shows up as EEXIST.
    FileDescriptor out(
        ::open(encoded(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out) {
        if (errno == EEXIST)
            return false;
        fail(QStringLiteral("を作成できません"), target, errno);
    }
    char buffer[1 << 16];
    off_t offset = 0;
    int error = 0;
    for (;;) {
        // pread at an explicit offset leaves sourceFd's own file position untouched.
        const ssize_t n = ::pread(sourceFd, buffer, sizeof buffer, offset);
        if (n == 0)
            break;
        if (n < 0 || ::write(out.get(), buffer, size_t(n)) != n) {
            // A short write counts as a failure. errno may be 0 in that case, so EIO is reported
            // instead.
            error = errno ? errno : EIO;
            break;
        }
        offset += n;
    }
    if (error == 0 && ::fsync(out.get()) != 0)
        error = errno;
    if (error != 0) {
        // The partial copy is closed and unlinked before raising, so a failed copy leaves no file
        // under target.
        out.reset();
        ::unlink(encoded(target).constData());
        fail(QStringLiteral("に書き込めません"), target, error);
    }
    return true;
}

} // namespace

QString systemReason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクに十分な空き領域がありません。");
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセス許可がありません。");
    case EROFS:
        return QStringLiteral("読み取り専用のディスクです。");
    case ENOENT:
        return QStringLiteral("ファイルまたはフォルダーがありません。");
    case ENAMETOOLONG:
        return QStringLiteral("パスが長すぎます。");
    case EIO:
        return QStringLiteral("ディスクの読み書きでエラーが発生しました。");
    case EEXIST:
        return QStringLiteral("同じ名前のファイルがあります。");
    case EXDEV:
        return QStringLiteral("別のドライブには移動できません。");
    default:
        return QStringLiteral("システムエラー %1 が発生しました。").arg(error);
    }
}

void fail(const QString& what, const QString& path, int error)
{
    throw Error(err::PathFileAccess,
                QStringLiteral("ファイル '%1' %2。%3")
                    .arg(QDir::toNativeSeparators(path), what, systemReason(error)));
}

void syncFile(const QString& path)
{
    FileDescriptor fd(::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        fail(QStringLiteral("を開けません"), path, errno);
    if (::fsync(fd.get()) != 0)
        fail(QStringLiteral("をディスクに書き込めません"), path, errno);
}

void syncFolder(const QString& folder)
{
    FileDescriptor fd(::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        fail(QStringLiteral("を開けません"), folder, errno);
    // Some file systems cannot sync a folder; the change itself has happened.
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP)
        fail(QStringLiteral("をディスクに書き込めません"), folder, errno);
}

void removeFile(const QString& path)
{
    // A file that is already gone counts as removed.
    if (::unlink(encoded(path).constData()) != 0 && errno != ENOENT)
        fail(QStringLiteral("を削除できません"), path, errno);
}

void replace(const QString& from, const QString& to)
{
    if (::rename(encoded(from).constData(), encoded(to).constData()) != 0)
        fail(QStringLiteral("の名前を変更できません"), from, errno);
    // rename replaces to in one step, and the folder sync makes the new entry survive a crash.
    syncFolder(QFileInfo(to).absolutePath());
}

bool moveAside(const QString& from, const QString& to)
{
    // RENAME_NOREPLACE makes the rename fail with EEXIST rather than overwrite to, and that case
    // is returned as false.
    if (::renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(),
                    RENAME_NOREPLACE) == 0) {
        syncFolder(QFileInfo(to).absolutePath());
        return true;
    }
    if (errno == EEXIST)
        return false;
    fail(QStringLiteral("の名前を変更できません"), from, errno);
}

QString keepCopy(int sourceFd, const QString& source, const QString& preferred)
{
    // Tries preferred first, then preferred-2 up to preferred-999, with a hard link first each
    // time. EEXIST moves on to the next name; any other link error falls back to a copy through
    // sourceFd under the same name. With preferred and "-2" taken, "-3" is returned.
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const QString name =
            attempt == 1 ? preferred : preferred + QLatin1Char('-') + QString::number(attempt);
        if (::link(encoded(source).constData(), encoded(name).constData()) == 0) {
            syncFolder(QFileInfo(name).absolutePath());
            return name;
        }
        if (errno == EEXIST)
            continue;
        if (!copyFile(sourceFd, name))
            continue; // taken meanwhile
        syncFolder(QFileInfo(name).absolutePath());
        return name;
    }
    fail(QStringLiteral("を保存できません"), preferred, EEXIST);
}

QString damagedName(const QString& path)
{
    // Uses local time to the second, so two calls within the same second give the same name.
    return path + QStringLiteral(".damaged-") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace db::durable
