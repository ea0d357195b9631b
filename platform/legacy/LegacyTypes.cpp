/*
 * Finds a column of a table description by name and turns column types into readable labels.
 */
#include "platform/legacy/LegacyTypes.h"

namespace legacy {

int TableInfo::columnIndex(const QString& column) const
{
    // A linear scan in which the first column whose name matches, ignoring case, wins. If two
    // names differ only in case, the later one is never returned.
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString typeName(ColumnType type)
{
    switch (type) {
    case ColumnType::Boolean:
        return QStringLiteral("Yes/No");
    case ColumnType::Byte:
        return QStringLiteral("Byte");
    case ColumnType::Integer:
        return QStringLiteral("Integer");
    case ColumnType::Long:
        return QStringLiteral("Long");
    case ColumnType::Currency:
        return QStringLiteral("Currency");
    case ColumnType::Single:
        return QStringLiteral("Single");
    case ColumnType::Double:
        return QStringLiteral("Double");
    case ColumnType::DateTime:
        return QStringLiteral("Date");
    case ColumnType::Binary:
        return QStringLiteral("Binary");
    case ColumnType::Text:
        return QStringLiteral("Text");
    case ColumnType::Ole:
        return QStringLiteral("OLE Object");
    case ColumnType::Memo:
        return QStringLiteral("Memo");
    case ColumnType::Guid:
        return QStringLiteral("Replication ID");
    case ColumnType::Numeric:
        return QStringLiteral("Decimal");
    }
    // Each listed type maps to a fixed label, and a value outside those cases gives "?".
    return QStringLiteral("?");
}

} // namespace legacy
