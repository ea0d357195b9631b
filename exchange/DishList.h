#pragma once

#include "exchange/ListLoader.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace db {
class Database;
}

// One dish as an exchange list shows it.
struct DishRef {
    qint64 id = 0;    // 料理名ID in the database the list comes from
    QString category; // 料理分類 as listed
    QString name;     // 料理名 as listed
    QVariant source;  // 配布元 as listed
};

// The dish lists of both sides: their queries and their rows.
namespace DishList {

// Fields of both queries, in this order.
enum Field { Category, Name, Id, Source, FieldCount };

// Dishes of the system database with a category, by category and name.
QString systemQuery();
QString systemCountQuery();
// Dishes of an option file, by category and name.
QString optionQuery();
QString optionCountQuery();

std::vector<DishRef> systemDishes(db::Database& system, const ProgressFn& progress = {});
std::vector<DishRef> optionDishes(db::Database& option, const ProgressFn& progress = {});

// Blanks (half-width spaces) gone from both ends, as names are compared and
// written; full-width spaces belong to the name.
QString trimBlanks(const QString& text);

} // namespace DishList
