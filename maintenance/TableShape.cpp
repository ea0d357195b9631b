#include "maintenance/TableShape.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "schema/Schema.h"

#include <QStringDecoder>

namespace maintenance {

namespace {

using db::FieldType;

bool validUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

qsizetype characters(const QByteArray& utf8)
{
    qsizetype n = 0;
    for (const char c : utf8)
        n += (uchar(c) & 0xc0) != 0x80;
    return n;
}

bool inRange(qint64 value, FieldType type)
{
    switch (type) {
    case FieldType::Byte:
        return value >= 0 && value <= 255;
    case FieldType::Integer:
        return value >= -32768 && value <= 32767;
    default:
        // Long, and any other type reaching here, takes the signed 32-bit range.
        return value >= -2147483648LL && value <= 2147483647LL;
    }
}

bool valueFits(const RecordValue& v, const TableShape::Column& c)
{
    // SQLite stores a rowid alias column as Null in the record, because its value is the cell's
    // rowid.
    if (c.rowidAlias)
        return v.isNull();
    if (v.isNull())
        return !c.required;
    // Columns not in the known schema accept any kind of value; only text must decode as UTF-8.
    if (c.any)
        return v.kind != RecordValue::Kind::Text || validUtf8(v.bytes);
    switch (c.type) {
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
        return v.kind == RecordValue::Kind::Integer && inRange(v.integer, c.type);
    case FieldType::Single:
    case FieldType::Double:
        // Integers pass because SQLite may store a whole-number real as an integer on disk.
        return v.kind == RecordValue::Kind::Integer || v.kind == RecordValue::Kind::Real;
    case FieldType::Date:
        // Dates are kept as ISO text: "yyyy-MM-dd..." at the least.
        return v.kind == RecordValue::Kind::Text && v.bytes.size() >= 10 && v.bytes.size() <= 40 &&
               v.bytes[4] == '-' && v.bytes[7] == '-' && validUtf8(v.bytes);
    case FieldType::Text:
    case FieldType::Memo:
        if (v.kind != RecordValue::Kind::Text || !validUtf8(v.bytes))
            return false;
        if (!c.allowZeroLength && v.bytes.isEmpty())
            return false;
        // Memo has no length limit; Text is limited to size characters, not bytes.
        return c.type == FieldType::Memo || characters(v.bytes) <= c.size;
    }
    return false;
}

TableShape::Column text(bool required = true)
{
    TableShape::Column column;
    column.type = FieldType::Memo;
    column.required = required;
    return column;
}

TableShape::Column integer()
{
    TableShape::Column column;
    column.type = FieldType::Long;
    column.required = true;
    return column;
}

} // namespace

TableShape::TableShape(QString name, std::vector<Column> columns)
    : m_name(std::move(name)), m_columns(std::move(columns))
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].rowidAlias)
            m_rowidColumn = int(i);
    }
}

TableShape::TableShape(const schema::Table& table) : m_name(table.name)
{
    for (const schema::Field& f : table.fields) {
        Column c;
        c.name = f.name;
        c.type = f.type;
        // Text without a declared size is taken as 50 characters.
        c.size = f.type == FieldType::Text ? (f.size > 0 ? f.size : 50) : 0;
        c.required = f.required;
        c.allowZeroLength = f.allowZeroLength;
        // The engine makes only an auto-increment key the row's own key.
        c.rowidAlias = f.autoIncrement;
        if (c.rowidAlias)
            m_rowidColumn = int(m_columns.size());
        m_columns.push_back(c);
    }
}

const std::vector<TableShape>& TableShape::systemShapes()
{
    static const std::vector<TableShape> shapes = [] {
        std::vector<TableShape> list;
        for (const schema::Table& t : schema::systemTables())
            list.emplace_back(t);
        list.emplace_back(db::MetaTable, std::vector<Column>{text(), text(false)});
        list.emplace_back(SequenceTable, std::vector<Column>{text(), integer()});
        return list;
    }();
    return shapes;
}

const TableShape& TableShape::master()
{
    static const TableShape shape(MasterTable, {text(), text(), text(), integer(), text(false)});
    return shape;
}

TableShape TableShape::declared(sqlite3* handle, const QString& table)
{
    const schema::Table* known = nullptr;
    for (const schema::Table& t : schema::systemTables()) {
        if (t.name.compare(table, Qt::CaseInsensitive) == 0)
            known = &t;
    }
    // An unknown table gets an empty known shape, so all of its columns stay any-typed.
    const TableShape knownShape = known ? TableShape(*known) : TableShape(table, {});
    std::vector<Column> columns;
    int keys = 0;
    int integerKey = -1;
    db::Statement info(
        handle, QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)"));
    info.bind(1, table);
    while (info.step()) {
        const QString name = info.value(0).toString();
        Column c;
        c.any = true;
        for (const Column& k : knownShape.columns()) {
            if (k.name.compare(name, Qt::CaseInsensitive) == 0)
                c = k;
        }
        c.name = name;
        // The column is required if either the known schema or the file marks it so.
        c.required = c.required || info.columnInt64(2) != 0;
        // Reset because the known key may not be the file's rowid alias; the file's own keys
        // decide it below.
        c.rowidAlias = false;
        // A pk value above 0 marks a primary key column. Counting them tells a lone key from a
        // composite one, and a composite key is never a rowid alias.
        if (info.columnInt64(3) > 0) {
            ++keys;
            if (info.value(1).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) ==
                0)
                integerKey = int(columns.size());
        }
        columns.push_back(c);
    }
    // SQLite keeps a lone INTEGER PRIMARY KEY as the row's own key.
    if (keys == 1 && integerKey >= 0)
        columns[size_t(integerKey)].rowidAlias = true;
    return TableShape(table, std::move(columns));
}

bool TableShape::fits(size_t column, const RecordValue& value) const
{
    return column < m_columns.size() && valueFits(value, m_columns[column]);
}

bool TableShape::matches(const Record& record) const
{
    // The column count must match exactly, so a record with an extra or a missing column matches
    // no shape.
    if (record.size() != m_columns.size())
        return false;
    for (size_t i = 0; i < record.size(); ++i) {
        if (!valueFits(record[i], m_columns[i]))
            return false;
    }
    return true;
}

} // namespace maintenance
