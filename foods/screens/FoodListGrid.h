#pragma once

#include "foods/FoodListSink.h"

#include <QString>
#include <array>

class FlexGrid;

// The food list load into the list screen's grid: cells keep their values'
// types, the food-number cell takes the row's colour, the header row the
// field names.
class FoodListGrid : public FoodListSink {
public:
    FoodListGrid(FlexGrid& grid, const std::array<QString, 50>& fieldNames);

    void begin(long count) override;
    void fillRow(int row, const db::Recordset& record, qint16 source) override;
    void end(int rows) override;

private:
    FlexGrid& m_grid;
    const std::array<QString, 50>& m_fieldNames;
};
