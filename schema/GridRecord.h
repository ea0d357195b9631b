#pragma once

class FlexGrid;

namespace db {
class Recordset;
}

// Puts the first fields of the current record into row of grid from column
// firstCol on, each cell keeping its value's type (numbers stay numbers).
void setCellsFromRecord(FlexGrid& grid, int row, int firstCol, const db::Recordset& record,
                        int fields);
