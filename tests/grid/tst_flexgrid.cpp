/*
 * Drives FlexGrid as a shown widget through its cell API and through real mouse events. It checks
 * the results through that API and through the underlying GridModel, QTableView and drawn pixels.
 * Grid coordinates put the header in row 0 and a fixed column in column 0, so grid cell (r, c) is
 * model index (r - 1, c - 1) and column 0 is drawn as the view's vertical header. Sizes are set in
 * twips and compared after twips::toPixels. makeGrid, targetAt and cellTarget turn a grid cell
 * into the child widget and point under the mouse, so each event goes where real input would. The
 * last test checks that setRedraw(false) holds back every model signal and paint until drawing is
 * switched on again.
 */
#include "platform/desktop/Twips.h"
#include "platform/grid/FlexGrid.h"
#include "platform/grid/GridDelegate.h"
#include "platform/grid/GridModel.h"

#include <QDir>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// A shown grid of `dataRows` rows and 5 columns; cell (r, 1) holds r * 10 and
// cell (r, 2) the text "row r", so rows can be told apart after moving.
std::unique_ptr<FlexGrid> makeGrid(int dataRows)
{
    auto grid = std::make_unique<FlexGrid>();
    // The leading bar leaves column 0, the fixed column, without a heading, so the grid has five
    // columns.
    grid->setFormatString(QStringLiteral("|番号|名前|選択|備考"));
    // One extra row for the header in row 0.
    grid->setRows(dataRows + 1);
    for (int r = 1; r <= dataRows; ++r) {
        grid->setCellInteger(r, 1, r * 10);
        grid->setTextMatrix(r, 2, QStringLiteral("row %1").arg(r));
    }
    // Column -1 sets the width of every column, here 1200 twips, and column 0, the fixed column,
    // then gets 300. Row -1 likewise sets the height of every row.
    grid->setColWidth(-1, 1200);
    grid->setColWidth(0, 300);
    grid->setRowHeight(-1, 300);
    grid->resize(700, 420);
    grid->show();
    return grid;
}

// The widget that receives the mouse at a point of the grid, and the point in it.
struct Target {
    QWidget* widget = nullptr;
    QPoint pos;
};

Target targetAt(FlexGrid& grid, QPoint inGrid)
{
    // childAt finds the deepest child under the point, such as the view's viewport; with none, the
    // grid itself takes the event.
    QWidget* child = grid.childAt(inGrid);
    if (!child)
        return {&grid, inGrid};
    return {child, child->mapFrom(&grid, inGrid)};
}

Target cellTarget(FlexGrid& grid, int row, int col)
{
    const QRect rect = grid.cellRect(row, col);
    // A hidden column's cells have an empty rectangle; the result then has a null widget, which
    // callers check.
    if (rect.isEmpty())
        return {};
    return targetAt(grid, rect.center());
}

void click(FlexGrid& grid, int row, int col, Qt::KeyboardModifiers modifiers = {})
{
    const Target t = cellTarget(grid, row, col);
    // QVERIFY2 records the failure and returns from this helper only, so the caller carries on
    // without the click.
    QVERIFY2(t.widget, qPrintable(QStringLiteral("cell %1,%2 not shown").arg(row).arg(col)));
    QTest::mouseClick(t.widget, Qt::LeftButton, modifiers, t.pos);
}

// Counts paint events of one widget.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    // Returns false so the paint still reaches the widget; only the count changes.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace

class TestFlexGrid : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // Every test runs with the temporary directory as the working directory; if it can't be
        // made or entered, the whole run stops here.
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void headerRowAndCells()
    {
        FlexGrid grid;
        // Blanks around each heading are dropped, and the leading bar gives the fixed column an
        // empty heading: six columns in all, with only the header row.
        grid.setFormatString(QStringLiteral("| 選択 | 料理分類 | 料理名 | 料理名ID | 配布元"));
        QCOMPARE(grid.cols(), 6);
        QCOMPARE(grid.rows(), 1);
        QCOMPARE(grid.textMatrix(0, 0), QString());
        QCOMPARE(grid.textMatrix(0, 1), QStringLiteral("選択"));
        QCOMPARE(grid.textMatrix(0, 5), QStringLiteral("配布元"));
        // Model column 2 is grid column 3, because the model leaves out the fixed column.
        QCOMPARE(grid.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("料理名"));

        grid.setRows(3);
        QVERIFY(grid.setTextMatrix(2, 3, QStringLiteral("肉じゃが")));
        // A real number is shown in its shortest form: 0.04 reads back as "0.04".
        QVERIFY(grid.setCellReal(1, 4, 0.04));
        QCOMPARE(grid.textMatrix(2, 3), QStringLiteral("肉じゃが"));
        QCOMPARE(grid.textMatrix(1, 4), QStringLiteral("0.04"));
        QVERIFY(grid.setTextMatrix(1, 4, QString()));
        QCOMPARE(grid.textMatrix(1, 4), QString());
        // General alignment: numbers right, text left.
        grid.setCellInteger(1, 3, 12);
        // align maps a grid cell to its model index by taking one off both row and column.
        const auto align = [&](int row, int col) {
            return Qt::Alignment(
                grid.model()
                    ->data(grid.model()->index(row - 1, col - 1), Qt::TextAlignmentRole)
                    .toInt());
        };
        QVERIFY(align(1, 3) & Qt::AlignRight);
        QVERIFY(align(2, 3) & Qt::AlignLeft);

        // Writes outside the grid (row 3 of 3 rows, column 6 of 6) return false and neither store
        // text nor add rows.
        QVERIFY(!grid.setTextMatrix(3, 1, QStringLiteral("x")));
        QVERIFY(!grid.setTextMatrix(1, 6, QStringLiteral("x")));
        QCOMPARE(grid.textMatrix(3, 1), QString());
        QCOMPARE(grid.rows(), 3);
    }

    void tickToggledByClick()
    {
        auto grid = makeGrid(4);
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        // Column 3 becomes a tick column holding "True" or "False"; the model reports it through
        // CheckStateRole too.
        grid->setColBoolean(3);
        for (int r = 1; r <= 4; ++r)
            grid->setTextMatrix(r, 3, QStringLiteral("False"));
        QSignalSpy clicks(grid.get(), &FlexGrid::clicked);

        click(*grid, 2, 3);
        QCOMPARE(grid->textMatrix(2, 3), QStringLiteral("True"));
        QVERIFY(grid->cellChecked(2, 3));
        QCOMPARE(grid->textMatrix(1, 3), QStringLiteral("False"));
        QCOMPARE(clicks.count(), 1);
        // Model index (1, 2) is grid cell (2, 3).
        QCOMPARE(grid->model()->data(grid->model()->index(1, 2), Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));

        click(*grid, 2, 3);
        QCOMPARE(grid->textMatrix(2, 3), QStringLiteral("False"));

        click(*grid, 2, 2); // another column of the row: the tick stays
        QCOMPARE(grid->textMatrix(2, 3), QStringLiteral("False"));

        // A double click (press, release, double-click, release, as the
        // platform sends it) is one click: the tick changes once.
        const Target tick = cellTarget(*grid, 1, 3);
        // Before this sequence clicks holds 3. The press, release, double-click and release
        // together add one and flip the tick of row 1 from False to True once.
        QTest::mouseClick(tick.widget, Qt::LeftButton, {}, tick.pos);
        QTest::mouseDClick(tick.widget, Qt::LeftButton, {}, tick.pos);
        QTest::mouseRelease(tick.widget, Qt::LeftButton, {}, tick.pos);
        QCOMPARE(grid->textMatrix(1, 3), QStringLiteral("True"));
        QCOMPARE(clicks.count(), 4);

        // With toggling off, a click is still signalled (count 5), but the tick stays False.
        grid->setTickToggleOnClick(false);
        click(*grid, 3, 3);
        QCOMPARE(grid->textMatrix(3, 3), QStringLiteral("False"));
        QCOMPARE(clicks.count(), 5);

        // What a screen writes reads back the same way.
        grid->setTextMatrix(4, 3, QStringLiteral("True"));
        QCOMPARE(grid->textMatrix(4, 3), QStringLiteral("True"));
        // Any text written here reads back as "True" or "False"; "0" reads as False.
        grid->setTextMatrix(4, 3, QStringLiteral("0"));
        QCOMPARE(grid->textMatrix(4, 3), QStringLiteral("False"));
    }

    void selectedCellsTakeTheBackColour()
    {
        auto grid = makeGrid(5);
        const QColor red(255, 0, 0);
        // Row and col set the current cell, and rowSel and colSel stretch the range from it, here
        // rows 2 to 4 by columns 2 to 3. setCellBackColor colours that whole range.
        QVERIFY(grid->setRow(2));
        QVERIFY(grid->setCol(2));
        QVERIFY(grid->setRowSel(4));
        QVERIFY(grid->setColSel(3));
        grid->setCellBackColor(red);
        // Cells without a colour report an invalid QColor, the value expected outside the range.
        for (int r = 1; r <= 5; ++r)
            for (int c = 1; c <= 4; ++c)
                QCOMPARE(grid->cellColor(r, c),
                         (r >= 2 && r <= 4 && c >= 2 && c <= 3) ? red : QColor());
        QCOMPARE(grid->cellBackColor(), red);
        // Model index (2, 1) is grid cell (3, 2), inside the range.
        QCOMPARE(
            grid->model()->data(grid->model()->index(2, 1), Qt::BackgroundRole).value<QColor>(),
            red);

        // Setting the row collapses the range to one cell.
        QVERIFY(grid->setRow(3));
        // rowSel follows the new row and colSel falls back to the current column, 2. Clearing the
        // colour then touches only (3, 2), and (3, 3) stays red.
        QCOMPARE(grid->rowSel(), 3);
        QCOMPARE(grid->colSel(), 2);
        grid->setCellBackColor(QColor());
        QCOMPARE(grid->cellColor(3, 2), QColor());
        QCOMPARE(grid->cellColor(3, 3), red);

        QVERIFY(!grid->setRow(0)); // the header row is not selectable
        QVERIFY(!grid->setCol(0));
        // Row 6 is past the last row of a 6-row grid; the failed calls keep the current row at 3.
        QVERIFY(!grid->setRow(6));
        QCOMPARE(grid->row(), 3);
    }

    void addAndRemoveItems()
    {
        auto grid = makeGrid(3);
        grid->setRow(2);
        grid->setCol(2);
        grid->setCellBackColor(Qt::yellow);

        // The text is split on tabs starting at column 0, so the leading tab leaves the fixed
        // column blank and 40 goes to column 1. The return value is the new row's index.
        const int added = grid->addItem(QStringLiteral("\t40\t肉じゃが\tTrue"));
        QCOMPARE(added, 4);
        QCOMPARE(grid->rows(), 5);
        QCOMPARE(grid->textMatrix(4, 1), QStringLiteral("40"));
        QCOMPARE(grid->textMatrix(4, 2), QStringLiteral("肉じゃが"));
        // With no text, addItem appends an empty row.
        QCOMPARE(grid->addItem(), 5);
        QCOMPARE(grid->textMatrix(5, 2), QString());

        // Removing row 1 moves the rows below it up one, colours included: the yellow of (2, 2) is
        // now at (1, 2).
        QVERIFY(grid->removeItem(1));
        QCOMPARE(grid->rows(), 5);
        QCOMPARE(grid->textMatrix(1, 2), QStringLiteral("row 2"));
        QCOMPARE(grid->cellColor(1, 2), QColor(Qt::yellow));
        QCOMPARE(grid->textMatrix(3, 2), QStringLiteral("肉じゃが"));
        // Neither the header row nor row 5, past the last row of a 5-row grid, can be removed.
        QVERIFY(!grid->removeItem(0));
        QVERIFY(!grid->removeItem(5));

        // Removing every data row leaves no current row.
        grid->setRow(4);
        // rows() keeps counting the header row, so the loop stops when only the header is left;
        // the model, which holds data rows only, then has none.
        while (grid->rows() > 1)
            QVERIFY(grid->removeItem(grid->rows() - 1));
        QCOMPARE(grid->row(), -1);
        QCOMPARE(grid->rowSel(), -1);
        QCOMPARE(grid->model()->rowCount(), 0);
    }

    void hiddenColumnsAndSizes()
    {
        auto grid = makeGrid(3);
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        // Hiding grid column 2 hides view column 1, and its cells then have empty rectangles.
        grid->setColHidden(2, true);
        grid->setColWidth(3, 1500);
        // Row 0 is the header, so its height sets the horizontal header's height.
        grid->setRowHeight(0, 660);
        QVERIFY(grid->colHidden(2));
        QVERIFY(grid->view()->isColumnHidden(1));
        QVERIFY(grid->cellRect(1, 2).isEmpty());
        QCOMPARE(grid->view()->columnWidth(2), twips::toPixels(1500));
        QCOMPARE(grid->view()->columnWidth(0), twips::toPixels(1200));
        QCOMPARE(grid->view()->verticalHeader()->width(), twips::toPixels(300));
        QCOMPARE(grid->view()->horizontalHeader()->height(), twips::toPixels(660));
        // View row 0 is grid row 1, which keeps the 300 twips every row got in makeGrid.
        QCOMPARE(grid->view()->rowHeight(0), twips::toPixels(300));
        QCOMPARE(grid->colWidth(2), 1200); // a hidden column keeps its width

        // A refill with drawing off resets the view; the layout must survive it.
        grid->setRedraw(false);
        // Column 5, new here, takes the 1200 twips set for every column, and row 31 takes the 300
        // twips set for every row.
        grid->setCols(6);
        grid->setRows(40);
        grid->setRedraw(true);
        QVERIFY(grid->view()->isColumnHidden(1));
        QCOMPARE(grid->view()->columnWidth(2), twips::toPixels(1500));
        QCOMPARE(grid->view()->columnWidth(4), twips::toPixels(1200));
        QCOMPARE(grid->view()->rowHeight(30), twips::toPixels(300));

        // Showing the column again restores the 1200 twips it kept while hidden.
        grid->setColHidden(2, false);
        QVERIFY(!grid->view()->isColumnHidden(1));
        QCOMPARE(grid->view()->columnWidth(1), twips::toPixels(1200));
    }

    // What the user sees: white cells, the marker colour, and the area beyond
    // the last row and column in its own colour.
    void drawnColours()
    {
        auto grid = makeGrid(2);
        const QColor beyond(192, 255, 255);
        grid->setEmptyAreaColor(beyond);
        // Colours cell (2, 1) red, then moves the current cell to (1, 4), away from row 2, whose
        // cells are sampled below.
        grid->setRow(2);
        grid->setCol(1);
        grid->setCellBackColor(QColor(255, 0, 0));
        grid->setRow(1);
        grid->setCol(4);
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        const QImage image = grid->grab().toImage();
        const auto pixel = [&](QPoint p) { return QColor(image.pixel(p)); };

        const QRect marker = grid->cellRect(2, 1);
        // Sampling a third of the width left of centre keeps clear of the number, which is drawn
        // right-aligned.
        QCOMPARE(pixel(marker.center() + QPoint(-marker.width() / 3, 0)), QColor(255, 0, 0));
        const QRect plain = grid->cellRect(2, 4);
        QCOMPARE(pixel(plain.topLeft() + QPoint(3, 3)), QColor(Qt::white));
        // Cell (2, 4) is the last column of the last row, so points 20 pixels below it, and below
        // and to its right, fall in the empty area.
        const QRect last = grid->cellRect(2, 4);
        QCOMPARE(pixel(last.bottomRight() + QPoint(20, 20)), beyond);
        QCOMPARE(pixel(last.bottomLeft() + QPoint(3, 20)), beyond);
    }

    // A text wider than its cell stays on one line, whatever breaks it holds:
    // a second line would be cut in half by the row's height.
    void cellTextIsOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("food number") << QStringLiteral("00053-A");
        QTest::newRow("words") << QStringLiteral("00053-A 00054-A 00055-A 00056-A");
        QTest::newRow("Japanese") << QStringLiteral("一価不飽和脂肪酸と多価不飽和脂肪酸");
    }
    void cellTextIsOneLine()
    {
        QFETCH(QString, text);
        auto grid = makeGrid(2);
        // Column 2 is made narrower than each text, and the rows are made 600 twips tall instead
        // of 300, so a second line, if drawn, would have room to show.
        grid->setColWidth(2, 800);
        grid->setRowHeight(-1, 600);
        grid->setTextMatrix(1, 2, text);
        // Moves the current cell off row 1, so the scan below sees row 1 drawn as an ordinary
        // cell.
        grid->setRow(2);
        grid->setCol(4);
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        const QImage image = grid->grab().toImage();
        // Shrinks the rectangle by a pixel or two at each edge to leave out the cell's border.
        const QRect cell = grid->cellRect(1, 2).adjusted(1, 1, -2, -2);
        // top and bottom start inverted, so bottom >= top holds only once a non-white pixel is
        // found. Their distance plus one is the height of the drawn text.
        int top = cell.bottom() + 1;
        int bottom = cell.top() - 1;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                if (QColor(image.pixel(x, y)) != QColor(Qt::white)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        QVERIFY2(bottom >= top, "no text drawn");
        // The drawn text may be no taller than one line of the view's font.
        QVERIFY2(bottom - top + 1 <= grid->view()->fontMetrics().height(),
                 qPrintable(QStringLiteral("text spans %1 px").arg(bottom - top + 1)));
    }

    // What a cell's text is drawn with: the whole text a little smaller while
    // that fits, the text cut with "…" beyond, never a second line.
    void cellTextFitsOrIsCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::newRow("fits as it is") << QStringLiteral("12") << true;
        QTest::newRow("food number") << QStringLiteral("00053-A") << true;
        QTest::newRow("far too long")
            << QStringLiteral("一価不飽和脂肪酸と多価不飽和脂肪酸") << false;
    }
    void cellTextFitsOrIsCut()
    {
        // Probe only makes GridDelegate's protected initStyleOption callable from the test.
        struct Probe : GridDelegate {
            using GridDelegate::GridDelegate;
            using GridDelegate::initStyleOption;
        };
        QFETCH(QString, text);
        QFETCH(bool, whole);
        auto grid = makeGrid(1);
        grid->setColWidth(2, 800);
        grid->setTextMatrix(1, 2, text);
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        Probe probe([](int, int) { return false; });
        // The option is filled for grid cell (1, 2) with the view's font and a rectangle as wide
        // as view column 1 and as tall as view row 0.
        QStyleOptionViewItem option;
        option.initFrom(grid->view()->viewport());
        option.widget = grid->view();
        option.font = grid->view()->font();
        option.rect = QRect(0, 0, grid->view()->columnWidth(1), grid->view()->rowHeight(0));
        probe.initStyleOption(&option, grid->model()->index(0, 1));
        QCOMPARE(option.text, text);
        QVERIFY(!(option.features & QStyleOptionViewItem::WrapText));
        QCOMPARE(option.textElideMode, Qt::ElideRight);
        // The font may shrink, but never below LeastScale times the view's font.
        QVERIFY(option.font.pointSizeF() >=
                grid->view()->font().pointSizeF() * GridDelegate::LeastScale);
        // room is the cell width less the focus-frame margin plus one pixel on each side. The text
        // counts as whole exactly when its width in the chosen font is within room.
        const int room = option.rect.width() -
                         2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        QCOMPARE(QFontMetrics(option.font).horizontalAdvance(text) <= room, whole);
        // Short texts such as "12" keep the view's font unchanged.
        if (text.size() <= 2)
            QCOMPARE(option.font, grid->view()->font());
    }

    void rangeSelection_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("drag");
        QTest::addColumn<int>("rowSel");
        // from and to are the rows of the first and second click, or of the drag's start and end.
        // A to of -1 drags below the last row, which selects through row 8, the last.
        QTest::newRow("shift-click below") << 3 << 7 << false << 7;
        QTest::newRow("shift-click above") << 6 << 2 << false << 2;
        QTest::newRow("drag down") << 2 << 5 << true << 5;
        QTest::newRow("drag up") << 6 << 1 << true << 1;
        QTest::newRow("drag past the last row") << 4 << -1 << true << 8;
    }

    void rangeSelection()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, drag);
        QFETCH(int, rowSel);
        auto grid = makeGrid(8);
        // ByRow makes every selection span whole rows, so col and colSel are 1 and the last column
        // whatever columns were clicked.
        grid->setSelectionMode(FlexGrid::SelectionMode::ByRow);
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));

        if (!drag) {
            click(*grid, from, 2);
            click(*grid, to, 4, Qt::ShiftModifier);
        } else {
            const Target start = cellTarget(*grid, from, 2);
            QVERIFY(start.widget);
            QPoint end;
            if (to > 0) {
                // The end point is mapped into the viewport's coordinates, as the move and release
                // are sent to start.widget.
                end = grid->view()->viewport()->mapFrom(grid.get(), grid->cellRect(to, 3).center());
            } else {
                const QRect last = grid->cellRect(grid->rows() - 1, 3);
                // 20 pixels below the bottom of the last row lies empty space beyond the data
                // rows.
                end = grid->view()->viewport()->mapFrom(grid.get(),
                                                        last.bottomLeft() + QPoint(5, 20));
            }
            QTest::mousePress(start.widget, Qt::LeftButton, {}, start.pos);
            // A move halfway to the end comes before the final move, so the view sees the drag
            // pass through rows in between.
            QTest::mouseMove(start.widget, (start.pos + end) / 2);
            QTest::mouseMove(start.widget, end);
            QTest::mouseRelease(start.widget, Qt::LeftButton, {}, end);
        }
        QCOMPARE(grid->row(), from);
        QCOMPARE(grid->rowSel(), rowSel);
        QCOMPARE(grid->col(), 1);
        QCOMPARE(grid->colSel(), grid->cols() - 1);
    }

    void mouseRowAndCol_data()
    {
        // row and col are what mouseRow and mouseCol should report: 0 for the header row and the
        // fixed column, and row -1 below the last row, where col still names the column under the
        // mouse.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<bool>("beyondLastRow");
        QTest::newRow("data cell") << 2 << 3 << false;
        QTest::newRow("header cell") << 0 << 2 << false;
        QTest::newRow("fixed column") << 3 << 0 << false;
        QTest::newRow("corner") << 0 << 0 << false;
        QTest::newRow("below the last row") << -1 << 1 << true;
    }

    void mouseRowAndCol()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(bool, beyondLastRow);
        auto grid = makeGrid(3);
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        // Row 1 is current before the click, so a click outside the data rows can be seen to leave
        // it unchanged.
        grid->setRow(1);
        QSignalSpy clicks(grid.get(), &FlexGrid::clicked);
        QSignalSpy moves(grid.get(), &FlexGrid::mouseMoved);

        Target t;
        if (beyondLastRow) {
            const QRect last = grid->cellRect(3, col);
            // Two row heights below the centre of the last row lies empty space in a 3-row grid.
            t = targetAt(*grid, last.center() + QPoint(0, last.height() * 2));
        } else {
            t = cellTarget(*grid, row, col);
        }
        QVERIFY(t.widget);
        QTest::mouseMove(t.widget, t.pos);
        // One mouse move gives one mouseMoved signal.
        QCOMPARE(moves.count(), 1);
        QTest::mouseClick(t.widget, Qt::LeftButton, {}, t.pos);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(grid->mouseRow(), row);
        QCOMPARE(grid->mouseCol(), col);
        if (row < 1)
            QCOMPARE(grid->row(), 1); // clicks outside the data rows select nothing
    }

    // The food list's header click: sort by the clicked column, descending
    // first; texts, colours and ticks go with their rows.
    void headerClickSorts()
    {
        auto grid = makeGrid(4);
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        grid->setColBoolean(3);
        grid->setCellChecked(2, 3, true);
        grid->setRow(3);
        grid->setCol(1);
        grid->setCellBackColor(Qt::red);
        // ascending is shared by all header clicks, so each click flips the order whatever column
        // it is on: descending first, ascending next.
        bool ascending = false;
        connect(grid.get(), &FlexGrid::clicked, grid.get(), [&] {
            // Clicks on data rows are ignored; only a click on row 0 sorts.
            if (grid->mouseRow() != 0)
                return;
            grid->setColSort(grid->mouseCol(), ascending ? GridSortOrder::GenericAscending
                                                         : GridSortOrder::GenericDescending);
            grid->sort();
            ascending = !ascending;
        });

        // Column 1 holds 10, 20, 30, 40, so a descending sort reverses the rows. Row 4 (40) comes
        // first and 10 goes last, the red of row 3 moves to row 2 and the tick of row 2 to row 3,
        // while the header row stays put.
        click(*grid, 0, 1);
        QCOMPARE(grid->textMatrix(1, 2), QStringLiteral("row 4"));
        QCOMPARE(grid->textMatrix(4, 1), QStringLiteral("10"));
        QCOMPARE(grid->cellColor(2, 1), QColor(Qt::red));
        QVERIFY(grid->cellChecked(3, 3));
        QCOMPARE(grid->textMatrix(0, 1), QStringLiteral("番号"));

        // Sorting the texts "row 1" to "row 4" ascending puts the rows back in their first order,
        // colour and tick included.
        click(*grid, 0, 2);
        QCOMPARE(grid->textMatrix(1, 2), QStringLiteral("row 1"));
        QCOMPARE(grid->textMatrix(4, 2), QStringLiteral("row 4"));
        QCOMPARE(grid->cellColor(3, 1), QColor(Qt::red));
        QVERIFY(grid->cellChecked(2, 3));
        QVERIFY(!grid->cellChecked(3, 3));
    }

    void suspendedDrawingSignalsOnceAtResume()
    {
        auto grid = makeGrid(3);
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        GridModel* model = grid->model();
        PaintCounter paints;
        grid->view()->viewport()->installEventFilter(&paints);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy columns(model, &QAbstractItemModel::columnsInserted);
        QSignalSpy headers(model, &QAbstractItemModel::headerDataChanged);
        QSignalSpy layout(model, &QAbstractItemModel::layoutChanged);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);

        grid->setRedraw(false);
        QVERIFY(!grid->redraw());
        // Seven grid columns give six view columns, since column 0 becomes the vertical header.
        grid->setCols(7);
        grid->setRows(501);
        // Column 1 gets 999 down to 500, so sorting it later moves every row.
        for (int r = 1; r <= 500; ++r) {
            grid->setCellInteger(r, 1, 1000 - r);
            grid->setTextMatrix(r, 6, QStringLiteral("食品%1").arg(r));
            grid->setRow(r);
            grid->setCol(2);
            grid->setCellBackColor(Qt::green);
        }
        grid->setTextMatrix(0, 6, QStringLiteral("備考"));
        // Adds a row with 1 in column 1, then removes row 1, the one holding 999, leaving 500 data
        // rows.
        grid->addItem(QStringLiteral("\t1"));
        grid->removeItem(1);
        // An ascending sort puts 1 first and 998 last, the values checked after resuming.
        grid->setColSort(1, GridSortOrder::GenericAscending);
        grid->sort();
        grid->setRowHeight(5, 900);
        // Zeroing the count here drops earlier paints; processEvents then delivers any paint still
        // pending, of which there must be none.
        paints.count = 0;
        QCoreApplication::processEvents();
        QCOMPARE(paints.count, 0);
        for (QSignalSpy* spy : {&changed, &inserted, &removed, &columns, &headers, &layout, &reset})
            QCOMPARE(spy->count(), 0);

        // Switching drawing back on reports all held changes as one modelReset and no dataChanged.
        grid->setRedraw(true);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(model->rowCount(), 500);
        QCOMPARE(grid->view()->verticalHeader()->count(), 500);
        QCOMPARE(grid->view()->horizontalHeader()->count(), 6);
        QCOMPARE(grid->textMatrix(1, 1), QStringLiteral("1"));
        QCOMPARE(grid->textMatrix(500, 1), QStringLiteral("998"));
        // View row 4 is grid row 5, set to 900 twips while drawing was off.
        QCOMPARE(grid->view()->rowHeight(4), twips::toPixels(900));
        // QTRY_VERIFY waits until the viewport has been painted at least once.
        QTRY_VERIFY(paints.count > 0);
    }
};

QTEST_MAIN(TestFlexGrid)
#include "tst_flexgrid.moc"
