/*
 * Fills the food list from 成分表. load counts the records with a dynaset, then reads them again
 * forward-only in 成分表ID order. Each record goes to the sink as a 1-based row, together with its
 * 配布元 converted to a 16-bit integer. A database error or a lack of memory stops the load, and the
 * sink is then closed with the number of rows that were completely written. Progress is reported
 * in whole per cent, and only when the value changes. loadFood runs the same query for a single
 * ID, so a refreshed row looks the same as a loaded one.
 */
#include "foods/FoodListLoader.h"

#include "foods/FoodListColumns.h"
#include "foods/FoodListSink.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/desktop/Progress.h"

#include <cmath>
#include <limits>
#include <new>

namespace {

// Example: 2.5 gives 2, 3.5 gives 4, and 32767.6 rounds to 32768, which raises Overflow.
qint16 toInteger16(double value)
{
    const double rounded = std::nearbyint(value); // halves to even
    // The test is written in its negated form, so a NaN, which fails both comparisons, also raises
    // Overflow.
    if (!(rounded >= std::numeric_limits<qint16>::min() &&
          rounded <= std::numeric_limits<qint16>::max()))
        db::raise(db::err::Overflow);
    return qint16(rounded);
}

// 配布元 of the current record as a 16-bit integer; a Null or a text that is no
// number cannot be converted and stops the fill.
qint16 sourceOfRecord(const db::Recordset& rs, int index)
{
    // Example: the text " 2 " gives 2, "abc" raises TypeMismatch, a Null raises InvalidUseOfNull
    // and a blob raises TypeMismatch.
    switch (rs.storage(index)) {
    case db::Storage::Integer: {
        const qint64 value = rs.int64Value(index);
        if (value < std::numeric_limits<qint16>::min() ||
            value > std::numeric_limits<qint16>::max())
            db::raise(db::err::Overflow);
        return qint16(value);
    }
    case db::Storage::Real:
        return toInteger16(rs.doubleValue(index));
    case db::Storage::Text: {
        const std::string_view utf8 = rs.utf8Value(index);
        bool ok = false;
        const double value =
            QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).trimmed().toDouble(&ok);
        if (!ok)
            db::raise(db::err::TypeMismatch);
        return toInteger16(value);
    }
    case db::Storage::Null:
        db::raise(db::err::InvalidUseOfNull);
    case db::Storage::Blob:
        break;
    }
    db::raise(db::err::TypeMismatch);
}

// Column c shows field c - 1, so 配布元 is record field 49.
constexpr int SourceField = foodlist::Source - 1;

} // namespace

FoodListLoader::FoodListLoader(db::Database& database) : m_database(database) {}

QString FoodListLoader::listQuery()
{
    // The 50 fields are in foodlist column order. loadFood relies on the text ending in " ORDER BY
    // 成分表ID;".
    return QStringLiteral("SELECT 成分表ID, 食品番号, 食品群, 食品名, 細分, 廃棄率, エネルギー, "
                          "エネルギーＪ, 水分, たんぱく質, 脂質, 炭水化物, 灰分, ") +
           QStringLiteral("ナトリウム, カリウム, カルシウム, マグネシウム, リン, 鉄, 亜鉛, "
                          "銅,レチノール, カロテン, ") +
           QStringLiteral("ビタミンＡ, ビタミンＤ, ビタミンＥ, ビタミンＫ, ビタミンＢ１, ") +
           QStringLiteral("ビタミンＢ２, ナイアシン, ビタミンＢ６, ビタミンＢ１２, 葉酸, ") +
           QStringLiteral("パントテン酸, ビタミンＣ, マンガン, ") +
           QStringLiteral("飽和脂肪酸, 一価不飽和脂肪酸, 多価不飽和脂肪酸,コレステロール, ") +
           QStringLiteral("水溶性食物繊維,不溶性食物繊維, 食物繊維総量,食塩相当量, ") +
           QStringLiteral("備考, 補足, 別名, 分量目安, 検索, 配布元 ") +
           QStringLiteral("FROM 成分表 ORDER BY 成分表ID;");
}

int FoodListLoader::percentOf(long i, long n)
{
    // Example: 1 of 8 is 12.5 and gives 12; 3 of 8 is 37.5 and gives 38; 1 of 3 gives 33. The
    // product is computed as long long so it cannot overflow long. n must be above 0.
    const long long scaled = static_cast<long long>(i) * 100;
    long long q = scaled / n;
    const long long twiceRest = (scaled % n) * 2;
    if (twiceRest > n || (twiceRest == n && (q % 2) != 0))
        ++q;
    return int(q);
}

FoodListLoad FoodListLoader::load(FoodListSink& sink, Progress* progress) const
{
    if (progress)
        progress->setPercent(0);
    FoodListLoad result;
    try {
        long n = 0;
        {
            auto keys = m_database.OpenRecordset(listQuery(), db::dbOpenDynaset);
            // An empty set has no last record to move to. MoveLast is used before RecordCount so
            // that the count is taken with the whole set visited.
            if (!keys->Eof())
                keys->MoveLast();
            n = keys->RecordCount();
            keys->Close();
        }
        auto rs = m_database.OpenRecordset(listQuery(), db::dbOpenForwardOnly);
        sink.begin(n);
        int shown = 0;
        int row = 0;
        while (!rs->Eof()) {
            ++row;
            // 配布元 is converted before fillRow runs, so a bad value stops the load before that row
            // is written.
            sink.fillRow(row, *rs, sourceOfRecord(*rs, SourceField));
            // rows moves only after a row is written completely. That makes it the count that is
            // passed to sink.end, even when the next row fails.
            result.rows = row;
            rs->MoveNext();
            if (progress && n > 0) {
                const int percent = percentOf(row, n);
                // The second pass can return more records than the first counted. Values above 100
                // are then not shown.
                if (percent != shown && percent <= 100) {
                    progress->setPercent(percent);
                    shown = percent;
                }
            }
        }
        rs->Close();
    } catch (const db::Error& e) {
        result.error = e;
    } catch (const std::bad_alloc&) {
        result.error = db::Error(db::err::OutOfMemory, db::describe(db::err::OutOfMemory));
    }
    // Only whole rows stay: a row half written, or rows of an earlier load,
    // would show foods that are not what the database holds.
    sink.end(result.rows);
    if (progress)
        progress->finish();
    return result;
}

bool FoodListLoader::loadFood(FoodListSink& sink, int row, qint32 id) const
{
    QString sql = listQuery();
    // If this replacement finds nothing, the query runs unfiltered and the first food in ID order
    // would fill the row. The tail of listQuery must therefore stay as it is.
    sql.replace(QStringLiteral(" ORDER BY 成分表ID;"), QStringLiteral(" WHERE 成分表ID = ?;"));
    auto rs = m_database.OpenRecordset(sql, db::dbOpenForwardOnly, {id});
    if (rs->Eof())
        return false;
    sink.fillRow(row, *rs, sourceOfRecord(*rs, SourceField));
    rs->Close();
    return true;
}
