#pragma once

#include "platform/db/DbTypes.h"

#include <QHash>
#include <memory>
#include <set>

struct sqlite3;

namespace db {

class FileLock;
class RecordsetImpl;
class SqlitePath;
class Statement;

// Finalises the statements of a recordset whose database is closing.
void detachAndInvalidate(RecordsetImpl* recordset);

// The application id that marks a file as ours in the SQLite header.
constexpr quint32 ApplicationId = 0x57515344; // "WQSD"
// The engine's own table of file properties (format, collation, password).
inline const QString MetaTable = QStringLiteral("_wqs_meta");

struct OpenOptions {
    bool exclusive = false;
    bool readOnly = false;
    QString password;          // checked against the file's password
    bool checkPassword = true; // repair opens without a password
    bool quickCheck = false;   // untrusted files are checked before use
    // The caller's lock on the file, taken already: no second OS lock is taken.
    std::shared_ptr<FileLock> heldLock;
    // No checks of the file's format or password and no engine table needed:
    // a damaged file opened to be read for its rows.
    bool raw = false;
};

// One SQLite connection with the OS lock that makes exclusive opens exclusive
// across our processes. An exclusive connection also holds SQLite's own
// exclusive lock from its open to its close, so no other SQLite client (the
// sqlite3 tool, the main application) reads or writes the file meanwhile. The
// lock descriptor is the file's own and is held until the connection is
// closed: closing another descriptor of the file would silently drop SQLite's
// own locks.
class Connection {
public:
    static std::shared_ptr<Connection> open(const QString& path, const OpenOptions& options);
    // A new file at path; with heldLock, the empty file the caller created and holds.
    static std::shared_ptr<Connection> create(const QString& path, const QString& collation,
                                              int options,
                                              std::shared_ptr<FileLock> heldLock = nullptr);
    ~Connection();

    sqlite3* handle() const;
    const QString& path() const { return m_path; }
    bool isOpen() const { return m_db != nullptr; }
    bool isExclusive() const { return m_exclusive; }
    bool isReadOnly() const { return m_readOnly; }
    void close();

    // Prepared statements kept for the life of the connection.
    Statement& cached(const QString& sql);

    QString meta(const QString& key) const;
    void setMeta(const QString& key, const QString& value);
    void setPassword(const QString& oldPassword, const QString& newPassword);
    bool hasPassword() const;

    void beginTrans();
    void commitTrans();
    void rollback();
    int transactionDepth() const { return m_txDepth; }

    void attach(RecordsetImpl* recordset) { m_recordsets.insert(recordset); }
    void detach(RecordsetImpl* recordset) { m_recordsets.erase(recordset); }
    void track(Statement* statement) { m_statements.insert(statement); }
    void untrack(Statement* statement) { m_statements.erase(statement); }
    void retrack(Statement* from, Statement* to)
    {
        m_statements.erase(from);
        m_statements.insert(to);
    }

    // Column facts of a table, read once and kept until the schema changes.
    struct TableInfo {
        QString name;        // as stored
        QStringList columns; // in order
        QStringList declTypes;
        QString rowidKey; // the INTEGER PRIMARY KEY column, if any
        bool autoIncrement = false;
    };
    const TableInfo* tableInfo(const QString& table);
    void schemaChanged() { m_tableInfo.clear(); }

private:
    Connection() = default;
    void openSqlite(int flags);
    void configure(bool raw);
    void holdSqliteLock();

    sqlite3* m_db = nullptr;
    std::shared_ptr<FileLock> m_lock;
    std::unique_ptr<SqlitePath> m_sqlitePath;
    QString m_path;
    bool m_exclusive = false;
    bool m_readOnly = false;
    int m_txDepth = 0;
    std::set<RecordsetImpl*> m_recordsets;
    std::set<Statement*> m_statements;
    QHash<QString, std::shared_ptr<Statement>> m_cache;
    QHash<QString, std::shared_ptr<TableInfo>> m_tableInfo;
};

// Quotes an identifier for SQL text ("a""b").
QString quoteIdent(const QString& name);

// True when the file has the engine's own table of properties; false also when
// its table of contents cannot be read.
bool hasMetaTable(sqlite3* handle);

} // namespace db
