/*
 * Shows a grid whose row 0 and column 0 are headers on a QTableView. Data cell (r, c) with r, c ≥
 * 1 is model index (r−1, c−1); the top header stands for row 0 and the vertical header for column
 * 0. The grid keeps its own selection, a current cell (m_row, m_col) and a far corner (m_rowSel,
 * m_colSel) with −1 for none, and the delegate reads it through isSelected. Sizes are kept in
 * twips, −1 meaning unset, and applyColumnLayout and applyRowHeights push them to the headers
 * under m_applyingLayout, so the resize handlers ignore the grid's own changes. Mouse and key
 * events arrive through event filters on the view, its viewport, both header viewports and the
 * corner button.
 */
#include "platform/grid/FlexGrid.h"

#include "platform/desktop/Twips.h"
#include "platform/grid/GridDelegate.h"
#include "platform/grid/GridHeader.h"
#include "platform/grid/GridModel.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

FlexGrid::FlexGrid(QWidget* parent)
    : QWidget(parent), m_model(new GridModel(this)), m_view(new QTableView(this)),
      m_topHeader(new GridHeader(Qt::Horizontal, m_view)),
      m_leftHeader(new GridHeader(Qt::Vertical, m_view))
{
    m_view->setHorizontalHeader(m_topHeader);
    m_view->setVerticalHeader(m_leftHeader);
    m_view->setModel(m_model);
    // The delegate asks isSelected with model coordinates, so highlighting follows the grid's own
    // selection, not the view's.
    m_view->setItemDelegate(new GridDelegate(
        [this](int modelRow, int modelColumn) { return isSelected(modelRow, modelColumn); },
        m_view));
    // The view keeps no selection and opens no editor, which leaves the grid's fields as the only
    // selection state.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (GridHeader* header : {m_topHeader, m_leftHeader}) {
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
        header->setSectionResizeMode(QHeaderView::Interactive);
        // Tracking delivers moves with no button held, so mouseMoved and the mouse position stay
        // current over every area.
        header->viewport()->setMouseTracking(true);
        header->viewport()->installEventFilter(this);
    }
    m_view->viewport()->setMouseTracking(true);
    m_view->viewport()->installEventFilter(this);
    // The filter on the view itself catches the key presses that handleKey turns into moves.
    m_view->installEventFilter(this);
    // The corner cell is row 0, column 0: a header cell like the others, not "select all".
    m_corner = m_view->findChild<QAbstractButton*>();
    if (m_corner) {
        m_corner->setMouseTracking(true);
        // The filter returns true for the corner's mouse events, so the button's own click never
        // reaches it.
        m_corner->installEventFilter(this);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    connect(m_topHeader, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        if (m_applyingLayout)
            return;
        // Marks that a header border was dragged, so the release that follows is not reported as a
        // click.
        m_headerResized = true;
        // Section i is grid column i + 1. A size of 0, as when hiding, is not stored, so a hidden
        // column keeps its width. For example, dragging section 0 to 96 px at 96 dpi stores 1440
        // in m_colWidths[1].
        const std::size_t c = std::size_t(logical) + 1;
        if (newSize > 0 && c < m_colWidths.size())
            m_colWidths[c] = twips::fromPixels(newSize);
    });
    // Row resizes only mark the drag; no row height is stored from them.
    connect(m_leftHeader, &QHeaderView::sectionResized, this, [this] {
        if (!m_applyingLayout)
            m_headerResized = true;
    });
    // A reset rebuilds the header sections, so the widths, hidden columns and heights are applied
    // to them again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnLayout();
        applyRowHeights();
    });

    // The header column plus one data column.
    setCols(2);
    setEmptyAreaColor(Qt::white);
}

FlexGrid::~FlexGrid() = default;

int FlexGrid::rows() const
{
    return m_model->rows();
}

void FlexGrid::setRows(int n)
{
    m_model->setRows(n);
    // Rows may have gone, so the selection is pulled back inside the new range.
    clampSelection();
}

int FlexGrid::cols() const
{
    return m_model->cols();
}

void FlexGrid::setCols(int n)
{
    m_model->setCols(n);
    const std::size_t count = std::size_t(m_model->cols());
    // New columns start with no width, shown and unsorted; shrinking drops the trailing entries.
    m_colWidths.resize(count, -1);
    m_colHidden.resize(count, false);
    m_colSorts.resize(count, GridSortOrder::None);
    // A sort column that no longer exists is forgotten, so sort() does nothing.
    if (m_sortCol >= int(count))
        m_sortCol = -1;
    clampSelection();
    applyColumnLayout();
}

QString FlexGrid::textMatrix(int row, int col) const
{
    return m_model->text(row, col);
}

bool FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    return m_model->setText(row, col, text);
}

bool FlexGrid::setCellInteger(int row, int col, qint64 value)
{
    return m_model->setInteger(row, col, value);
}

bool FlexGrid::setCellReal(int row, int col, double value)
{
    return m_model->setReal(row, col, value);
}

bool FlexGrid::setCellUtf8(int row, int col, std::string_view utf8)
{
    return m_model->setUtf8(row, col, utf8);
}

bool FlexGrid::clearCell(int row, int col)
{
    return m_model->clear(row, col);
}

void FlexGrid::setFormatString(const QString& format)
{
    // The piece count sets the column count. For example "Name|Size " gives 2 columns with header
    // texts "Name" and "Size", counting from column 0.
    const QStringList pieces = format.split(QLatin1Char('|'));
    setCols(int(pieces.size()));
    for (int c = 0; c < int(pieces.size()); ++c)
        m_model->setHeaderText(c, pieces[c].trimmed());
}

void FlexGrid::setColBoolean(int col, bool boolean)
{
    m_model->setBooleanColumn(col, boolean);
}

bool FlexGrid::colBoolean(int col) const
{
    return m_model->isBooleanColumn(col);
}

bool FlexGrid::cellChecked(int row, int col) const
{
    return m_model->checked(row, col);
}

void FlexGrid::setCellChecked(int row, int col, bool checked)
{
    m_model->setChecked(row, col, checked);
}

void FlexGrid::setColAlignment(int col, Qt::Alignment alignment)
{
    m_model->setColumnAlignment(col, alignment);
}

bool FlexGrid::colHidden(int col) const
{
    // An out-of-range column counts as shown.
    return col >= 0 && col < cols() && m_colHidden[std::size_t(col)];
}

void FlexGrid::setColHidden(int col, bool hidden)
{
    // Column −1 addresses every column; any other out-of-range column is ignored without a
    // relayout.
    if (col == -1)
        std::fill(m_colHidden.begin(), m_colHidden.end(), hidden);
    else if (col >= 0 && col < cols())
        m_colHidden[std::size_t(col)] = hidden;
    else
        return;
    applyColumnLayout();
}

int FlexGrid::colWidth(int col) const
{
    // Lookup order: the column's own width, then the width set for all columns, then the header's
    // current pixel size in twips. That last size is the left header's extent for column 0 and the
    // top header's default section size for the others, not the section's actual size.
    if (col >= 0 && col < cols() && m_colWidths[std::size_t(col)] >= 0)
        return m_colWidths[std::size_t(col)];
    if (m_defaultColWidth >= 0)
        return m_defaultColWidth;
    return twips::fromPixels(col == 0 ? m_leftHeader->extent() : m_topHeader->defaultSectionSize());
}

void FlexGrid::setColWidth(int col, int twips)
{
    // Negative widths become 0.
    twips = std::max(twips, 0);
    if (col == -1) {
        m_defaultColWidth = twips;
        // Clearing the per-column widths makes every column take the new default.
        std::fill(m_colWidths.begin(), m_colWidths.end(), -1);
    } else if (col >= 0 && col < cols()) {
        m_colWidths[std::size_t(col)] = twips;
    } else {
        return;
    }
    applyColumnLayout();
}

int FlexGrid::rowHeight(int row) const
{
    // Row 0 is the top header's height.
    if (row == 0)
        return m_headerRowHeight >= 0 ? m_headerRowHeight
                                      : twips::fromPixels(m_topHeader->extent());
    // Pending heights come first, because while drawing is off they are not yet in the header.
    if (const auto it = m_pendingRowHeights.constFind(row); it != m_pendingRowHeights.cend())
        return it.value();
    // A section's real size is read only while drawing is on and the header has that section.
    if (row >= 1 && row < rows() && redraw() && row - 1 < m_leftHeader->count())
        return twips::fromPixels(m_leftHeader->sectionSize(row - 1));
    return m_defaultRowHeight >= 0 ? m_defaultRowHeight
                                   : twips::fromPixels(m_leftHeader->defaultSectionSize());
}

void FlexGrid::setRowHeight(int row, int twips)
{
    twips = std::max(twips, 0);
    // Row −1 sets the default row height and the header row height together and drops every
    // pending per-row height.
    if (row == -1) {
        m_defaultRowHeight = twips;
        m_headerRowHeight = twips;
        m_pendingRowHeights.clear();
        m_applyingLayout = true;
        m_topHeader->setExtent(twips::toPixels(twips));
        m_leftHeader->setDefaultSectionSize(twips::toPixels(twips));
        m_applyingLayout = false;
    } else if (row == 0) {
        m_headerRowHeight = twips;
        m_topHeader->setExtent(twips::toPixels(twips));
    } else if (row >= 1 && row < rows()) {
        m_pendingRowHeights.insert(row, twips);
        if (redraw())
            applyRowHeights();
    }
}

bool FlexGrid::redraw() const
{
    // Drawing is on exactly while the model is not suspended.
    return !m_model->isSuspended();
}

void FlexGrid::setRedraw(bool on)
{
    // An unchanged state returns early, so neither updates nor a refresh are repeated.
    if (on == redraw())
        return;
    if (!on) {
        // Updates stop before the model is suspended, so nothing paints a half-changed model.
        m_view->setUpdatesEnabled(false);
        m_model->setSuspended(true);
    } else {
        m_model->setSuspended(false); // one reset; the layout is applied again after it
        m_view->setUpdatesEnabled(true);
        // The viewport is repainted only once updates are back on.
        refresh();
    }
}

bool FlexGrid::setRow(int row)
{
    // −1 clears the row; the header row and rows out of range are refused.
    if (row != -1 && (row < 1 || row >= rows()))
        return false;
    // The selection collapses to the new row with the current column as far corner.
    m_row = row;
    m_rowSel = row;
    m_colSel = m_col;
    refresh();
    return true;
}

bool FlexGrid::setCol(int col)
{
    if (col != -1 && (col < 1 || col >= cols()))
        return false;
    m_col = col;
    m_colSel = col;
    m_rowSel = m_row;
    refresh();
    return true;
}

// Only the far corner moves; the current cell stays as the range's other end.
bool FlexGrid::setRowSel(int row)
{
    if (row != -1 && (row < 1 || row >= rows()))
        return false;
    m_rowSel = row;
    refresh();
    return true;
}

bool FlexGrid::setColSel(int col)
{
    if (col != -1 && (col < 1 || col >= cols()))
        return false;
    m_colSel = col;
    refresh();
    return true;
}

QColor FlexGrid::cellBackColor() const
{
    // The current cell only, not the selected range.
    return m_model->cellColor(m_row, m_col);
}

void FlexGrid::setCellBackColor(const QColor& color)
{
    // Colours the rectangle between the current cell and the far corner in either order, and
    // nothing when either is unset. For example m_row 5, m_rowSel 3 and m_col = m_colSel = 2
    // colour rows 3 to 5 of column 2.
    if (m_row < 1 || m_col < 1 || m_rowSel < 1 || m_colSel < 1)
        return;
    for (int r = std::min(m_row, m_rowSel); r <= std::max(m_row, m_rowSel); ++r)
        for (int c = std::min(m_col, m_colSel); c <= std::max(m_col, m_colSel); ++c)
            m_model->setCellColor(r, c, color);
}

QColor FlexGrid::cellColor(int row, int col) const
{
    return m_model->cellColor(row, col);
}

void FlexGrid::setColSort(int col, GridSortOrder order)
{
    if (col < 0 || col >= cols())
        return;
    // Stores the order and makes this the column that sort() uses; no rows move until a sort is
    // called.
    m_colSorts[std::size_t(col)] = order;
    m_sortCol = col;
}

GridSortOrder FlexGrid::colSort(int col) const
{
    return col >= 0 && col < cols() ? m_colSorts[std::size_t(col)] : GridSortOrder::None;
}

void FlexGrid::sort()
{
    if (m_sortCol >= 0)
        sort(m_sortCol);
}

void FlexGrid::sort(int col)
{
    if (col < 0 || col >= cols())
        return;
    // The model reorders by the order stored for that column.
    m_model->sortRows(col, m_colSorts[std::size_t(col)]);
    refresh();
}

int FlexGrid::addItem(const QString& items)
{
    // Tab-separated texts fill the new row from column 0; pieces past the last column are dropped.
    // For example "A\tB\tC" with 2 columns sets "A" and "B".
    const int row = m_model->appendRow();
    if (!items.isEmpty()) {
        const QStringList texts = items.split(QLatin1Char('\t'));
        for (int c = 0; c < int(texts.size()) && c < cols(); ++c)
            m_model->setText(row, c, texts[c]);
    }
    return row;
}

bool FlexGrid::removeItem(int row)
{
    // When the model refuses the removal, the selection is left as it was.
    if (!m_model->removeRow(row))
        return false;
    clampSelection();
    return true;
}

QColor FlexGrid::cellBackground() const
{
    return m_model->cellBackground();
}

void FlexGrid::setCellBackground(const QColor& color)
{
    m_model->setCellBackground(color);
}

void FlexGrid::setEmptyAreaColor(const QColor& color)
{
    m_emptyAreaColor = color;
    // The viewport's Base colour shows wherever no cell covers the viewport.
    QPalette palette = m_view->viewport()->palette();
    palette.setColor(QPalette::Base, color);
    m_view->viewport()->setPalette(palette);
    m_view->viewport()->setAutoFillBackground(true);
}

QRect FlexGrid::cellRect(int row, int col) const
{
    // Each area gives a rectangle in its own widget's coordinates; a hidden or empty cell gives a
    // null QRect.
    QRect r;
    const QWidget* from = nullptr;
    if (row >= 1 && col >= 1 && row < rows() && col < cols()) {
        // Data cells come from the view in viewport coordinates, at the model index one less in
        // each direction.
        r = m_view->visualRect(m_model->index(row - 1, col - 1));
        from = m_view->viewport();
    } else if (row == 0 && col >= 1 && col < cols() && !m_topHeader->isSectionHidden(col - 1)) {
        // A top header cell spans the header viewport's full height.
        r = QRect(m_topHeader->sectionViewportPosition(col - 1), 0,
                  m_topHeader->sectionSize(col - 1), m_topHeader->viewport()->height());
        from = m_topHeader->viewport();
    } else if (col == 0 && row >= 1 && row < rows() && m_leftHeader->isVisible()) {
        r = QRect(0, m_leftHeader->sectionViewportPosition(row - 1),
                  m_leftHeader->viewport()->width(), m_leftHeader->sectionSize(row - 1));
        from = m_leftHeader->viewport();
    } else if (row == 0 && col == 0 && m_corner && m_corner->isVisible()) {
        r = m_corner->rect();
        from = m_corner;
    }
    if (!from || r.isEmpty())
        return {};
    // The rectangle is mapped from its source widget into the grid's own coordinates.
    return QRect(from->mapTo(this, r.topLeft()), r.size());
}

FlexGrid::Area FlexGrid::areaOf(QObject* watched) const
{
    if (watched == m_view->viewport())
        return Area::Cells;
    if (watched == m_topHeader->viewport())
        return Area::TopHeader;
    if (watched == m_leftHeader->viewport())
        return Area::LeftHeader;
    if (watched == m_corner)
        return Area::Corner;
    return Area::None;
}

FlexGrid::Hit FlexGrid::hitTest(Area area, QPoint pos) const
{
    // −1 (nothing under the pointer) stays −1; otherwise model index 0 becomes grid row or column
    // 1. It serves columns as well as rows.
    auto dataRow = [](int modelRow) { return modelRow < 0 ? -1 : modelRow + 1; };
    switch (area) {
    case Area::Cells:
        return {dataRow(m_view->rowAt(pos.y())), dataRow(m_view->columnAt(pos.x()))};
    case Area::TopHeader:
        return {0, dataRow(m_topHeader->logicalIndexAt(pos.x()))};
    case Area::LeftHeader:
        return {dataRow(m_leftHeader->logicalIndexAt(pos.y())), 0};
    case Area::Corner:
        return {0, 0};
    case Area::None:
        break;
    }
    return {};
}

bool FlexGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Keys are taken only from the view itself, not from its viewport.
    if (watched == m_view && event->type() == QEvent::KeyPress)
        return handleKey(event);
    const Area area = areaOf(watched);
    // Objects outside the four areas go on to the base filter.
    if (area == Area::None)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return handleMouse(area, event);
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// Mouse events over the cells and the corner are the grid's own; over the
// headers they go on to the header as well, so columns and rows stay resizable.
bool FlexGrid::handleMouse(Area area, QEvent* event)
{
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    const Hit hit = hitTest(area, pos);
    // Set on every mouse event in any area, so the position under the mouse stays current even
    // without a press.
    m_mouseRow = hit.row;
    m_mouseCol = hit.col;
    // Only cells and corner swallow their events; header events also reach the header, so its
    // borders stay draggable.
    const bool own = area == Area::Cells || area == Area::Corner;

    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        // The first click of the pair has been reported; the second is no new click.
        m_pressArea = Area::None;
        return own;
    case QEvent::MouseButtonPress:
        // Buttons other than the left leave the selection alone.
        if (mouse->button() != Qt::LeftButton)
            return own;
        if (area == Area::Cells)
            m_view->setFocus(Qt::MouseFocusReason);
        m_pressArea = area;
        m_pressHit = hit;
        // Cleared here, so only a border drag made during this press cancels its click.
        m_headerResized = false;
        // A press selects on a data row, either on a data cell or anywhere on the left header; top
        // header and corner presses select nothing and start no drag.
        if (hit.row >= 1 && (area == Area::Cells || area == Area::LeftHeader) &&
            (hit.col >= 1 || area == Area::LeftHeader)) {
            pressCell(hit, mouse->modifiers() & Qt::ShiftModifier);
            m_dragging = true;
        }
        return own;
    case QEvent::MouseMove:
        if (m_dragging && (mouse->buttons() & Qt::LeftButton)) {
            // Positions over the left header are mapped into the cells' viewport, so dragTo works
            // in one coordinate system.
            const auto* source = static_cast<QWidget*>(m_view->viewport());
            if (area == Area::LeftHeader)
                source = m_leftHeader->viewport();
            const QPoint inCells = m_view->viewport()->mapFrom(this, source->mapTo(this, pos));
            dragTo(inCells);
        }
        // Emitted for every move, dragging or not.
        Q_EMIT mouseMoved();
        return own;
    case QEvent::MouseButtonRelease: {
        // A release with no recorded press, such as one after a double-click, is not a click.
        if (mouse->button() != Qt::LeftButton || m_pressArea == Area::None)
            return own;
        m_dragging = false;
        // A resize counts only when the press began outside the cells, so a resize signal during a
        // cell drag does not cancel the click.
        const bool resized = m_headerResized && m_pressArea != Area::Cells;
        const bool sameCell = hit.row == m_pressHit.row && hit.col == m_pressHit.col;
        m_pressArea = Area::None;
        if (resized)
            return own; // dragging a header border is no click
        // The tick toggles only when the release lands on the pressed cell, in a data cell of a
        // Boolean column.
        if (m_tickToggleOnClick && sameCell && hit.row >= 1 && hit.col >= 1 && colBoolean(hit.col))
            setCellChecked(hit.row, hit.col, !cellChecked(hit.row, hit.col));
        // Emitted even when press and release fell on different cells.
        Q_EMIT clicked();
        return own;
    }
    default:
        return own;
    }
}

void FlexGrid::pressCell(Hit hit, bool extend)
{
    // A left-header press has no column, so column 1 is used when there is one, else −1.
    const int col = hit.col >= 1 ? hit.col : (cols() > 1 ? 1 : -1);
    // Shift extends only from an existing current row; otherwise the press starts a new selection.
    extend = extend && m_row >= 1;
    // By row, the range always spans columns 1 to cols() − 1 whatever column was hit; for example
    // with 5 columns m_col is 1 and m_colSel is 4.
    if (m_selectionMode == SelectionMode::ByRow) {
        if (!extend)
            m_row = hit.row;
        m_rowSel = hit.row;
        m_col = cols() > 1 ? 1 : -1;
        m_colSel = cols() > 1 ? cols() - 1 : -1;
    } else {
        if (!extend) {
            m_row = hit.row;
            m_col = col;
        }
        m_rowSel = hit.row;
        m_colSel = col;
    }
    refresh();
}

void FlexGrid::dragTo(QPoint viewportPos)
{
    const QWidget* viewport = m_view->viewport();
    // Clamping to the viewport makes a drag above or to the left map to the first visible row or
    // column.
    const int y = std::clamp(viewportPos.y(), 0, std::max(viewport->height() - 1, 0));
    const int x = std::clamp(viewportPos.x(), 0, std::max(viewport->width() - 1, 0));
    // A point below the last row has no row, so the last row is used.
    int modelRow = m_view->rowAt(y);
    if (modelRow < 0)
        modelRow = m_model->rowCount() - 1; // below the last row
    int modelColumn = m_view->columnAt(x);
    if (modelColumn < 0)
        modelColumn = m_model->columnCount() - 1;
    // With no rows, or no current row to extend from, the drag changes nothing.
    if (modelRow < 0 || m_row < 1)
        return;
    m_rowSel = modelRow + 1;
    // By row, the column range set by pressCell stays as it is.
    if (m_selectionMode == SelectionMode::Free && modelColumn >= 0)
        m_colSel = modelColumn + 1;
    refresh();
}

bool FlexGrid::handleKey(QEvent* event)
{
    const auto* key = static_cast<QKeyEvent*>(event);
    // Without a data row or a data column, the key goes on to the view.
    if (rows() < 2 || cols() < 2)
        return false;
    const bool extend = key->modifiers() & Qt::ShiftModifier;
    int row = extend ? m_rowSel : m_row;
    int col = extend ? m_colSel : m_col;
    // With no current cell, moves start from (1, 1); a first Down then goes to row 2.
    if (row < 1 || col < 1) {
        row = 1;
        col = 1;
    }
    // One page is the number of first-row heights that fit in the viewport, at least 1; for
    // example 300 px at 20 px per row gives 15.
    const int page = std::max(m_view->viewport()->height() / std::max(m_view->rowHeight(0), 1), 1);
    switch (key->key()) {
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_PageUp:
        row -= page;
        break;
    case Qt::Key_PageDown:
        row += page;
        break;
    case Qt::Key_Home:
        row = 1;
        break;
    case Qt::Key_End:
        row = rows() - 1;
        break;
    case Qt::Key_Left:
        --col;
        break;
    case Qt::Key_Right:
        ++col;
        break;
    default:
        return false;
    }
    // Moves are clamped to the data area; for example Up on row 1 stays on row 1.
    moveCurrent(std::clamp(row, 1, rows() - 1), std::clamp(col, 1, cols() - 1), extend);
    return true;
}

void FlexGrid::moveCurrent(int row, int col, bool extend)
{
    if (m_selectionMode == SelectionMode::ByRow) {
        // By row, pressCell keeps the range the full width.
        pressCell({row, col}, extend);
    } else if (extend && m_row >= 1) {
        m_rowSel = row;
        m_colSel = col;
    } else {
        m_row = m_rowSel = row;
        m_col = m_colSel = col;
    }
    // The view scrolls so the cell moved to is visible.
    m_view->scrollTo(m_model->index(row - 1, col - 1));
    refresh();
}

bool FlexGrid::isSelected(int modelRow, int modelColumn) const
{
    // The delegate passes model coordinates; one is added to reach grid coordinates.
    const int row = modelRow + 1;
    const int col = modelColumn + 1;
    if (m_row < 1 || m_rowSel < 1)
        return false;
    // A row is inside when it lies between the current row and the far row, inclusive, in either
    // order.
    if (row < std::min(m_row, m_rowSel) || row > std::max(m_row, m_rowSel))
        return false;
    if (m_selectionMode == SelectionMode::ByRow)
        return true;
    if (m_col < 1 || m_colSel < 1)
        return false;
    return col >= std::min(m_col, m_colSel) && col <= std::max(m_col, m_colSel);
}

void FlexGrid::clampSelection()
{
    const int lastRow = rows() - 1;
    const int lastCol = cols() - 1;
    // Values past the end are pulled back to the last data row or column, and −1 stays −1; with no
    // data rows or columns both become −1. For example with 4 rows, m_rowSel 7 becomes 3.
    for (int* r : {&m_row, &m_rowSel})
        *r = lastRow < 1 ? -1 : std::min(*r, lastRow);
    for (int* c : {&m_col, &m_colSel})
        *c = lastCol < 1 ? -1 : std::min(*c, lastCol);
    refresh();
}

void FlexGrid::applyColumnLayout()
{
    m_applyingLayout = true;
    // Grid column c is top header section c − 1; only columns with a width are resized, so the
    // others keep the header's own size.
    for (int c = 1; c < cols(); ++c) {
        const bool hasWidth = m_colWidths[std::size_t(c)] >= 0 || m_defaultColWidth >= 0;
        if (hasWidth)
            m_topHeader->resizeSection(c - 1, twips::toPixels(colWidth(c)));
        m_view->setColumnHidden(c - 1, m_colHidden[std::size_t(c)]);
    }
    // Column 0's width becomes the left header's extent, and hiding column 0 hides the whole left
    // header.
    if (m_colWidths[0] >= 0 || m_defaultColWidth >= 0)
        m_leftHeader->setExtent(twips::toPixels(colWidth(0)));
    m_leftHeader->setVisible(!m_colHidden[0]);
    m_applyingLayout = false;
}

void FlexGrid::applyRowHeights()
{
    m_applyingLayout = true;
    // The header row height and default row height are set again, as a reset leaves the headers
    // with their own.
    if (m_headerRowHeight >= 0)
        m_topHeader->setExtent(twips::toPixels(m_headerRowHeight));
    if (m_defaultRowHeight >= 0)
        m_leftHeader->setDefaultSectionSize(twips::toPixels(m_defaultRowHeight));
    // Sizes given while drawing was off wait for the view to know the rows.
    if (redraw()) {
        // Pending heights reach only the rows the header has; the clear then drops the rest.
        for (auto it = m_pendingRowHeights.cbegin(); it != m_pendingRowHeights.cend(); ++it)
            if (it.key() - 1 < m_leftHeader->count())
                m_leftHeader->resizeSection(it.key() - 1, twips::toPixels(it.value()));
        m_pendingRowHeights.clear();
    }
    m_applyingLayout = false;
}

void FlexGrid::refresh()
{
    // While drawing is off nothing repaints; setRedraw(true) repaints once drawing is back on.
    if (redraw())
        m_view->viewport()->update();
}
