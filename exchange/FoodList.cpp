/*
 * Builds the food list that a copy takes, through ListLoader with a count(*) query for progress,
 * turning each record into a FoodCopier::Food.
 */
#include "exchange/FoodList.h"

#include "exchange/ListLoader.h"
#include "platform/db/Recordset.h"

namespace FoodList {

QString query()
{
    return QStringLiteral("SELECT 食品群, 食品名, 細分, 成分表ID, 配布元") +
           QStringLiteral(" FROM 成分表") + QStringLiteral(" ORDER BY 成分表ID;");
}

QString countQuery()
{
    return QStringLiteral("SELECT count(*) FROM 成分表");
}

std::vector<FoodCopier::Food> foods(db::Database& database, const ProgressFn& progress)
{
    std::vector<FoodCopier::Food> foods;
    // A Null field becomes an empty text.
    const auto text = [](const db::Recordset& record, int field) {
        const QVariant value = record.value(field);
        return value.isNull() ? QString() : value.toString();
    };
    ListLoader::load(
        database, query(), countQuery(), Source,
        [&](int, const db::Recordset& record, int) {
            foods.push_back({qint32(record.int64Value(Id)),
                             {text(record, Group), text(record, Name), text(record, Subdivision)},
                             text(record, Source)});
        },
        progress);
    return foods;
}

} // namespace FoodList
