#pragma once

#include "foods/FoodEntry.h"

#include <QString>
#include <optional>

namespace db {
class Database;
}

// The first entry that keeps a food from being saved: the box to correct
// (FoodEntry's index, 1 for the food group) and the notice to show.
struct EntryProblem {
    int box = -1;
    QString message;

    bool operator==(const EntryProblem&) const = default;
};

// The entry form's checks before a save, in their order; the first failure
// wins. The duplicate check asks the database: editId is the food being
// changed in EntryMode::Change. Raises db::Error when the database fails.
namespace FoodEntryCheck {

std::optional<EntryProblem> check(db::Database& database, const FoodEntry& entry, EntryMode mode,
                                  qint32 editId = 0);

// The checks that need no database: group, name, sub-division and numbers.
std::optional<EntryProblem> checkTexts(const FoodEntry& entry);

} // namespace FoodEntryCheck
