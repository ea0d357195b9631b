#include "platform/grid/GridDelegate.h"

#include "platform/grid/GridModel.h"

#include <QApplication>
#include <QFontMetrics>

GridDelegate::GridDelegate(SelectedFn selected, QObject* parent)
    : QStyledItemDelegate(parent), m_selected(std::move(selected))
{
}

void GridDelegate::fitText(QStyleOptionViewItem* option)
{
    // A food number a little wider than its column ("00053-A" in 800 twips)
    // is better a little smaller than cut.
    if (!option->rect.isValid() || option->text.isEmpty() || option->font.pointSizeF() <= 0)
        return;
    const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
    const int margin =
        style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
    const int room = option->rect.width() - 2 * margin;
    QFont font = option->font;
    const qreal least = font.pointSizeF() * LeastScale;
    while (QFontMetrics(font).horizontalAdvance(option->text) > room &&
           font.pointSizeF() - 0.5 >= least)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    if (font == option->font)
        return;
    option->font = font;
    option->fontMetrics = QFontMetrics(font);
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
    // One line per cell: a cell too narrow for its text shows its start and
    // "…", never a second line cut in half by the row's height.
    option->features &= ~QStyleOptionViewItem::WrapText;
    option->textElideMode = Qt::ElideRight;
    fitText(option);
    const auto* model = qobject_cast<const GridModel*>(index.model());
    const bool ownColor = model && model->cellColor(index.row() + 1, index.column() + 1).isValid();
    if (!ownColor && m_selected(index.row(), index.column()))
        option->state |= QStyle::State_Selected;
    else
        option->state &= ~QStyle::State_Selected;
}
