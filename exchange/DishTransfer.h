#pragma once

#include "exchange/DishList.h"
#include "exchange/ProgressCounter.h"
#include "platform/db/DbError.h"

#include <QString>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace db {
class Database;
}

// Copies dishes (料理名 with its 材料 and レシピ rows) between the system
// database and an option file. Every dish is one unit: its category (on
// import), its dish row and all its rows go in together or not at all, and the
// whole run reaches the disk once. A name the target already has is never
// written: the handler gives another or skips the dish.
class DishTransfer {
public:
    enum class Direction { ToOption, ToSystem };
    enum class Result {
        Copied,
        Skipped,      // the name was taken and no other was given
        ExtendedFood, // export: an ingredient is not initial data
        UnknownFood,  // import: an ingredient names a food the system does not have
    };

    struct Handler {
        // The target has name already: another name to try, or nullopt to skip.
        std::function<std::optional<QString>(const DishRef& dish, const QString& name)> rename;
        // Each dish once its fate is known; name and newId of a copied dish.
        std::function<void(int index, const DishRef& dish, Result result, const QString& name,
                           qint64 newId)>
            done;
        ProgressFn progress;
    };

    struct Outcome {
        int copied = 0;
        // The failure that stopped the run at dishes[failedIndex]; that dish is
        // not in the target, the ones before it are.
        std::optional<db::Error> error;
        int failedIndex = -1;
        // False when the run's work could not be made lasting: then none of the
        // dishes reported copied is in the target.
        bool kept = true;
    };

    DishTransfer(db::Database& system, db::Database& option, Direction direction);

    Outcome run(const std::vector<DishRef>& dishes, const Handler& handler);

    static QString extendedFoodText(const QString& name);
    static QString unknownFoodText(const QString& name);

    // For tests: called inside each dish's unit at the named steps ("dish",
    // "ingredient", "step"); raising there fails the dish.
    using FaultHook = std::function<void(int index, std::string_view step)>;
    void setFaultHook(FaultHook hook) { m_faultHook = std::move(hook); }

private:
    db::Database& m_system;
    db::Database& m_option;
    Direction m_direction;
    FaultHook m_faultHook;
};
