#include "platform/desktop/ModalSeam.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QtGlobal>

ModalSeam::Hook& ModalSeam::hook()
{
    static Hook installed;
    return installed;
}

int ModalSeam::showModal(QDialog& dialog)
{
    if (const Hook driver = hook()) {
        QPointer<QDialog> shown(&dialog);
        // Runs inside the dialog's own modal loop, once it is on screen.
        QTimer::singleShot(0, &dialog, [driver, shown] {
            if (!shown || !shown->isVisible())
                return;
            driver(*shown);
            // A hook that forgot to close its dialog must not hang the test.
            if (shown && shown->isVisible()) {
                qWarning("ModalSeam: the test left %s open; rejecting it",
                         qPrintable(shown->objectName()));
                shown->reject();
            }
        });
    }
    return dialog.exec();
}

ModalSeam::ScopedHook::ScopedHook(Hook hook) : m_previous(std::move(ModalSeam::hook()))
{
    ModalSeam::hook() = [this, hook = std::move(hook)](QDialog& dialog) {
        ++m_count;
        hook(dialog);
    };
}

ModalSeam::ScopedHook::~ScopedHook()
{
    ModalSeam::hook() = std::move(m_previous);
}
