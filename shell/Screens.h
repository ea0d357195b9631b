#pragma once

// Connects the menu window's buttons and ＤＢ指定 to their screens.
void registerScreens();
