#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <vector>

namespace maintenance {

// One column of a record as SQLite stored it.
struct RecordValue {
    enum class Kind : quint8 { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes; // UTF-8 text or blob

    bool isNull() const { return kind == Kind::Null; }
    bool operator==(const RecordValue& other) const = default;
};

using Record = std::vector<RecordValue>;

} // namespace maintenance
