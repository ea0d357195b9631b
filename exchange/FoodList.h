#pragma once

#include "exchange/FoodCopier.h"
#include "exchange/ProgressCounter.h"

#include <QString>
#include <vector>

namespace db {
class Database;
}

// The food lists of both sides: one query on either database, in key order.
namespace FoodList {

// Fields of the query, in this order.
enum Field { Group, Name, Subdivision, Id, Source, FieldCount };

QString query();
QString countQuery();

// The listed foods, as a copy takes them.
std::vector<FoodCopier::Food> foods(db::Database& database, const ProgressFn& progress = {});

} // namespace FoodList
