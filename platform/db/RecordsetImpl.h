/*
 * Declares the shared base behind every recordset kind. Each kind supplies movement, position,
 * finding, reading and invalidation through the pure virtual members. The base holds the
 * connection, the column names and types, and the NoMatch flag. openRecordsetImpl builds an
 * implementation from a source text, a RecordsetType and bound parameters, and fieldTypeFromDecl
 * turns a declared column type into a FieldType.
 */
#pragma once

#include "platform/db/Recordset.h"

#include <QByteArray>
#include <QStringList>
#include <memory>
#include <vector>

namespace db {

class Connection;
class Statement;

// What every kind of recordset does; the kinds differ in how rows are reached.
class RecordsetImpl {
public:
    explicit RecordsetImpl(std::shared_ptr<Connection> connection);
    virtual ~RecordsetImpl();

    virtual bool eof() const = 0;
    virtual bool bof() const = 0;
    virtual long recordCount() const = 0;
    virtual void moveFirst() = 0;
    virtual void moveNext() = 0;
    virtual void movePrevious() = 0;
    virtual void moveLast() = 0;
    // Makes the first row at or after from that matches current; false if none.
    virtual bool find(const std::vector<std::pair<int, QVariant>>& terms, qsizetype from) = 0;
    virtual qsizetype position() const = 0;
    virtual QVariant value(int column) const = 0;
    // Unlike the movement members, these raw readers and the editing members below have base
    // implementations, so a kind need not override them.
    virtual Storage storage(int column) const;
    virtual qint64 int64Value(int column) const;
    virtual double doubleValue(int column) const;
    virtual std::string_view utf8Value(int column) const;
    virtual void addNew();
    virtual void edit();
    virtual void setValue(int column, const QVariant& value);
    virtual void update();
    virtual void cancelUpdate();
    virtual void deleteCurrent();
    // The database is closing: give back every statement.
    virtual void invalidate() = 0;

    void close();
    // A recordset counts as open while it still holds its connection pointer.
    bool isOpen() const { return m_connection != nullptr; }
    bool noMatch() const { return m_noMatch; }
    void setNoMatch(bool noMatch) { m_noMatch = noMatch; }
    // Columns are numbered from 0 to columnCount() - 1, and these accessors expect an index in
    // that range. Names and types are read from two parallel containers that protected addColumn
    // fills.
    int columnCount() const { return int(m_names.size()); }
    QString columnName(int column) const { return m_names.at(column); }
    FieldType columnType(int column) const { return m_types[size_t(column)]; }
    int columnIndex(const QString& name) const;

protected:
    Connection& connection() const;
    bool connectionOpen() const;
    void addColumn(const QString& name, FieldType type);

private:
    // The connection is shared, so it lives at least as long as any recordset still holding it.
    std::shared_ptr<Connection> m_connection;
    QStringList m_names;
    std::vector<FieldType> m_types;
    // Set through setNoMatch and read through noMatch; nothing else in the base changes it.
    bool m_noMatch = false;
    // Mutable, so a const member can write to it.
    mutable QByteArray m_utf8Scratch;
};

// Builds the implementation that Recordset holds and forwards to.
std::unique_ptr<RecordsetImpl> openRecordsetImpl(std::shared_ptr<Connection> connection,
                                                 const QString& source, RecordsetType type,
                                                 const QVariantList& params);
FieldType fieldTypeFromDecl(const QString& declType);

} // namespace db
