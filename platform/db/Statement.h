#pragma once

#include <QString>
#include <QVariant>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Connection;

// One prepared statement: binds values, steps, reads columns. Every failure
// raises db::Error; used after its connection closed, err::ObjectClosed.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql);
    // Finalised by the connection when it closes, so it never keeps the file open.
    Statement(Connection& connection, const QString& sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QVariant& value); // index from 1
    void bindAll(const QVariantList& values);
    // Binds a column of another statement's current row as it is stored, for
    // copies between files that must not change a value on the way.
    void bindColumn(int index, const Statement& source, int column);
    bool step();                              // true while there is a row
    void reset();                             // ready to run again; bindings stay
    int run(const QVariantList& values = {}); // reset, bind, step to the end; rows changed

    int columnCount() const;
    QString columnName(int column) const;
    QString columnDeclType(int column) const;
    bool isNull(int column) const;
    int columnStorage(int column) const; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, ...
    qint64 columnInt64(int column) const;
    double columnDouble(int column) const;
    std::string_view columnUtf8(int column) const; // valid until the next step
    QVariant value(int column) const;

    sqlite3_stmt* handle() const { return m_stmt; }
    sqlite3* database() const { return m_db; }

private:
    friend class Connection;
    void invalidate();
    sqlite3_stmt* live() const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    Connection* m_owner = nullptr;
};

// Raises the engine error for an SQLite result code on this connection.
[[noreturn]] void raiseSqlite(sqlite3* db, int rc, const QString& context = {});

// Turns an ISO date text as stored into a QDateTime, and back.
QDateTime dateFromStorage(std::string_view text);
QString dateToStorage(const QVariant& value);

} // namespace db
