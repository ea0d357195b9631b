/*
 * Opens, creates, compacts and checks database files by turning caller flags and connect strings
 * into OpenOptions for Connection::open or Connection::create. Compaction runs in two stages. The
 * path overload opens the source exclusively and creates the locked destination. The Database
 * overload then writes a VACUUM INTO copy, stamps its metadata through a second connection and
 * syncs it. DBEngine is a process-wide singleton.
 */
#include "platform/db/DbEngine.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/DurableFile.h"
#include "platform/db/FileLock.h"
#include "platform/db/SqlitePath.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>
#include <unistd.h>

namespace db {

QString connectValue(const QString& connect, const QString& key)
{
    // Takes the first ';'-separated part whose trimmed key matches case-insensitively, and returns
    // its value untrimmed. For ";pwd=abc" the parts are "" (no '=', skipped) and "pwd=abc" (eq 3),
    // which gives "abc". eq > 0 skips a part with an empty key such as "=x". No match gives a null
    // QString.
    for (const QString& part : connect.split(QLatin1Char(';'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 && part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1);
    }
    return {};
}

DBEngine& DBEngine::instance()
{
    static DBEngine engine;
    return engine;
}

std::unique_ptr<Database> DBEngine::OpenDatabase(const QString& path, bool exclusive, bool readOnly,
                                                 const QString& connect)
{
    OpenOptions options;
    options.exclusive = exclusive;
    options.readOnly = readOnly;
    options.password = connectValue(connect, QStringLiteral("pwd"));
    return std::make_unique<Database>(Connection::open(path, options));
}

void DBEngine::CompactDatabase(const QString& source, const QString& destination,
                               const QString& collation, int options, const QString& connect)
{
    if (QFileInfo(destination).isSymLink())
        raise(err::DatabaseExists, QDir::toNativeSeparators(destination));
    // The source is opened and locked before the destination is created, so a source that fails to
    // open leaves no file at destination.
    const auto from = OpenDatabase(source, true, false, connect);
    const auto copy = FileLock::create(destination);
    try {
        // isFileAt compares device and inode, so a file that someone else put at destination is
        // left in place.
        CompactDatabase(*from, copy, collation, options);
    } catch (...) {
        // Only the copy this call made is removed: the target did not exist before.
        if (copy->isFileAt(destination))
            ::unlink(QFile::encodeName(destination).constData());
        throw;
    }
}

void DBEngine::CompactDatabase(Database& source, const std::shared_ptr<FileLock>& destination,
                               const QString& collation, int options)
{
    // The copy is only taken while no other connection can write, so a shared source is refused
    // with err::FileInUse naming its file.
    if (!source.isExclusive())
        raise(err::FileInUse, QDir::toNativeSeparators(source.Name()));
    // The copy is counted by the caller; the per-cell checks and a large cache
    // only slow the one pass that reads every page.
    Statement(source.handle(), QStringLiteral("PRAGMA cell_size_check = OFF")).run();
    Statement(source.handle(), QStringLiteral("PRAGMA cache_size = -2000")).run();
    const SqlitePath target(destination->path());
    Statement vacuum(source.handle(), QStringLiteral("VACUUM INTO ?"));
    vacuum.bind(1, QString::fromLocal8Bit(target.name()));
    vacuum.step();
    Statement(source.handle(), QStringLiteral("PRAGMA cell_size_check = ON")).run();

    OpenOptions copyOptions;
    copyOptions.exclusive = true;
    copyOptions.checkPassword = false; // the source's password, checked when it opened
    copyOptions.heldLock = destination;
    auto copy = Connection::open(destination->path(), copyOptions);
    copy->setMeta(QStringLiteral("collation"), collation);
    copy->setMeta(QStringLiteral("encrypt"),
                  (options & dbEncrypt) ? QStringLiteral("1") : QStringLiteral("0"));
    // The metadata connection is closed before destination's descriptor is fsynced, so its writes
    // are in the file when it is flushed. The folder sync then makes the new directory entry
    // durable as well.
    copy->close();
    // VACUUM INTO does not sync its output.
    destination->sync();
    durable::syncFolder(QFileInfo(destination->path()).absolutePath());
}

void DBEngine::RepairDatabase(const QString& path)
{
    if (m_repairHandler) {
        m_repairHandler(path);
        return;
    }
    OpenOptions options;
    options.exclusive = true;
    options.checkPassword = false;
    // Opening reads the file, which rolls back an interrupted write.
    auto c = Connection::open(path, options);
    Statement check(c->handle(), QStringLiteral("PRAGMA integrity_check(1)"));
    // integrity_check(1) stops at the first problem. A healthy file yields the single row "ok"; no
    // row, or any other text, raises err::CannotOpenDatabase.
    if (!check.step() || check.value(0).toString() != QLatin1String("ok"))
        raise(err::CannotOpenDatabase, QDir::toNativeSeparators(path));
}

void DBEngine::setRepairHandler(RepairHandler handler)
{
    m_repairHandler = std::move(handler);
}

std::unique_ptr<Database> Workspace::OpenDatabase(const QString& path, bool readOnly)
{
    OpenOptions options;
    options.quickCheck = true;
    options.readOnly = readOnly;
    return std::make_unique<Database>(Connection::open(path, options));
}

std::unique_ptr<Database> Workspace::CreateDatabase(const QString& path, const QString& collation,
                                                    int options)
{
    return std::make_unique<Database>(Connection::create(path, collation, options));
}

} // namespace db
