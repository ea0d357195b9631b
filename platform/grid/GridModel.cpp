/*
 * Holds the grid's cells in a GridStore and presents them to a Qt table view with the fixed row
 * and column taken out: grid cell (r, c) is model index (r - 1, c - 1). The store numbers data
 * rows from 0 but keeps columns as the grid numbers them, with column 0 feeding the vertical
 * header. Header-row texts live here in m_headers. Per-column settings are resized with the column
 * count. While suspended, changes reach the store without model signals, and resuming resets the
 * whole model once.
 */
#include "platform/grid/GridModel.h"

#include <algorithm>

namespace {

// How a boolean column takes a text: the forms the original platform wrote for true.
bool textIsTrue(const QString& text)
{
    // Blanks around the text are ignored and "TRUE" counts like "True"; any other text, the empty
    // one included, is false.
    const QString t = text.trimmed();
    return t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("-1") ||
           t == QLatin1String("1");
}

} // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent)
{
    m_store.setColCount(1);
    resizeColumnSettings();
}

bool GridModel::cellIsTrue(int row, int col) const
{
    // A cell stored as text is judged by textIsTrue, so text written before its column became
    // boolean still reads as ticked or not; any other type goes to the store's own boolean
    // reading.
    if (m_store.type(row - 1, col) == GridStore::CellType::Text)
        return textIsTrue(m_store.text(row - 1, col));
    return m_store.boolean(row - 1, col);
}

// Called after each change of the column count; new columns start with no header text, not
// boolean, and with the general alignment.
void GridModel::resizeColumnSettings()
{
    const std::size_t n = std::size_t(cols());
    m_headers.resize(n);
    m_booleanColumns.resize(n, false);
    m_alignments.resize(n, Qt::Alignment());
}

void GridModel::setRows(int n)
{
    // The store holds data rows only: n = 5 gives 4 data rows, and n of 0 or 1 gives none, since
    // the fixed row always stays.
    const int dataRows = std::max(n, 1) - 1;
    const int old = m_store.rowCount();
    if (dataRows == old)
        return;
    // Resized quietly; the view learns of it at the reset when suspension ends.
    if (m_suspended) {
        m_store.setRowCount(dataRows);
        return;
    }
    if (dataRows > old) {
        // Growing from 3 to 6 data rows inserts model rows 3 to 5.
        beginInsertRows({}, old, dataRows - 1);
        m_store.setRowCount(dataRows);
        endInsertRows();
    } else {
        beginRemoveRows({}, dataRows, old - 1);
        m_store.setRowCount(dataRows);
        endRemoveRows();
    }
}

void GridModel::setCols(int n)
{
    n = std::max(n, 1);
    const int old = cols();
    if (n == old)
        return;
    // Model columns are grid columns 1 ...; column 0 lives in the vertical header.
    const bool notify = !m_suspended;
    // The model has cols() - 1 columns: going from 3 to 5 grid columns inserts model columns 2 to
    // 3 (std::max(3 - 1, 0) to 5 - 2), and going from 5 to 3 removes model columns 2 to 3 (3 - 1
    // to 5 - 2).
    if (notify && n > old)
        beginInsertColumns({}, std::max(old - 1, 0), n - 2);
    else if (notify)
        beginRemoveColumns({}, n - 1, old - 2);
    // Store and settings are resized between the begin and end calls, so the view sees the new
    // count only inside the notification.
    m_store.setColCount(n);
    resizeColumnSettings();
    if (notify && n > old)
        endInsertColumns();
    else if (notify)
        endRemoveColumns();
}

QString GridModel::text(int row, int col) const
{
    if (row == 0)
        return headerText(col);
    if (!isDataCell(row, col))
        return {};
    // A boolean column reads only "True" or "False", never the stored text.
    if (m_booleanColumns[std::size_t(col)])
        return cellIsTrue(row, col) ? QStringLiteral("True") : QStringLiteral("False");
    return m_store.text(row - 1, col);
}

bool GridModel::setText(int row, int col, const QString& text)
{
    if (row == 0)
        return setHeaderText(col, text);
    if (!isDataCell(row, col))
        return false;
    // In a boolean column any text becomes a tick state; elsewhere an empty text clears the cell
    // instead of storing an empty string.
    if (m_booleanColumns[std::size_t(col)])
        m_store.setBoolean(row - 1, col, textIsTrue(text));
    else if (text.isEmpty())
        m_store.clear(row - 1, col);
    else
        m_store.setText(row - 1, col, text);
    cellChanged(row, col);
    return true;
}

bool GridModel::setInteger(int row, int col, qint64 value)
{
    if (!isDataCell(row, col))
        return false;
    m_store.setInteger(row - 1, col, value);
    cellChanged(row, col);
    return true;
}

bool GridModel::setReal(int row, int col, double value)
{
    if (!isDataCell(row, col))
        return false;
    m_store.setReal(row - 1, col, value);
    cellChanged(row, col);
    return true;
}

bool GridModel::setUtf8(int row, int col, std::string_view utf8)
{
    if (!isDataCell(row, col))
        return false;
    // Goes through setText, so the text is judged as true or false like any other text written to
    // a boolean column.
    if (m_booleanColumns[std::size_t(col)])
        return setText(row, col, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    if (utf8.empty())
        m_store.clear(row - 1, col);
    else
        m_store.setText(row - 1, col, utf8);
    cellChanged(row, col);
    return true;
}

bool GridModel::setChecked(int row, int col, bool checked)
{
    if (!isDataCell(row, col))
        return false;
    m_store.setBoolean(row - 1, col, checked);
    cellChanged(row, col);
    return true;
}

bool GridModel::clear(int row, int col)
{
    if (!isDataCell(row, col))
        return false;
    m_store.clear(row - 1, col);
    cellChanged(row, col);
    return true;
}

bool GridModel::checked(int row, int col) const
{
    return isDataCell(row, col) && cellIsTrue(row, col);
}

QString GridModel::headerText(int col) const
{
    return col >= 0 && col < cols() ? m_headers[std::size_t(col)] : QString();
}

bool GridModel::setHeaderText(int col, const QString& text)
{
    if (col < 0 || col >= cols())
        return false;
    m_headers[std::size_t(col)] = text;
    if (!m_suspended && col >= 1)
        Q_EMIT headerDataChanged(Qt::Horizontal, col - 1, col - 1);
    return true;
}

void GridModel::setBooleanColumn(int col, bool boolean)
{
    if (col < 0 || col >= cols())
        return;
    m_booleanColumns[std::size_t(col)] = boolean;
    if (!m_suspended && col >= 1 && rows() > 1)
        Q_EMIT dataChanged(index(0, col - 1), index(rows() - 2, col - 1));
}

bool GridModel::isBooleanColumn(int col) const
{
    return col >= 0 && col < cols() && m_booleanColumns[std::size_t(col)];
}

void GridModel::setColumnAlignment(int col, Qt::Alignment alignment)
{
    if (col < 0 || col >= cols())
        return;
    m_alignments[std::size_t(col)] = alignment;
    if (!m_suspended && col >= 1 && rows() > 1)
        Q_EMIT dataChanged(index(0, col - 1), index(rows() - 2, col - 1));
}

Qt::Alignment GridModel::columnAlignment(int col) const
{
    return col >= 0 && col < cols() ? m_alignments[std::size_t(col)] : Qt::Alignment();
}

bool GridModel::setCellColor(int row, int col, const QColor& color)
{
    if (!isDataCell(row, col))
        return false;
    // The validity flag tells the store whether the cell has a colour at all, which is how an
    // invalid colour takes a cell's own background away.
    m_store.setBackColor(row - 1, col, color.rgb(), color.isValid());
    cellChanged(row, col);
    return true;
}

QColor GridModel::cellColor(int row, int col) const
{
    if (!isDataCell(row, col) || !m_store.hasBackColor(row - 1, col))
        return {};
    return QColor::fromRgb(m_store.backColor(row - 1, col));
}

void GridModel::setCellBackground(const QColor& color)
{
    m_cellBackground = color;
    // Every data cell's background may change, so the whole model range is reported: rows 0 to
    // rows() - 2, columns 0 to cols() - 2.
    if (!m_suspended && rows() > 1 && cols() > 1)
        Q_EMIT dataChanged(index(0, 0), index(rows() - 2, cols() - 2));
}

int GridModel::appendRow()
{
    // The new row's grid number is the old data-row count + 1: with 3 data rows it becomes model
    // row 3, grid row 4.
    const int row = m_store.rowCount();
    if (!m_suspended)
        beginInsertRows({}, row, row);
    m_store.appendRow();
    if (!m_suspended)
        endInsertRows();
    return row + 1;
}

bool GridModel::removeRow(int row)
{
    // Only data rows can go; row 0 and out-of-range rows give false.
    if (row < 1 || row >= rows())
        return false;
    if (!m_suspended)
        beginRemoveRows({}, row - 1, row - 1);
    m_store.removeRow(row - 1);
    if (!m_suspended)
        endRemoveRows();
    return true;
}

void GridModel::sortRows(int col, GridSortOrder order)
{
    // Rows change places but not number, so the view gets a layout change rather than a reset.
    if (!m_suspended)
        Q_EMIT layoutAboutToBeChanged();
    m_store.sortRows(col, order);
    if (!m_suspended)
        Q_EMIT layoutChanged();
}

void GridModel::setSuspended(bool suspended)
{
    // A repeated call does nothing; only switching suspension off resets the model, making the
    // view re-read counts and cells at once, since no signals went out while suspended.
    if (suspended == m_suspended)
        return;
    m_suspended = suspended;
    if (!suspended) {
        beginResetModel();
        endResetModel();
    }
}

void GridModel::cellChanged(int row, int col)
{
    if (m_suspended)
        return;
    // Column 0 is the vertical header, so a change there is reported as a header change of model
    // row row - 1.
    if (col == 0) {
        Q_EMIT headerDataChanged(Qt::Vertical, row - 1, row - 1);
    } else {
        const QModelIndex i = index(row - 1, col - 1);
        Q_EMIT dataChanged(i, i);
    }
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_store.rowCount();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : std::max(cols() - 1, 0);
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row() + 1;
    const int col = index.column() + 1;
    // A view may ask with its old size while the model is suspended.
    if (!index.isValid() || !isDataCell(row, col))
        return {};
    const bool boolean = m_booleanColumns[std::size_t(col)];
    switch (role) {
    case Qt::DisplayRole:
        // A boolean cell shows only its tick box, no text.
        return boolean ? QVariant() : QVariant(m_store.text(row - 1, col));
    case Qt::CheckStateRole:
        if (!boolean)
            return {};
        return cellIsTrue(row, col) ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole: {
        const QColor own = cellColor(row, col);
        // A cell's own colour wins over the common cell background.
        return own.isValid() ? own : m_cellBackground;
    }
    case Qt::TextAlignmentRole: {
        const Qt::Alignment a = m_alignments[std::size_t(col)];
        // An alignment set for the column is used as is; otherwise numbers go right and text left,
        // both centred vertically.
        if (a)
            return int(a);
        const Qt::Alignment side = m_store.isNumeric(row - 1, col) ? Qt::AlignRight : Qt::AlignLeft;
        return int(side | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Horizontal section 0 is grid column 1, so its text is that column's header.
    if (orientation == Qt::Horizontal)
        return headerText(section + 1);
    // Vertical sections are data rows, labelled with their column-0 text.
    if (section < 0 || section >= m_store.rowCount() || cols() < 1)
        return {};
    return m_store.text(section, 0);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    // Not selectable and not editable: the grid keeps its own selection.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
