#pragma once

#include <QString>
#include <array>

// Fills FieldNames with the names of the food table's first 50 fields, in table
// order; the food list shows field i in column i + 1.
void InitFieldNames(std::array<QString, 50>& FieldNames);
