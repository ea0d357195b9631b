/*
 * Centres a window's frame, title bar included, on its screen's free area; a window with no screen
 * stays put.
 */
#include "maintenance/CentreOnScreen.h"

#include <QScreen>
#include <QWidget>

namespace maintenance {

void centreOnScreen(QWidget* window)
{
    if (const QScreen* screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

} // namespace maintenance
