#pragma once

#include "shell/ScreenOpeners.h"

// The program's own screens behind the menu window's buttons and ＤＢ指定.
ScreenOpeners programScreens();
