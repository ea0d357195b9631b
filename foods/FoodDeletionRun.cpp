/*
 * Deletes a selection of foods inside one outer transaction, going from the bottom row up. For
 * each food, run looks up where it is used, asks the confirm callback if it is used, and then
 * deletes it. Each result goes into the outcome as a deleted row, a vanished food or the error
 * that stopped the run.
 */
#include "foods/FoodDeletionRun.h"

#include "platform/db/Database.h"
#include "schema/Schema.h"

#include <algorithm>

FoodDeletionRun::FoodDeletionRun(db::Database& database, Confirm confirm)
    : m_database(database), m_confirm(std::move(confirm))
{
}

bool FoodDeletionRun::anyProtected(const QList<Food>& foods)
{
    // The whole selection is refused if even one food has the protected source.
    return std::any_of(foods.begin(), foods.end(),
                       [](const Food& f) { return f.source == schema::InitialData; });
}

FoodDeletionRun::Outcome FoodDeletionRun::run(QList<Food> foods) const
{
    // Bottom first, so removing a row does not move the rows still to come.
    std::sort(foods.begin(), foods.end(),
              [](const Food& a, const Food& b) { return a.row > b.row; });
    Outcome outcome;
    try {
        db::Transaction operation(m_database);
        for (const Food& food : foods) {
            try {
                const FoodUsage usage = FoodUsage::find(m_database, food.id);
                // A used food is kept, and listed nowhere in the outcome, when there is no
                // callback or the callback says false.
                if (usage.used() && !(m_confirm && m_confirm(food, usage)))
                    continue;
                if (FoodDeletion::deleteFood(m_database, food.id) ==
                    FoodDeletion::Result::Vanished) {
                    // A food that was already gone counts as neither deleted nor failed.
                    outcome.vanished << food;
                    continue;
                }
                outcome.deletedRows << food.row;
            } catch (const db::Error& e) {
                // That food's unit is undone; the ones before it stay deleted.
                outcome.error = e;
                break;
            }
        }
        // The commit also runs after an inner failure, so the foods deleted before it stay
        // deleted.
        operation.commit();
    } catch (const db::Error& e) {
        // If the outer transaction fails to open or to commit, nothing was deleted, so no row may
        // be reported as gone.
        outcome.deletedRows.clear();
        outcome.error = e;
    }
    return outcome;
}
