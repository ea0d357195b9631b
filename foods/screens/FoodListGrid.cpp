/*
 * Fills the list screen's grid as a FoodListSink. begin sizes the grid to the counted foods plus
 * header row 0, and fillRow writes each record from column 1. end trims the grid to the rows
 * actually filled.
 */
#include "foods/screens/FoodListGrid.h"

#include "foods/FoodListColumns.h"
#include "platform/grid/FlexGrid.h"
#include "schema/GridRecord.h"
#include "schema/SetRowColor.h"

FoodListGrid::FoodListGrid(FlexGrid& grid, const std::array<QString, 50>& fieldNames)
    : m_grid(grid), m_fieldNames(fieldNames)
{
}

void FoodListGrid::begin(long count)
{
    m_grid.setRows(int(count) + 1);
    // Column 0 stays empty; the names go into columns 1 to foodlist::Fields.
    for (int c = 0; c < foodlist::Fields; ++c)
        m_grid.setTextMatrix(0, c + 1, m_fieldNames[std::size_t(c)]);
}

void FoodListGrid::fillRow(int row, const db::Recordset& record, qint16 source)
{
    // Foods added since the count still get a row.
    if (row >= m_grid.rows())
        m_grid.setRows(row + 1);
    setCellsFromRecord(m_grid, row, 1, record, foodlist::Fields);
    SetRowColor(m_grid, row, foodlist::Number, source);
}

void FoodListGrid::end(int rows)
{
    // Rows left over from the count are dropped here.
    m_grid.setRows(rows + 1);
    if (rows > 0)
        m_grid.setRow(1);
}
