#pragma once

#include "platform/desktop/Progress.h"

class QProgressBar;

// Progress shown on a progress bar that stays hidden between operations.
class ProgressBarProgress : public Progress {
public:
    explicit ProgressBarProgress(QProgressBar* bar);
    void setPercent(int percent) override;
    void finish() override;

private:
    QProgressBar* m_bar;
};
