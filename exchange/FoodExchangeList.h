#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace db {
class Database;
class Recordset;
} // namespace db

// The food lists of the exchange screen, the same query on either database:
// 食品群, 食品名, 細分, 成分表ID and 配布元 in key order.
class FoodExchangeList {
public:
    static constexpr int Fields = 5;
    static constexpr int FieldId = 3;
    static constexpr int FieldSource = 4;

    static QString query();

    // Called once the rows are counted, before the first row.
    using OnCount = std::function<void(long rows)>;
    // Called per row with the record on it (fields 0 .. Fields - 1) and its
    // 配布元 as a 16-bit code; nullopt when the field holds no such number.
    using OnRow = std::function<void(const db::Recordset& row, std::optional<qint16> source)>;
    using Progress = std::function<void(int percent)>;

    // Counts the rows with one pass over the keys, then reads them with a
    // second, forward-only one. Progress is i × 100 / n, halves to the even
    // whole per cent, told only when it changes. Returns the rows read.
    static long load(db::Database& database, const OnCount& onCount, const OnRow& onRow,
                     const Progress& progress = {});

    // The 配布元 code of the record's field, as the lists colour and test it.
    static std::optional<qint16> sourceCode(const db::Recordset& row, int field);
    // The same for a cell's text.
    static std::optional<qint16> sourceCode(const QString& text);
    // i × 100 / n to the nearest whole per cent, halves to the even one.
    static int percentOf(long i, long n);
};
