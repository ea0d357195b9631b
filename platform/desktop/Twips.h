#pragma once

// The one place where the system's sizes in twips become pixels: 1440 twips
// per inch at the screen's logical DPI. Header-only, so the control library
// uses the same rule without linking the program.

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <cmath>

namespace twips {

inline double logicalDpi()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInch();
    return 96.0;
}

inline int toPixels(int twips)
{
    return int(std::lround(twips * logicalDpi() / 1440.0));
}

inline int fromPixels(int pixels)
{
    return int(std::lround(pixels * 1440.0 / logicalDpi()));
}

inline QSize size(int width, int height)
{
    return {toPixels(width), toPixels(height)};
}

inline QRect rect(int left, int top, int width, int height)
{
    return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)};
}

} // namespace twips
