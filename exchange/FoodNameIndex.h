#pragma once

#include <string>
#include <unordered_set>

class QString;

namespace db {
class Database;
}

// The 食品名 and 細分 pairs of one database's food table, read once, so that
// a run tests each food for a clash by a lookup instead of a scan of the table.
// Names compare as the engine compares them (Japanese collation), the same
// test the food entry form makes.
class FoodNameIndex {
public:
    explicit FoodNameIndex(db::Database& database);

    bool contains(const QString& name, const QString& subdivision) const;
    void insert(const QString& name, const QString& subdivision);

private:
    static std::string key(const QString& name, const QString& subdivision);

    std::unordered_set<std::string> m_keys;
};
