#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractButton;
class QWidget;

// The system's look: colours, the button style and the Japanese font.
namespace look {

inline const QColor WindowBackground(192, 255, 192);
inline const QColor ButtonBackground(0, 192, 192);

// The windows' font family; it exists on no system here and is substituted.
inline const QString MsPGothic = QStringLiteral("ＭＳ Ｐゴシック");

// Maps the Windows Japanese font names to the IPA fonts. Call once at start-up,
// before the first window is made.
void installFontSubstitutes();

// Font substitutes, and the window font as the application's font.
void applyToApplication();

// The window font at the given size.
QFont font(int pointSize, bool bold = false);

// Fills the widget's background with the window colour.
void setWindowBackground(QWidget* widget);

// A push button in graphical style: a flat face of the button colour in a
// raised edge, sunk while pressed.
void setGraphicalStyle(QAbstractButton* button, const QColor& colour = ButtonBackground);

// A status bar in the system's colour, the same on every window, whatever
// colour the window around it has.
void setStatusBarLook(QWidget* statusBar);
// That colour: the platform's own window colour, as the menu shows it.
QColor statusBarColour();

// Puts a window in the middle of its screen's free area.
void centreOnScreen(QWidget* window);

} // namespace look
