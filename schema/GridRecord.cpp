/*
 * Copies fields 0 to fields-1 of the current record into consecutive cells of one row, choosing
 * the grid setter from each value's storage class. Integers and reals stay numeric, text goes in
 * as UTF-8, and Null or Blob leaves the cell empty.
 */
#include "schema/GridRecord.h"

#include "platform/db/Recordset.h"
#include "platform/grid/FlexGrid.h"

void setCellsFromRecord(FlexGrid& grid, int row, int firstCol, const db::Recordset& record,
                        int fields)
{
    for (int f = 0; f < fields; ++f) {
        const int col = firstCol + f;
        switch (record.storage(f)) {
        case db::Storage::Integer:
            grid.setCellInteger(row, col, record.int64Value(f));
            break;
        case db::Storage::Real:
            grid.setCellReal(row, col, record.doubleValue(f));
            break;
        case db::Storage::Text:
            grid.setCellUtf8(row, col, record.utf8Value(f));
            break;
        case db::Storage::Null:
        case db::Storage::Blob:
            grid.clearCell(row, col);
            break;
        }
    }
}
