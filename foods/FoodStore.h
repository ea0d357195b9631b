#pragma once

#include "foods/FoodEntry.h"

#include <optional>

namespace db {
class Database;
}

// Reading and writing one food of the system database's food table. Every
// write is one unit: the whole row or nothing.
namespace FoodStore {

// Whether another food has this name and sub-division (compared as the
// engine compares names: without regard to letter case). exceptId leaves the
// food being changed out.
bool nameTaken(db::Database& database, const QString& name, const QString& subdivision,
               std::optional<qint32> exceptId = std::nullopt);

// Adds a new food (entry form modes new and copy); returns its 成分表ID.
qint32 insertFood(db::Database& database, const FoodEntry& entry);

// Changes the food's refuse rate, energy, nutrients and remarks; the rest of
// the row keeps its stored values. Raises err::RecordDeleted when the food is
// no longer there.
void updateFood(db::Database& database, qint32 id, const FoodEntry& entry);

// The food's stored values as the entry form shows them; nullopt when the
// food is no longer there.
std::optional<FoodEntry> loadFood(db::Database& database, qint32 id);

// エネルギーＪ from エネルギー in kcal: × 4.184, halves away from zero.
double kilojoules(double kilocalories);

} // namespace FoodStore
