#pragma once

#include "tools/sampledb/ReferenceFood.h"

#include <QString>
#include <vector>

class QIODevice;

// The published food composition table (body.csv, one food a line, no header),
// mapped onto the fields of the food table.
class FoodCompositionTable {
public:
    static constexpr int ColumnCount = 58;
    static constexpr int GroupCount = 18;

    // Reads every line; false with a message naming the line on the first fault.
    bool load(QIODevice& device, QString* error);
    const std::vector<ReferenceFood>& foods() const { return m_foods; }

    // The value of one cell: "null", an empty cell or one with no digits is no
    // value; marks around a number ("(0)", "14.0†", "''64") are dropped.
    static std::optional<double> parseValue(QStringView cell);

private:
    std::vector<ReferenceFood> m_foods;
};
