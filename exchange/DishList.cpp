/*
 * Builds the dish lists of the system database and of an option file. Each list query has a
 * matching count query that feeds progress. dishes() turns the loader's rows into DishRef values
 * by the Field order that both queries share. The system query joins 料理分類, so only dishes with a
 * category appear; the option file keeps its category as text in 料理名.
 */
#include "exchange/DishList.h"

namespace DishList {

namespace {

std::vector<DishRef> dishes(db::Database& database, const QString& query, const QString& count,
                            const ProgressFn& progress)
{
    std::vector<DishRef> list;
    for (ListLoader::Row& row : ListLoader::rows(database, query, count, Source, progress)) {
        DishRef dish;
        dish.category = row.cells.value(Category);
        dish.name = row.cells.value(Name);
        // toLongLong gives 0 for a missing or non-numeric 料理名ID.
        dish.id = row.cells.value(Id).toLongLong();
        dish.source = row.cells.value(Source);
        list.push_back(std::move(dish));
    }
    return list;
}

} // namespace

QString systemQuery()
{
    return QStringLiteral("SELECT 料理分類, 料理名, 料理名ID, 配布元") +
           QStringLiteral(" FROM 料理分類") +
           QStringLiteral(" INNER JOIN 料理名 ON 料理分類.料理分類ID = 料理名.料理分類ID") +
           QStringLiteral(" ORDER BY 料理分類 COLLATE JAPANESE, 料理名 COLLATE JAPANESE;");
}

QString systemCountQuery()
{
    return QStringLiteral("SELECT count(*) FROM 料理分類"
                          " INNER JOIN 料理名 ON 料理分類.料理分類ID = 料理名.料理分類ID;");
}

QString optionQuery()
{
    return QStringLiteral("SELECT 料理分類, 料理名, 料理名ID, 配布元") +
           QStringLiteral(" FROM 料理名") +
           QStringLiteral(" ORDER BY 料理分類 COLLATE JAPANESE, 料理名 COLLATE JAPANESE;");
}

QString optionCountQuery()
{
    return QStringLiteral("SELECT count(*) FROM 料理名;");
}

std::vector<DishRef> systemDishes(db::Database& system, const ProgressFn& progress)
{
    return dishes(system, systemQuery(), systemCountQuery(), progress);
}

std::vector<DishRef> optionDishes(db::Database& option, const ProgressFn& progress)
{
    return dishes(option, optionQuery(), optionCountQuery(), progress);
}

// Only U+0020 is cut, not tabs or U+3000. For example " 和食 " becomes "和食", and a text made only of
// blanks becomes empty.
QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace DishList
