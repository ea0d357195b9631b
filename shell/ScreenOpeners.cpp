/*
 * Holds one opener per screen button plus one for ＤＢ指定; setButton ignores, and button returns
 * empty for, the exit button and any index outside 0 to 5.
 */
#include "shell/ScreenOpeners.h"

namespace {

constexpr int ExitButton = 4;

bool opensAScreen(int index)
{
    return index >= 0 && index < ScreenOpeners::ButtonCount && index != ExitButton;
}

} // namespace

ScreenOpeners& ScreenOpeners::setButton(int index, Opener opener)
{
    if (opensAScreen(index))
        m_buttons[std::size_t(index)] = std::move(opener);
    return *this;
}

ScreenOpeners& ScreenOpeners::setFileSel(Opener opener)
{
    m_fileSel = std::move(opener);
    return *this;
}

ScreenOpeners::Opener ScreenOpeners::button(int index) const
{
    return opensAScreen(index) ? m_buttons[std::size_t(index)] : Opener{};
}
