/*
 * Reads the food list of either database in two passes, a counting one and a forward-only one that
 * hands each row on with its 配布元 as a 16-bit code; the code is taken from an integer, a real or a
 * number in text, and progress is told in whole per cents.
 */
#include "exchange/FoodExchangeList.h"

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <cmath>
#include <limits>

namespace {

std::optional<qint16> fromDouble(double value)
{
    const double rounded = std::nearbyint(value); // halves to even, as a conversion does
    // The range test is negated so that a NaN, which fails both comparisons, also gives nullopt;
    // 2.5 rounds to 2, and 40000.0 lies out of range.
    if (!(rounded >= std::numeric_limits<qint16>::min() &&
          rounded <= std::numeric_limits<qint16>::max()))
        return std::nullopt;
    return qint16(rounded);
}

} // namespace

QString FoodExchangeList::query()
{
    return QStringLiteral("SELECT 食品群, 食品名, 細分, 成分表ID, 配布元") +
           QStringLiteral(" FROM 成分表") + QStringLiteral(" ORDER BY 成分表ID;");
}

int FoodExchangeList::percentOf(long i, long n)
{
    const long long scaled = static_cast<long long>(i) * 100;
    long long q = scaled / n;
    // Twice the remainder, set against n, decides the rounding. With i = 3 and n = 8, 300 / 8 is
    // 37 rest 4; twice 4 equals n and 37 is odd, so the result is 38. With i = 1 it is 12 rest 4,
    // and 12 stays.
    const long long twiceRest = (scaled % n) * 2;
    if (twiceRest > n || (twiceRest == n && (q % 2) != 0))
        ++q;
    return int(q);
}

std::optional<qint16> FoodExchangeList::sourceCode(const db::Recordset& row, int field)
{
    switch (row.storage(field)) {
    case db::Storage::Integer: {
        const qint64 value = row.int64Value(field);
        if (value < std::numeric_limits<qint16>::min() ||
            value > std::numeric_limits<qint16>::max())
            return std::nullopt;
        return qint16(value);
    }
    case db::Storage::Real:
        return fromDouble(row.doubleValue(field));
    case db::Storage::Text: {
        const std::string_view utf8 = row.utf8Value(field);
        return sourceCode(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    }
    case db::Storage::Null:
    case db::Storage::Blob:
        break;
    }
    return std::nullopt;
}

std::optional<qint16> FoodExchangeList::sourceCode(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return fromDouble(value);
}

long FoodExchangeList::load(db::Database& database, const OnCount& onCount, const OnRow& onRow,
                            const Progress& progress)
{
    long n = 0;
    {
        auto keys = database.OpenRecordset(query(), db::dbOpenDynaset);
        // On an empty set there is no row to move to, so the move is skipped.
        if (!keys->Eof())
            keys->MoveLast();
        n = keys->RecordCount();
        keys->Close();
    }
    if (onCount)
        onCount(n);
    auto rs = database.OpenRecordset(query(), db::dbOpenForwardOnly);
    long i = 0;
    int shown = 0;
    while (!rs->Eof()) {
        ++i;
        onRow(*rs, sourceCode(*rs, FieldSource));
        rs->MoveNext();
        if (progress && n > 0) {
            const int percent = percentOf(i, n);
            // A row added between the count and the read can push i past n; per cents above 100
            // are not told.
            if (percent != shown && percent <= 100) {
                progress(percent);
                shown = percent;
            }
        }
    }
    rs->Close();
    return i;
}
