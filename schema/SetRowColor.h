#pragma once

class FlexGrid;

// Colours one row's marker cell by its distribution source: the cell becomes
// the grid's current cell and the whole selection, then gets the code's colour
// (1 green, 2 cyan, 3 yellow, anything else red). The current cell stays there.
void SetRowColor(FlexGrid& grid, int row, int col, int code);
