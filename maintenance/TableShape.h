#pragma once

#include "maintenance/RecordValue.h"
#include "platform/db/DbTypes.h"

#include <QString>
#include <vector>

struct sqlite3;

namespace schema {
struct Table;
}

namespace maintenance {

// What the records of one table look like on disk: how many columns, and which
// kinds and sizes of value each may hold. A record that fits only one table's
// shape can be given back to that table when the file no longer says where
// its page belongs.
class TableShape {
public:
    struct Column {
        db::FieldType type = db::FieldType::Memo;
        int size = 0; // characters, Text only
        bool required = false;
        bool allowZeroLength = true;
        bool rowidAlias = false; // kept as the row's key; stored as Null
        bool any = false;        // a column we do not know: any kind of value
        QString name;
    };

    TableShape(QString name, std::vector<Column> columns);
    explicit TableShape(const schema::Table& table);
    // The shape of a table as a database declares it: the known fields of a
    // system table by their rules, every other column by its declaration alone.
    static TableShape declared(sqlite3* handle, const QString& table);

    // The tables of the system database, then the engine's own table of file
    // properties and SQLite's table of key counters.
    static const std::vector<TableShape>& systemShapes();
    // SQLite's table of contents.
    static const TableShape& master();

    const QString& name() const { return m_name; }
    const std::vector<Column>& columns() const { return m_columns; }
    int rowidColumn() const { return m_rowidColumn; }
    bool matches(const Record& record) const;
    // Whether one value fits its column.
    bool fits(size_t column, const RecordValue& value) const;

private:
    QString m_name;
    std::vector<Column> m_columns;
    int m_rowidColumn = -1;
};

inline const QString SequenceTable = QStringLiteral("sqlite_sequence");
inline const QString MasterTable = QStringLiteral("sqlite_master");

} // namespace maintenance
