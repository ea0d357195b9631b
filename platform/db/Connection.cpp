#include "platform/db/Connection.h"

#include "platform/db/DbError.h"
#include "platform/db/FileLock.h"
#include "platform/db/JapaneseCollation.h"
#include "platform/db/SqliteHeader.h"
#include "platform/db/SqlitePath.h"
#include "platform/db/Statement.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

namespace db {

namespace {

constexpr int FormatVersion = 1;
// The largest value a row may hold: what the main application may store, with
// room for the text of a 256 MB memo as UTF-8.
constexpr int MaxValueBytes = 1000 * 1000 * 1000;

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

void exec(sqlite3* db, const QByteArray& sql);

void exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK)
        raiseSqlite(db, rc);
}

void exec(sqlite3* db, const QByteArray& sql)
{
    exec(db, sql.constData());
}

QString passwordHash(const QString& salt, const QString& password)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayLiteral("wqs-password\0"));
    hash.addData(salt.toUtf8());
    hash.addData(password.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

// The engine's own table, as every file it makes defines it.
QByteArray metaTableDefinition()
{
    return QStringLiteral("CREATE TABLE %1 (key TEXT PRIMARY KEY NOT NULL, value TEXT)")
        .arg(quoteIdent(MetaTable))
        .toUtf8();
}

// Whether the first page, the one that lists the tables, still holds the
// engine's own table: then a header that is gone was damaged, not foreign.
bool listsOurTable(int fd)
{
    QByteArray page(65536, '\0');
    const ssize_t n = ::pread(fd, page.data(), size_t(page.size()), 0);
    if (n <= 0)
        return false;
    page.truncate(qsizetype(n));
    return page.contains(metaTableDefinition());
}

// Judges the fixed header through the lock descriptor, before SQLite sees the
// file: a file that is not ours is refused without being parsed. A file in
// UTF-16 is not one the engine made and is refused as well. One of ours whose
// header is damaged is refused as damaged, so that a repair is offered.
void checkHeader(int fd, const QString& path)
{
    const SqliteHeader header = SqliteHeader::read(fd);
    if (!header.magic && listsOurTable(fd))
        raise(err::CannotOpenDatabase, nativePath(path));
    if (!header.magic || header.applicationId != ApplicationId ||
        header.encoding != SqliteHeader::Encoding::Utf8)
        raise(err::UnrecognisedFormat, nativePath(path));
}

} // namespace

QString quoteIdent(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

Connection::~Connection()
{
    close();
}

sqlite3* Connection::handle() const
{
    if (!m_db)
        raise(err::ObjectClosed);
    return m_db;
}

void Connection::openSqlite(int flags)
{
    m_sqlitePath = std::make_unique<SqlitePath>(m_path);
    const int rc =
        sqlite3_open_v2(m_sqlitePath->name().constData(), &m_db,
                        flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, m_sqlitePath->vfs());
    if (rc != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        raiseSqlite(nullptr, rc, nativePath(m_path));
    }
}

void Connection::configure(bool raw)
{
    sqlite3_extended_result_codes(m_db, 1);
    int ignored = 0;
    // Nothing stored in a file runs: no triggers, no views, no functions with
    // side effects from the schema, and no way to write the schema directly.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, &ignored);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &ignored);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &ignored);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &ignored);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &ignored);
    sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, MaxValueBytes);
    JapaneseCollation::registerOn(m_db);
    exec(m_db, "PRAGMA foreign_keys = ON");
    exec(m_db, "PRAGMA cell_size_check = ON");
    exec(m_db, "PRAGMA mmap_size = 0");
    exec(m_db, "PRAGMA cache_size = -16384");
    // A damaged file is only read; its journal mode is whatever it was.
    if (!m_readOnly && !raw) {
        exec(m_db, "PRAGMA journal_mode = DELETE");
        exec(m_db, "PRAGMA synchronous = FULL");
    }
}

void Connection::holdSqliteLock()
{
    // In exclusive locking mode SQLite keeps the strongest lock it took until
    // the connection closes: the write lock for a writer, the read lock (which
    // keeps every other writer from committing) for a reader.
    exec(m_db, "PRAGMA locking_mode = EXCLUSIVE");
    const char* take = m_readOnly ? "BEGIN; SELECT count(*) FROM sqlite_master; COMMIT"
                                  : "BEGIN EXCLUSIVE; COMMIT";
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, take, nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc == SQLITE_OK)
        return;
    if (sqlite3_get_autocommit(m_db) == 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        throw Error(err::FileInUse,
                    describe(err::FileInUse, nativePath(m_path)) +
                        QStringLiteral("他のプログラムがデータベースを使用中です。"));
    raiseSqlite(m_db, rc, nativePath(m_path));
}

std::shared_ptr<Connection> Connection::open(const QString& path, const OpenOptions& options)
{
    if (SqlitePath::tooLong(path))
        raisePathTooLong(nativePath(path));
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        raise(err::FileNotFound, nativePath(path));
    if (info.isDir())
        raise(err::CannotOpenFile, nativePath(path));

    std::shared_ptr<Connection> c(new Connection);
    c->m_path = path;
    c->m_exclusive = options.exclusive;
    c->m_readOnly = options.readOnly;
    c->m_lock = options.heldLock ? options.heldLock
                                 : FileLock::open(path, options.exclusive, options.readOnly);
    if (!options.raw)
        checkHeader(c->m_lock->fd(), path);

    c->openSqlite(options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    try {
        c->configure(options.raw);
        if (options.exclusive)
            c->holdSqliteLock();
        if (options.raw)
            return c;
        if (!hasMetaTable(c->m_db))
            raise(err::UnrecognisedFormat, nativePath(path));
        if (options.checkPassword) {
            const QString stored = c->meta(QStringLiteral("pwd.hash"));
            if (!stored.isEmpty() &&
                passwordHash(c->meta(QStringLiteral("pwd.salt")), options.password) != stored)
                raise(err::NotValidPassword);
        }
        if (options.quickCheck) {
            Statement check(c->m_db, QStringLiteral("PRAGMA quick_check(1)"));
            if (!check.step() || check.value(0).toString() != QLatin1String("ok"))
                raise(err::CannotOpenDatabase, nativePath(path));
        }
    } catch (const Error& e) {
        // A damaged header or schema shows up here as corruption.
        if (!options.raw &&
            (e.number() == err::CannotOpenDatabase || e.number() == err::SyntaxErrorInQuery))
            raise(err::CannotOpenDatabase, nativePath(path));
        throw;
    }
    return c;
}

bool hasMetaTable(sqlite3* handle)
{
    try {
        Statement s(handle, QStringLiteral(
                                "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
        s.bind(1, MetaTable);
        return s.step();
    } catch (const Error&) {
        return false;
    }
}

std::shared_ptr<Connection> Connection::create(const QString& path, const QString& collation,
                                               int options, std::shared_ptr<FileLock> heldLock)
{
    std::shared_ptr<Connection> c(new Connection);
    c->m_path = path;
    c->m_exclusive = true;
    if (heldLock) {
        if (heldLock->size() != 0)
            raise(err::DatabaseExists, nativePath(path));
        c->m_lock = std::move(heldLock);
    } else {
        c->m_lock = FileLock::create(path, 0644);
    }
    try {
        c->openSqlite(SQLITE_OPEN_READWRITE);
        c->configure(false);
        c->holdSqliteLock();
        exec(c->m_db, QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId).toUtf8());
        exec(c->m_db, "BEGIN");
        exec(c->m_db, metaTableDefinition());
        c->setMeta(QStringLiteral("format"), QString::number(FormatVersion));
        c->setMeta(QStringLiteral("collation"), collation);
        c->setMeta(QStringLiteral("encrypt"),
                   (options & dbEncrypt) ? QStringLiteral("1") : QStringLiteral("0"));
        exec(c->m_db, "COMMIT");
    } catch (...) {
        const bool ours = c->m_lock.use_count() == 1;
        c->close();
        // A file this call made goes again; a held one is its owner's to remove.
        if (ours)
            ::unlink(QFile::encodeName(path).constData());
        throw;
    }
    return c;
}

void Connection::close()
{
    for (RecordsetImpl* recordset : std::set<RecordsetImpl*>(m_recordsets))
        detachAndInvalidate(recordset);
    m_recordsets.clear();
    for (Statement* statement : std::set<Statement*>(m_statements))
        statement->invalidate();
    m_statements.clear();
    m_cache.clear();
    m_tableInfo.clear();
    if (m_db) {
        if (m_txDepth > 0)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_txDepth = 0;
        // Every statement made through the connection is finalised by now, so
        // the file is really closed here, not left open outside the lock.
        if (sqlite3_close(m_db) != SQLITE_OK)
            sqlite3_close_v2(m_db); // a plain statement still alive in some caller's scope
        m_db = nullptr;
    }
    m_sqlitePath.reset();
    // Only now, with SQLite's own descriptor gone, may the lock descriptor close.
    m_lock.reset();
}

Statement& Connection::cached(const QString& sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end())
        it = m_cache.insert(sql, std::make_shared<Statement>(handle(), sql));
    (*it)->reset();
    return **it;
}

QString Connection::meta(const QString& key) const
{
    Statement s(handle(),
                QStringLiteral("SELECT value FROM %1 WHERE key = ?").arg(quoteIdent(MetaTable)));
    s.bind(1, key);
    return s.step() ? s.value(0).toString() : QString();
}

void Connection::setMeta(const QString& key, const QString& value)
{
    Statement s(handle(), QStringLiteral("INSERT OR REPLACE INTO %1 (key, value) VALUES (?, ?)")
                              .arg(quoteIdent(MetaTable)));
    s.run({key, value.isNull() ? QVariant() : QVariant(value)});
}

void Connection::setPassword(const QString& oldPassword, const QString& newPassword)
{
    const QString stored = meta(QStringLiteral("pwd.hash"));
    if (!stored.isEmpty() && passwordHash(meta(QStringLiteral("pwd.salt")), oldPassword) != stored)
        raise(err::NotValidPassword);
    beginTrans();
    try {
        if (newPassword.isEmpty()) {
            setMeta(QStringLiteral("pwd.salt"), QString());
            setMeta(QStringLiteral("pwd.hash"), QString());
        } else {
            const QString salt = QString::number(QRandomGenerator::system()->generate64(), 16);
            setMeta(QStringLiteral("pwd.salt"), salt);
            setMeta(QStringLiteral("pwd.hash"), passwordHash(salt, newPassword));
        }
        commitTrans();
    } catch (...) {
        rollback();
        throw;
    }
}

bool Connection::hasPassword() const
{
    return !meta(QStringLiteral("pwd.hash")).isEmpty();
}

void Connection::beginTrans()
{
    if (m_txDepth == 0)
        exec(handle(), "BEGIN IMMEDIATE");
    else
        exec(handle(), QStringLiteral("SAVEPOINT sp%1").arg(m_txDepth).toUtf8());
    ++m_txDepth;
}

void Connection::commitTrans()
{
    if (m_txDepth == 0)
        raise(err::InvalidArgument, QStringLiteral("CommitTrans"));
    if (m_txDepth == 1)
        exec(handle(), "COMMIT");
    else
        exec(handle(), QStringLiteral("RELEASE sp%1").arg(m_txDepth - 1).toUtf8());
    --m_txDepth;
}

void Connection::rollback()
{
    if (m_txDepth == 0)
        raise(err::InvalidArgument, QStringLiteral("Rollback"));
    --m_txDepth;
    if (m_txDepth == 0) {
        exec(handle(), "ROLLBACK");
    } else {
        const QByteArray name = QStringLiteral("sp%1").arg(m_txDepth).toUtf8();
        exec(handle(), "ROLLBACK TO " + name);
        exec(handle(), "RELEASE " + name);
    }
}

const Connection::TableInfo* Connection::tableInfo(const QString& table)
{
    const QString key = table.toCaseFolded();
    if (auto it = m_tableInfo.constFind(key); it != m_tableInfo.constEnd())
        return it->get();
    Statement master(handle(), QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = "
                                              "'table' AND name = ? COLLATE NOCASE"));
    master.bind(1, table);
    if (!master.step())
        return nullptr;
    auto info = std::make_shared<TableInfo>();
    info->name = master.value(0).toString();
    info->autoIncrement =
        master.value(1).toString().contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    Statement columns(handle(), QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"));
    columns.bind(1, info->name);
    int keyColumns = 0;
    QString keyName;
    bool keyIsInteger = false;
    while (columns.step()) {
        info->columns << columns.value(0).toString();
        info->declTypes << columns.value(1).toString();
        if (columns.columnInt64(2) > 0) {
            ++keyColumns;
            keyName = columns.value(0).toString();
            keyIsInteger = columns.value(1).toString().compare(QLatin1String("INTEGER"),
                                                               Qt::CaseInsensitive) == 0;
        }
    }
    if (keyColumns == 1 && keyIsInteger)
        info->rowidKey = keyName;
    else
        info->autoIncrement = false;
    return m_tableInfo.insert(key, info)->get();
}

} // namespace db
