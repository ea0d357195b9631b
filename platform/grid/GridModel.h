#pragma once

#include "platform/grid/GridStore.h"

#include <QAbstractTableModel>
#include <QColor>
#include <vector>

// The table behind a FlexGrid, addressed in the grid's numbering: row 0 is the
// header row (shown as the horizontal header), column 0 the fixed column (shown
// as the vertical header), data rows are 1 ... rows() - 1. The view sees data
// row r as model row r - 1 and column c as model column c - 1.
//
// While suspended the model tells its views nothing, however many cells change;
// resuming resets them once.
class GridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit GridModel(QObject* parent = nullptr);

    int rows() const { return m_store.rowCount() + 1; }
    int cols() const { return m_store.colCount(); }
    void setRows(int n);
    void setCols(int n);

    bool isDataCell(int row, int col) const
    {
        return row >= 1 && row < rows() && col >= 0 && col < cols();
    }

    QString text(int row, int col) const; // row 0 gives the header text
    bool setText(int row, int col, const QString& text);
    bool setInteger(int row, int col, qint64 value);
    bool setReal(int row, int col, double value);
    bool setUtf8(int row, int col, std::string_view utf8);
    bool setChecked(int row, int col, bool checked);
    bool clear(int row, int col);
    bool checked(int row, int col) const;

    QString headerText(int col) const;
    bool setHeaderText(int col, const QString& text);

    // A boolean column shows tick boxes; its cells read "True" or "False".
    void setBooleanColumn(int col, bool boolean);
    bool isBooleanColumn(int col) const;
    // No alignment (the default) is "general": numbers right, text left.
    void setColumnAlignment(int col, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int col) const;

    bool setCellColor(int row, int col, const QColor& color); // invalid: none
    QColor cellColor(int row, int col) const;                 // invalid when none
    void setCellBackground(const QColor& color);
    QColor cellBackground() const { return m_cellBackground; }

    int appendRow(); // returns the new grid row
    bool removeRow(int row);
    void sortRows(int col, GridSortOrder order);

    void setSuspended(bool suspended);
    bool isSuspended() const { return m_suspended; }

    const GridStore& store() const { return m_store; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void cellChanged(int row, int col);
    bool cellIsTrue(int row, int col) const;
    void resizeColumnSettings();

    GridStore m_store;
    std::vector<QString> m_headers;
    std::vector<bool> m_booleanColumns;
    std::vector<Qt::Alignment> m_alignments;
    QColor m_cellBackground = Qt::white;
    bool m_suspended = false;
};
