#pragma once

#include <QHeaderView>

// A header of the grid whose thickness the grid sets (the header row's height,
// column 0's width) instead of the text's size hint, and whose texts wrap.
class GridHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit GridHeader(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setExtent(int pixels); // height of a horizontal header, width of a vertical one
    int extent() const { return m_extent; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int m_extent;
};
