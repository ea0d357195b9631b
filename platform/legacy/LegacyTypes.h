#pragma once

#include "platform/legacy/ReaderProtocol.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace legacy {

// A column's type as the legacy file stores it.
using ColumnType = protocol::Type;

// Values come as: Boolean bool; Byte, Integer, Long int; Currency and Double
// double (Currency exact to four places); Single the float widened to double;
// DateTime QDateTime; Text and Memo QString; Binary and Ole QByteArray; Guid
// QString "{...}"; Numeric qlonglong when whole, else double. Null is an
// invalid QVariant.
struct Column {
    QString name;
    ColumnType type = ColumnType::Text;
    int size = 0; // characters for Text, else the stored bytes
};

struct TableInfo {
    QString name;
    std::vector<Column> columns;
    qint64 rows = 0; // as the file records it

    int columnIndex(const QString& column) const; // case-insensitive; -1 when absent
};

using Row = std::vector<QVariant>;

// A readable name of a type for messages and the conversion report.
QString typeName(ColumnType type);

} // namespace legacy
