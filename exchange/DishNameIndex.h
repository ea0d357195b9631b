#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

namespace db {
class Database;
}

// The names of one table's rows, read once, so that each name test of a run is
// a lookup and not a pass over the table. Names compare as the engine compares
// them (Japanese collation: letter case, kana type and width aside).
class DishNameIndex {
public:
    // Reads field of every row of table.
    DishNameIndex(db::Database& database, const QString& table, const QString& field);

    bool contains(const QString& name) const;
    void insert(const QString& name);

private:
    QSet<QByteArray> m_keys;
};
