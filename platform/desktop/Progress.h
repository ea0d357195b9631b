#pragma once

// Where a long operation reports how far it is. The menu window's progress bar
// is one; an operation run from the command line or a test may have none.
class Progress {
public:
    virtual ~Progress() = default;
    // Shows the progress at percent (0 to 100).
    virtual void setPercent(int percent) = 0;
    // The operation is over: the progress is hidden again.
    virtual void finish() = 0;
};
