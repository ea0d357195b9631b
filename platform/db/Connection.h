#pragma once

#include "platform/db/DbTypes.h"

#include <QHash>
#include <memory>
#include <set>

struct sqlite3;

namespace db {

class RecordsetImpl;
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
};

// One SQLite connection with the OS lock that makes exclusive opens exclusive
// across processes. The lock descriptor is the file's own and is held until the
// connection is closed: closing another descriptor of the file would silently
// drop SQLite's own locks.
class Connection {
public:
    static std::shared_ptr<Connection> open(const QString& path, const OpenOptions& options);
    static std::shared_ptr<Connection> create(const QString& path, const QString& collation,
                                              int options);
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
    bool hasMetaTable() const;
    void setPassword(const QString& oldPassword, const QString& newPassword);
    bool hasPassword() const;

    void beginTrans();
    void commitTrans();
    void rollback();
    int transactionDepth() const { return m_txDepth; }

    void attach(RecordsetImpl* recordset) { m_recordsets.insert(recordset); }
    void detach(RecordsetImpl* recordset) { m_recordsets.erase(recordset); }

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
    void configure();

    sqlite3* m_db = nullptr;
    int m_lockFd = -1;
    QString m_path;
    bool m_exclusive = false;
    bool m_readOnly = false;
    int m_txDepth = 0;
    std::set<RecordsetImpl*> m_recordsets;
    QHash<QString, std::shared_ptr<Statement>> m_cache;
    QHash<QString, std::shared_ptr<TableInfo>> m_tableInfo;
};

// Quotes an identifier for SQL text ("a""b").
QString quoteIdent(const QString& name);

} // namespace db
