#pragma once

#include <QString>
#include <vector>

namespace db {
class Database;
}

// User food numbers for a run that adds many foods: the numbers in use are read
// once, and each number given counts as used from then on, so a run stays
// linear however many foods it adds. The database must not get user numbers
// from elsewhere while the allocator lives (the system database is opened
// exclusively).
class FoodNumberAllocator {
public:
    explicit FoodNumberAllocator(db::Database& database);

    // The lowest free "nnnnn-A", or an empty string when 00001-A to 99999-A are
    // all taken.
    QString next();

private:
    std::vector<bool> m_used;
    int m_from;
};
