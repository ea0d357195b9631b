#pragma once

#include <QStyledItemDelegate>
#include <functional>

// Paints the grid's cells with the grid's own selection: the view's selection
// model is not used, because the grid keeps current row, column and the other
// end of the range itself. A cell with its own colour keeps it when selected,
// so that the marker colours stay readable in a selected range. Cell texts
// stay on one line: a text a little too wide is drawn a little smaller, one
// still wider is cut with "…".
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using SelectedFn = std::function<bool(int modelRow, int modelColumn)>;

    GridDelegate(SelectedFn selected, QObject* parent = nullptr);

    // How far a text may shrink to fit its cell.
    static constexpr qreal LeastScale = 0.8;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    static void fitText(QStyleOptionViewItem* option);

    SelectedFn m_selected;
};
