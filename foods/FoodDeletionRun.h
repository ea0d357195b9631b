#pragma once

#include "foods/FoodUsage.h"
#include "platform/db/DbError.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace db {
class Database;
}

// The deletion of the foods selected in the list: bottom row first, each food
// one unit (its diet-record rows, ingredients and own row), all inside one
// outer unit so that the disk is written once.
class FoodDeletionRun {
public:
    // One selected food as the list shows it.
    struct Food {
        int row = 0;
        qint32 id = 0;
        QString name;
        QString subdivision;
        int source = 0; // 配布元
    };

    // Asked for each food that is still used somewhere: true deletes it. A run
    // without one keeps every used food.
    using Confirm = std::function<bool(const Food& food, const FoodUsage& usage)>;

    struct Outcome {
        QList<int> deletedRows;         // the rows whose foods are gone, bottom first
        QList<Food> vanished;           // no longer in the database; nothing deleted for them
        std::optional<db::Error> error; // stopped the run; the foods before it are gone
    };

    FoodDeletionRun(db::Database& database, Confirm confirm);

    // A food of the main application (配布元 0) refuses the whole selection.
    static bool anyProtected(const QList<Food>& foods);

    // Deletes the foods, bottom row first whatever order they come in, asking
    // for each used one. When the outer unit cannot be committed, no food is
    // gone and the outcome lists none.
    Outcome run(QList<Food> foods) const;

private:
    db::Database& m_database;
    Confirm m_confirm;
};
