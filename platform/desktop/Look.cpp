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
    QFont::insertSubstitution(QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"));
}

void applyToApplication()
{
    installFontSubstitutes();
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
}

void centreOnScreen(QWidget* window)
{
    if (const QScreen* screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

} // namespace look
