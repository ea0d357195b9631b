#include "platform/db/Connection.h"

#include "platform/db/DbError.h"
#include "platform/db/FileLock.h"
#include "platform/db/JapaneseCollation.h"
#include "platform/db/Statement.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

constexpr int FormatVersion = 1;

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

// Reads the fixed header through the lock descriptor, before SQLite sees the
// file: a file that is not ours is refused without being parsed.
void checkHeader(int fd, const QString& path)
{
    unsigned char header[100];
    const ssize_t n = pread(fd, header, sizeof header, 0);
    if (n != ssize_t(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
        raise(err::UnrecognisedFormat, nativePath(path));
    const quint32 appId = quint32(header[68]) << 24 | quint32(header[69]) << 16 |
                          quint32(header[70]) << 8 | quint32(header[71]);
    if (appId != ApplicationId)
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

void Connection::configure()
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
    sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, 256 * 1024 * 1024);
    JapaneseCollation::registerOn(m_db);
    exec(m_db, "PRAGMA foreign_keys = ON");
    exec(m_db, "PRAGMA cell_size_check = ON");
    exec(m_db, "PRAGMA mmap_size = 0");
    exec(m_db, "PRAGMA cache_size = -16384");
    if (!m_readOnly) {
        exec(m_db, "PRAGMA journal_mode = DELETE");
        exec(m_db, "PRAGMA synchronous = FULL");
    }
}

std::shared_ptr<Connection> Connection::open(const QString& path, const OpenOptions& options)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        raise(err::FileNotFound, nativePath(path));
    if (info.isDir())
        raise(err::CannotOpenFile, nativePath(path));

    std::shared_ptr<Connection> c(new Connection);
    c->m_path = path;
    c->m_exclusive = options.exclusive;
    c->m_readOnly = options.readOnly;

    const QByteArray encoded = QFile::encodeName(path);
    c->m_lockFd = ::open(encoded.constData(), (options.readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (c->m_lockFd < 0) {
        if (errno == ENOENT)
            raise(err::FileNotFound, nativePath(path));
        raise(err::CannotOpenFile, nativePath(path));
    }
    lockFile(c->m_lockFd, options.exclusive, path);
    checkHeader(c->m_lockFd, path);

    const int flags = (options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const int rc = sqlite3_open_v2(encoded.constData(), &c->m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const int code = rc;
        sqlite3_close(c->m_db);
        c->m_db = nullptr;
        raiseSqlite(nullptr, code, nativePath(path));
    }
    try {
        c->configure();
        if (!c->hasMetaTable())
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
        if (e.number() == err::CannotOpenDatabase || e.number() == err::SyntaxErrorInQuery)
            raise(err::CannotOpenDatabase, nativePath(path));
        throw;
    }
    return c;
}

bool Connection::hasMetaTable() const
{
    Statement s(m_db,
                QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    s.bind(1, MetaTable);
    return s.step();
}

std::shared_ptr<Connection> Connection::create(const QString& path, const QString& collation,
                                               int options)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        raise(err::DatabaseExists, nativePath(path));
    if (!info.absoluteDir().exists())
        raise(err::NotValidPath, nativePath(info.absolutePath()));

    std::shared_ptr<Connection> c(new Connection);
    c->m_path = path;
    c->m_exclusive = true;
    const QByteArray encoded = QFile::encodeName(path);
    // O_EXCL makes "exists" and "create" one step: an existing file is never touched.
    c->m_lockFd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (c->m_lockFd < 0) {
        if (errno == EEXIST)
            raise(err::DatabaseExists, nativePath(path));
        if (errno == ENOENT || errno == ENOTDIR)
            raise(err::NotValidPath, nativePath(info.absolutePath()));
        raise(err::CannotOpenFile, nativePath(path));
    }
    try {
        lockFile(c->m_lockFd, true, path);
        const int rc = sqlite3_open_v2(
            encoded.constData(), &c->m_db,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
        if (rc != SQLITE_OK)
            raiseSqlite(c->m_db, rc, nativePath(path));
        c->configure();
        exec(c->m_db, QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId).toUtf8());
        exec(c->m_db, "BEGIN");
        exec(c->m_db, QStringLiteral("CREATE TABLE %1 (key TEXT PRIMARY KEY NOT NULL, value TEXT)")
                          .arg(quoteIdent(MetaTable))
                          .toUtf8());
        c->setMeta(QStringLiteral("format"), QString::number(FormatVersion));
        c->setMeta(QStringLiteral("collation"), collation);
        c->setMeta(QStringLiteral("encrypt"),
                   (options & dbEncrypt) ? QStringLiteral("1") : QStringLiteral("0"));
        exec(c->m_db, "COMMIT");
    } catch (...) {
        c->close();
        ::unlink(encoded.constData());
        throw;
    }
    return c;
}

void Connection::close()
{
    for (RecordsetImpl* recordset : std::set<RecordsetImpl*>(m_recordsets))
        detachAndInvalidate(recordset);
    m_recordsets.clear();
    m_cache.clear();
    m_tableInfo.clear();
    if (m_db) {
        if (m_txDepth > 0)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_txDepth = 0;
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    // Only now, with SQLite's own descriptor gone, may the lock descriptor close.
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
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
