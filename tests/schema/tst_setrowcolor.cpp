/*
 * Tests that SetRowColor paints just the one grid cell it is given, with the colour of the
 * distribution code, and leaves the grid's cursor and selection on that cell. A row or column
 * outside the grid must raise db::Error instead of painting anything.
 */
#include "platform/db/DbError.h"
#include "platform/grid/FlexGrid.h"
#include "schema/SetRowColor.h"

#include <QTest>

class TestSetRowColor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void coloursOnlyTheMarkerCell_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("0 initial data") << 0 << QColor(255, 0, 0);
        QTest::newRow("1 user") << 1 << QColor(0, 255, 0);
        QTest::newRow("2 redistributable") << 2 << QColor(0, 255, 255);
        QTest::newRow("3 protected") << 3 << QColor(255, 255, 0);
        QTest::newRow("4") << 4 << QColor(255, 0, 0);
        QTest::newRow("-1") << -1 << QColor(255, 0, 0);
    }
    void coloursOnlyTheMarkerCell()
    {
        QFETCH(int, code);
        QFETCH(QColor, colour);
        FlexGrid grid;
        grid.setCols(6);
        grid.setRows(4);
        // A selection spanning several cells must not spread the colour.
        grid.setRow(1);
        grid.setCol(1);
        grid.setRowSel(3);
        grid.setColSel(5);
        SetRowColor(grid, 2, 2, code);
        QCOMPARE(grid.cellColor(2, 2), colour);
        // Every other cell from row 1 and column 1 onward must have no colour at all, that is, an
        // invalid QColor. The failure message names the cell.
        for (int r = 1; r < 4; ++r) {
            for (int c = 1; c < 6; ++c) {
                if (r != 2 || c != 2)
                    QVERIFY2(!grid.cellColor(r, c).isValid(),
                             qPrintable(QStringLiteral("%1,%2").arg(r).arg(c)));
            }
        }
        // After the call, both the cursor and the selection end collapsed onto the painted cell.
        QCOMPARE(grid.row(), 2);
        QCOMPARE(grid.col(), 2);
        QCOMPARE(grid.rowSel(), 2);
        QCOMPARE(grid.colSel(), 2);
    }

    void aRowThatIsNotThereIsAnError()
    {
        FlexGrid grid;
        grid.setCols(3);
        grid.setRows(2);
        // The grid has 2 rows and 3 columns, so row 5 and column 9 are both out of range.
        QVERIFY_THROWS_EXCEPTION(db::Error, SetRowColor(grid, 5, 2, 1));
        QVERIFY_THROWS_EXCEPTION(db::Error, SetRowColor(grid, 1, 9, 1));
    }
};

QTEST_MAIN(TestSetRowColor)
#include "tst_setrowcolor.moc"
