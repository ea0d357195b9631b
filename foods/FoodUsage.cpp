/*
 * Finds where a food is used, and deletes a food. find runs two joins: dishes to their
 * ingredients, and people through health records to eaten foods. It hands each recordset to
 * collect, which caps the shown lines and still reports the full count. deleteFood removes the
 * food's eaten-food rows and ingredient rows, then the food's own row, in one transaction.
 */
#include "foods/FoodUsage.h"

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <QDateTime>
#include <functional>

namespace {

// Reads up to MaxLines lines; an 11th row adds "　など" and makes the count the
// recordset's total, taken after MoveLast.
long collect(db::Recordset& rs, QStringList& lines,
             const std::function<QString(db::Recordset&)>& line)
{
    if (rs.Eof())
        return 0;
    while (!rs.Eof() && lines.size() < FoodUsage::MaxLines) {
        lines << line(rs);
        rs.MoveNext();
    }
    if (rs.Eof())
        return long(lines.size());
    lines << QStringLiteral("　など");
    rs.MoveLast();
    return rs.RecordCount();
}

} // namespace

FoodUsage FoodUsage::find(db::Database& database, qint32 foodId)
{
    FoodUsage usage;
    {
        // Opened as a dynaset because collect may move to the last row to count. The block ends
        // the recordset's scope before the next query opens.
        auto rs = database.OpenRecordset(
            QStringLiteral("SELECT 料理名") +
                QStringLiteral(" FROM 料理名 INNER JOIN 材料 ON 料理名.料理名ID = 材料.料理名ID") +
                QStringLiteral(" WHERE 材料.成分表ID=?;"),
            db::dbOpenDynaset, {foodId});
        usage.dishCount = collect(*rs, usage.dishes, [](db::Recordset& r) {
            return r.Fields(QStringLiteral("料理名")).Value().toString();
        });
    }
    {
        auto rs = database.OpenRecordset(
            QStringLiteral("SELECT 氏名, 日付 FROM") +
                QStringLiteral(" (個人データ INNER JOIN 健康状態管理 ON 個人データ.氏名ID = "
                               "健康状態管理.氏名ID)") +
                QStringLiteral(" INNER JOIN 摂取食品 ON 健康状態管理.健康状態管理ID = "
                               "摂取食品.健康状態管理ID") +
                QStringLiteral(" WHERE 摂取食品.成分表ID=?;"),
            db::dbOpenDynaset, {foodId});
        usage.dietCount = collect(*rs, usage.dietRecords, [](db::Recordset& r) {
            const QDateTime date = r.Fields(QStringLiteral("日付")).Value().toDateTime();
            return date.toString(QStringLiteral("yyyy年MM月dd日")) + QLatin1Char('(') +
                   r.Fields(QStringLiteral("氏名")).Value().toString() + QLatin1Char(')');
        });
    }
    return usage;
}

namespace FoodDeletion {

Result deleteFood(db::Database& database, qint32 foodId)
{
    db::Transaction unit(database);
    auto foods = database.OpenRecordset(QStringLiteral("SELECT * From 成分表 WHERE 成分表ID = ?;"),
                                        db::dbOpenDynaset, {foodId});
    foods->FindFirst(QStringLiteral("成分表ID = ?"), {foodId});
    // Returns before any delete and before commit when the food's row is gone.
    if (foods->NoMatch())
        return Result::Vanished;
    // The rows that refer to the food go first, then the food's own row.
    database.Execute(QStringLiteral("DELETE FROM 摂取食品 WHERE 成分表ID=?;"), {foodId});
    database.Execute(QStringLiteral("DELETE FROM 材料 WHERE 成分表ID=?;"), {foodId});
    foods->Delete();
    foods->Close();
    unit.commit();
    return Result::Deleted;
}

} // namespace FoodDeletion
