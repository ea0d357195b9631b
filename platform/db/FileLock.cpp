#include "platform/db/FileLock.h"

#include "platform/db/DbError.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace db {

void lockFile(int fd, bool exclusive, const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
        return;
    if (errno != EWOULDBLOCK)
        raise(err::CannotOpenFile, native);
    // A shared lock refused means an exclusive holder; for an exclusive one a
    // second, shared try tells which kind of holder there is.
    bool heldExclusively = true;
    if (exclusive) {
        const int probe = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (probe >= 0) {
            heldExclusively = flock(probe, LOCK_SH | LOCK_NB) != 0;
            ::close(probe);
        }
    }
    throw Error(
        err::FileInUse,
        describe(err::FileInUse, native) +
            (heldExclusively
                 ? QStringLiteral("他のプログラムが排他モードで開いています。")
                 : QStringLiteral("他のプログラムが開いているため、排他モードで開けません。")));
}

} // namespace db
