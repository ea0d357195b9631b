#pragma once

#include "platform/db/DbTypes.h"

#include <memory>
#include <string_view>

namespace db {

class Connection;
class Recordset;
class RecordsetImpl;

// A field of the current record, by name or position.
class Field {
public:
    Field(Recordset& recordset, int index) : m_recordset(&recordset), m_index(index) {}

    QVariant Value() const;
    void setValue(const QVariant& value);
    QString Name() const;
    FieldType Type() const;

private:
    Recordset* m_recordset;
    int m_index;
};

// How a value is held in the current record, for readers that copy many values
// without going through QVariant.
enum class Storage { Null, Integer, Real, Text, Blob };

// A set of records: a dynaset holds the keys of its rows and reads a row by its
// key when it becomes current; a forward-only recordset steps one statement once;
// a table-type recordset walks a table by its key.
class Recordset {
public:
    explicit Recordset(std::unique_ptr<RecordsetImpl> impl);
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // "EOF" is a macro of the C library, so the flag goes by this name.
    bool Eof() const;
    bool Bof() const;
    long RecordCount() const;
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();

    // criterion: "field = 'text'" or "field = number" (or "field = ?" with a
    // bound value), several joined by AND. Text compares as the engine's
    // collation does: without regard to letter case.
    void FindFirst(const QString& criterion, const QVariantList& params = {});
    void FindNext(const QString& criterion, const QVariantList& params = {});
    bool NoMatch() const;

    void AddNew();
    void Edit();
    void Update();
    void CancelUpdate();
    void Delete();
    void Close();

    Field Fields(const QString& name);
    Field Fields(int index);
    int fieldCount() const;
    QString fieldName(int index) const;
    FieldType fieldType(int index) const;
    int fieldIndex(const QString& name) const; // -1 when there is none

    // Raw reads of the current record: no QVariant, text as UTF-8 valid until
    // the next move. For bulk readers such as the grid fill.
    Storage storage(int index) const;
    qint64 int64Value(int index) const;
    double doubleValue(int index) const;
    std::string_view utf8Value(int index) const;

    QVariant value(int index) const;
    void setValue(int index, const QVariant& value);

private:
    std::unique_ptr<RecordsetImpl> m_impl;
};

} // namespace db
