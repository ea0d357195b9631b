#pragma once

#include <QStringList>

namespace db {
class Database;
}

// Where a food is used: dishes of the dish master and the users' diet records.
// Each list holds at most 10 lines and then "　など"; the counts are the true ones.
struct FoodUsage {
    static constexpr int MaxLines = 10;

    QStringList dishes;
    long dishCount = 0;
    QStringList dietRecords; // "2002年04月01日(氏名)"
    long dietCount = 0;

    bool used() const { return dishCount > 0 || dietCount > 0; }

    static FoodUsage find(db::Database& database, qint32 foodId);
};

// Deleting one food is one unit of work: its diet-record rows, the dish
// ingredients that name it, and its own row go together or not at all.
namespace FoodDeletion {

enum class Result { Deleted, Vanished };

// Vanished when the food's row is no longer there; then nothing is deleted.
Result deleteFood(db::Database& database, qint32 foodId);

} // namespace FoodDeletion
