/*
 * Applies the program's fixed look through Qt: font family substitutes and the application font,
 * palette colours for window backgrounds, buttons and status bars, and centring of windows.
 * applyToApplication calls installFontSubstitutes before setting the font, so the substitutes
 * exist when the font is first resolved.
 */
#include "platform/desktop/Look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace look {

void installFontSubstitutes()
{
    // fontconfig knows no alias for these, and without one Latin text would fall
    // back to a font without Japanese glyphs.
    QFont::insertSubstitution(MsPGothic, QStringLiteral("IPAPGothic"));
    // Both the full-width and the ASCII spelling of each family are mapped, so a font given in
    // either form resolves.
    QFont::insertSubstitution(QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"));
}

void applyToApplication()
{
    installFontSubstitutes();
    // Nine points becomes the default for every widget that sets no font of its own.
    QApplication::setFont(font(9));
}

QFont font(int pointSize, bool bold)
{
    QFont result(MsPGothic, pointSize);
    result.setBold(bold);
    return result;
}

void setWindowBackground(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, WindowBackground);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setGraphicalStyle(QAbstractButton* button, const QColor& colour)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colour);
    button->setPalette(palette);
    button->setAutoFillBackground(true);
    // The styles draw a palette's button colour as a gradient; the system's
    // buttons are one flat colour.
    const QString name = colour.name();
    // %1 is the colour's "#rrggbb" name; for ButtonBackground (0, 192, 192) that is "#00c0c0". The
    // outset border uses the same colour, so the raised and sunk edges are shades of the face.
    button->setStyleSheet(
        QStringLiteral("QAbstractButton { background-color: %1; border: 2px outset %1; "
                       "padding: 1px; }"
                       "QAbstractButton:pressed { border-style: inset; }"
                       "QAbstractButton:focus { outline: 1px dotted black; }")
            .arg(name));
}

QColor statusBarColour()
{
    // Read from the application's palette in the Active group, not from any widget, so a window's
    // own background colour never reaches the status bar.
    return QApplication::palette().color(QPalette::Active, QPalette::Window);
}

void setStatusBarLook(QWidget* statusBar)
{
    QPalette palette = statusBar->palette();
    palette.setColor(QPalette::Window, statusBarColour());
    statusBar->setPalette(palette);
    statusBar->setAutoFillBackground(true);
}

void centreOnScreen(QWidget* window)
{
    // Without a screen the window is left where it is.
    if (const QScreen* screen = window->screen()) {
        QRect frame = window->frameGeometry();
        // The frame geometry includes the title bar and borders, so the whole window is centred,
        // not just its client area.
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

} // namespace look
