/*
 * Drives a QProgressBar that is shown on the first setPercent and hidden by finish; with a null
 * bar both do nothing.
 */
#include "platform/desktop/ProgressBarProgress.h"

#include <QProgressBar>

ProgressBarProgress::ProgressBarProgress(QProgressBar* bar) : m_bar(bar) {}

void ProgressBarProgress::setPercent(int percent)
{
    if (!m_bar)
        return;
    if (!m_bar->isVisible())
        m_bar->setVisible(true);
    if (m_bar->value() != percent)
        m_bar->setValue(percent);
}

void ProgressBarProgress::finish()
{
    if (m_bar)
        m_bar->setVisible(false);
}
