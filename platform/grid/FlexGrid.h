#pragma once

#include "platform/grid/GridStore.h"

#include <QColor>
#include <QHash>
#include <QWidget>
#include <string_view>
#include <vector>

class GridHeader;
class GridModel;
class QTableView;

// The grid of every list screen. Rows and columns are numbered from 0; row 0
// (the header row) and column 0 are fixed: they do not scroll and cannot be
// selected. Data rows are 1 ... rows() - 1, data columns 1 ... cols() - 1.
// Sizes are in twips. Cells are not editable by the user.
class FlexGrid : public QWidget {
    Q_OBJECT

public:
    enum class SelectionMode {
        Free,  // a click selects a cell, shift-click or a drag a block of cells
        ByRow, // a click selects a row, shift-click or a drag a range of rows
    };

    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // Counts include the fixed row and column. A grid has at least both.
    int rows() const;
    void setRows(int n);
    int cols() const;
    void setCols(int n);

    // Row 0 reads and writes the header texts. A boolean column reads "True"
    // or "False" and takes "True", "-1" or "1" as ticked. Out-of-range cells
    // read empty and are not written (false).
    QString textMatrix(int row, int col) const;
    bool setTextMatrix(int row, int col, const QString& text);
    // Typed writes for filling many cells: numbers stay numbers until shown.
    bool setCellInteger(int row, int col, qint64 value);
    bool setCellReal(int row, int col, double value);
    bool setCellUtf8(int row, int col, std::string_view utf8);
    bool clearCell(int row, int col);
    // Fields 0 .. fields - 1 of the record's current row into the row's cells
    // from firstCol on, as they are stored: Null clears a cell.

    QString headerText(int col) const { return textMatrix(0, col); }
    void setHeaderText(int col, const QString& text) { setTextMatrix(0, col, text); }
    // Header texts of all columns from one text, columns separated by "|"; the
    // grid gets as many columns as there are pieces. Blanks around a piece go.
    void setFormatString(const QString& format);

    void setColBoolean(int col, bool boolean = true);
    bool colBoolean(int col) const;
    bool cellChecked(int row, int col) const;
    void setCellChecked(int row, int col, bool checked);
    // Whether a click on a tick box toggles it (default true). Screens that
    // decide themselves whether a row may be ticked switch it off.
    void setTickToggleOnClick(bool on) { m_tickToggleOnClick = on; }
    bool tickToggleOnClick() const { return m_tickToggleOnClick; }

    // No alignment (the default) is "general": numbers right, text left.
    void setColAlignment(int col, Qt::Alignment alignment);

    bool colHidden(int col) const;
    void setColHidden(int col, bool hidden);
    // col or row -1 addresses all columns or rows, the fixed ones included.
    int colWidth(int col) const;
    void setColWidth(int col, int twips);
    int rowHeight(int row) const;
    void setRowHeight(int row, int twips);

    // Off: no drawing and no model signals, whatever changes; on again: the
    // view is reset once and drawn.
    bool redraw() const;
    void setRedraw(bool on);

    // The current cell and the other end of the selected range. -1 while there
    // is none. Setting row or col collapses the selection to the current cell.
    int row() const { return m_row; }
    int col() const { return m_col; }
    int rowSel() const { return m_rowSel; }
    int colSel() const { return m_colSel; }
    bool setRow(int row);
    bool setCol(int col);
    bool setRowSel(int row);
    bool setColSel(int col);

    SelectionMode selectionMode() const { return m_selectionMode; }
    void setSelectionMode(SelectionMode mode) { m_selectionMode = mode; }

    // The background of every selected cell; an invalid colour removes it.
    QColor cellBackColor() const;
    void setCellBackColor(const QColor& color);
    QColor cellColor(int row, int col) const; // invalid when the cell has none

    // The cell under the mouse at the last mouse event over the grid; -1 for
    // each direction in which the mouse was outside the cells.
    int mouseRow() const { return m_mouseRow; }
    int mouseCol() const { return m_mouseCol; }

    void setColSort(int col, GridSortOrder order);
    GridSortOrder colSort(int col) const;
    // Reorders the data rows by the column whose sort setting was given last,
    // in that setting's direction; numbers as numbers, other text in Japanese
    // order, stable. A row's cells, colours and ticks move with it.
    void sort();
    void sort(int col);

    // Appends a data row; its cells from column 0 on take the tab-separated texts.
    int addItem(const QString& items = {});
    bool removeItem(int row);

    QColor cellBackground() const;
    void setCellBackground(const QColor& color);
    QColor emptyAreaColor() const { return m_emptyAreaColor; }
    void setEmptyAreaColor(const QColor& color);

    GridModel* model() const { return m_model; }
    QTableView* view() const { return m_view; }
    // Where a cell lies in this widget's coordinates (empty when not shown),
    // for tests and tooltips.
    QRect cellRect(int row, int col) const;

Q_SIGNALS:
    void clicked();
    void mouseMoved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Hit {
        int row = -1;
        int col = -1;
    };
    enum class Area { None, Cells, TopHeader, LeftHeader, Corner };

    Area areaOf(QObject* watched) const;
    Hit hitTest(Area area, QPoint pos) const;
    bool handleMouse(Area area, QEvent* event);
    bool handleKey(QEvent* event);
    void pressCell(Hit hit, bool extend);
    void dragTo(QPoint viewportPos);
    void moveCurrent(int row, int col, bool extend);
    bool isSelected(int modelRow, int modelColumn) const;
    void clampSelection();
    void applyColumnLayout();
    void applyRowHeights();
    void refresh();

    GridModel* m_model;
    QTableView* m_view;
    GridHeader* m_topHeader;
    GridHeader* m_leftHeader;
    QWidget* m_corner = nullptr;

    std::vector<int> m_colWidths; // twips, -1 = the default width
    std::vector<bool> m_colHidden;
    std::vector<GridSortOrder> m_colSorts;
    int m_defaultColWidth = -1;          // twips, -1 = the view's own default
    int m_defaultRowHeight = -1;         // twips
    int m_headerRowHeight = -1;          // twips
    QHash<int, int> m_pendingRowHeights; // rows sized while drawing was off
    bool m_applyingLayout = false;

    int m_row = -1;
    int m_col = -1;
    int m_rowSel = -1;
    int m_colSel = -1;
    SelectionMode m_selectionMode = SelectionMode::Free;
    int m_sortCol = -1;

    int m_mouseRow = -1;
    int m_mouseCol = -1;
    Area m_pressArea = Area::None;
    Hit m_pressHit;
    bool m_dragging = false;
    bool m_headerResized = false;
    bool m_tickToggleOnClick = true;
    QColor m_emptyAreaColor = Qt::white;
};
