#include "platform/grid/GridDelegate.h"

#include "platform/grid/GridModel.h"

GridDelegate::GridDelegate(SelectedFn selected, QObject* parent)
    : QStyledItemDelegate(parent), m_selected(std::move(selected))
{
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
    const auto* model = qobject_cast<const GridModel*>(index.model());
    const bool ownColor = model && model->cellColor(index.row() + 1, index.column() + 1).isValid();
    if (!ownColor && m_selected(index.row(), index.column()))
        option->state |= QStyle::State_Selected;
    else
        option->state &= ~QStyle::State_Selected;
}
