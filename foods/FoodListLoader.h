#pragma once

#include "platform/db/DbError.h"

#include <QString>
#include <optional>

class FoodListSink;
class Progress;

namespace db {
class Database;
}

// How a load of the food list went.
struct FoodListLoad {
    int rows = 0;                   // whole rows in the sink
    std::optional<db::Error> error; // why it stopped early
};

// Loads every food of 成分表 into a sink: a first pass counts the foods, a
// second, forward-only one fills the rows in 成分表ID order and converts each
// row's 配布元 for its colour. Progress goes to the given Progress, if any.
class FoodListLoader {
public:
    explicit FoodListLoader(db::Database& database);

    // The list query, as the screen sends it.
    static QString listQuery();

    // A failure stops the load; the rows filled so far stay.
    FoodListLoad load(FoodListSink& sink, Progress* progress) const;

    // Fills row of the sink with the food's stored values, as a load would.
    // False when the food is no longer there; raises db::Error on failure.
    bool loadFood(FoodListSink& sink, int row, qint32 id) const;

    // i × 100 ÷ n to the nearest whole per cent, halves to the even one.
    static int percentOf(long i, long n);

private:
    db::Database& m_database;
};
