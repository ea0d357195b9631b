#pragma once

#include <QtGlobal>

namespace db {
class Recordset;
}

// Where the food list load puts its rows: the list screen's grid, or anything
// a test or a benchmark offers.
class FoodListSink {
public:
    virtual ~FoodListSink() = default;
    // The first pass counted count foods.
    virtual void begin(long count) = 0;
    // Row 1, 2, ... from the record's fields in list order (foodlist::Fields of
    // them, Null as nothing), with the row's 配布元 already converted.
    virtual void fillRow(int row, const db::Recordset& record, qint16 source) = 0;
    // The load is over; exactly rows whole rows stay (fewer than counted when
    // it stopped early, or when foods went meanwhile).
    virtual void end(int rows) = 0;
};
