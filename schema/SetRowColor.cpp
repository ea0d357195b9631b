/*
 * Selects exactly the one marker cell and paints it with the source's colour. A position the grid
 * refuses becomes a db::Error naming the row and column.
 */
#include "schema/SetRowColor.h"

#include "platform/db/DbError.h"
#include "platform/grid/FlexGrid.h"
#include "schema/Schema.h"

void SetRowColor(FlexGrid& grid, int row, int col, int code)
{
    // The || chain stops at the first setter that fails, so earlier moves stay in effect when the
    // error is thrown.
    if (!grid.setCol(col) || !grid.setColSel(col) || !grid.setRow(row) || !grid.setRowSel(row))
        throw db::Error(db::err::InvalidPropertyArrayIndex,
                        QStringLiteral("行 %1、列 %2 はグリッドにありません。").arg(row).arg(col));
    grid.setCellBackColor(schema::distributionColour(code));
}
