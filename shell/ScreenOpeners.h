#pragma once

#include <array>
#include <functional>

class Form_UT0;

// Which screen each menu button and ＤＢ指定 open. The program hands the menu
// its own screens; a test hands it what it wants to see opened.
class ScreenOpeners {
public:
    // Opens one screen modally; the menu shows the hourglass until it returns.
    using Opener = std::function<void(Form_UT0& menu)>;

    static constexpr int ButtonCount = 6;

    // Button index 0, 1, 2, 3 or 5; the exit button and other numbers are ignored.
    ScreenOpeners& setButton(int index, Opener opener);
    ScreenOpeners& setFileSel(Opener opener);

    // Empty when nothing is connected.
    Opener button(int index) const;
    Opener fileSel() const { return m_fileSel; }

private:
    std::array<Opener, ButtonCount> m_buttons;
    Opener m_fileSel;
};
