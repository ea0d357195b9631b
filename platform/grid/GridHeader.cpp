/*
 * Sizes a grid header by a thickness the grid sets, not by its texts, and paints each section as
 * the style's plain header background with its text centred and word-wrapped on top. setExtent
 * fixes the height or width, and sizeHint then reports the sections' total length against that
 * thickness.
 */
#include "platform/grid/GridHeader.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

GridHeader::GridHeader(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent), m_extent(orientation == Qt::Horizontal ? 24 : 16)
{
    // Lets a section shrink to one pixel, so that narrow widths the grid sets are not raised to a
    // larger minimum.
    setMinimumSectionSize(1);
}

void GridHeader::setExtent(int pixels)
{
    // A negative thickness is stored as 0.
    m_extent = std::max(pixels, 0);
    if (orientation() == Qt::Horizontal)
        setFixedHeight(m_extent);
    else
        setFixedWidth(m_extent);
    updateGeometry();
}

QSize GridHeader::sizeHint() const
{
    // QHeaderView's own hint walks the sections' texts; the grid knows its size.
    return orientation() == Qt::Horizontal ? QSize(length(), m_extent) : QSize(m_extent, length());
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    const QString text =
        model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    if (!text.isEmpty()) {
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(rect.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap, text);
    }
    painter->restore();
}
