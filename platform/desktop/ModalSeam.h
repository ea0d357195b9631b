#pragma once

#include <functional>

class QDialog;

// Every modal window is shown through here. The program runs the dialog's own
// modal loop; a test installs a hook that gets each dialog once it is shown,
// inside that loop, fills it and presses its buttons while the caller waits.
class ModalSeam {
public:
    using Hook = std::function<void(QDialog&)>;

    // Shows the dialog modally and returns its result (QDialog::Accepted or
    // Rejected, or what done() was given).
    static int showModal(QDialog& dialog);

    // Installs a hook for its lifetime and puts the previous one back after.
    class ScopedHook {
    public:
        explicit ScopedHook(Hook hook);
        ~ScopedHook();
        ScopedHook(const ScopedHook&) = delete;
        ScopedHook& operator=(const ScopedHook&) = delete;

        // How many dialogs the hook was given.
        int count() const { return m_count; }

    private:
        Hook m_previous;
        int m_count = 0;
    };

private:
    static Hook& hook();
};

// Shorthand for ModalSeam::showModal.
inline int showModal(QDialog& dialog)
{
    return ModalSeam::showModal(dialog);
}
