/*
 * Puts one stretching plain-text label in the status bar; each setText writes the label and then
 * emits written.
 */
#include "platform/desktop/StatusLine.h"

#include <QLabel>

StatusLine::StatusLine(QWidget* parent) : QStatusBar(parent), m_label(new QLabel(this))
{
    setSizeGripEnabled(false);
    m_label->setTextFormat(Qt::PlainText);
    addWidget(m_label, 1);
}

void StatusLine::setText(const QString& text)
{
    m_label->setText(text);
    Q_EMIT written(text);
}

QString StatusLine::text() const
{
    return m_label->text();
}
