#pragma once

#include <QStyledItemDelegate>
#include <functional>

// Paints the grid's cells with the grid's own selection: the view's selection
// model is not used, because the grid keeps current row, column and the other
// end of the range itself. A cell with its own colour keeps it when selected,
// so that the marker colours stay readable in a selected range.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using SelectedFn = std::function<bool(int modelRow, int modelColumn)>;

    GridDelegate(SelectedFn selected, QObject* parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    SelectedFn m_selected;
};
