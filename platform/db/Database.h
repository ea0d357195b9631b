#pragma once

#include "platform/db/DbTypes.h"

#include <memory>
#include <vector>

struct sqlite3;

namespace db {

class Connection;
class Recordset;
class Statement;

// One open database file. Closing it (or destroying it) closes its recordsets
// and releases the file for other processes.
class Database {
public:
    explicit Database(std::shared_ptr<Connection> connection);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // source is an SQL text or a table name. Values go in as bound parameters
    // (one per "?" in the text), never spliced into it.
    std::unique_ptr<Recordset> OpenRecordset(const QString& source,
                                             RecordsetType type = dbOpenDynaset,
                                             const QVariantList& params = {});

    // Runs one action statement; returns the number of rows it changed.
    int Execute(const QString& sql, const QVariantList& params = {});

    // A prepared statement for bulk work; it lives no longer than the database.
    Statement prepare(const QString& sql);

    TableDef CreateTableDef(const QString& name) const;
    RelationDef CreateRelation(const QString& name, const QString& table,
                               const QString& foreignTable, long attributes) const;
    void appendTableDef(const TableDef& table);
    void appendIndex(const QString& table, const IndexDef& index);
    void appendRelation(const RelationDef& relation);
    std::vector<TableDef> tableDefs() const;
    std::vector<RelationDef> relations() const;
    // True when name is a real table (not a view) with at least these columns.
    bool hasTable(const QString& name, const QStringList& columns = {}) const;

    // Sets, changes or (with an empty newPassword) removes the database password.
    void NewPassword(const QString& oldPassword, const QString& newPassword);

    // Nested transactions; the outermost commit makes the work durable.
    void BeginTrans();
    void CommitTrans();
    void Rollback();

    void Close();
    bool isOpen() const;
    QString Name() const;
    bool isExclusive() const;
    QString collation() const;

    sqlite3* handle() const; // for tools and benchmarks that need the raw connection
    Connection& connection() const;

private:
    std::shared_ptr<Connection> m_connection;
};

// Rolls back unless committed: one user-level unit of work.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_open = true;
};

} // namespace db
