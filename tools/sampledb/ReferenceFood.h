#pragma once

#include <QString>
#include <array>
#include <optional>

// One food of the published composition table, already in the food table's
// terms: names split, values per field, a missing value as no value.
struct ReferenceFood {
    static constexpr int NutrientCount = 36;

    int groupIndex = 0;  // 0-based into schema::foodGroups()
    QString foodId;      // "01001"
    QString tagnames;    // the whole published name, blanks collapsed
    QString name;        // first word
    QString subdivision; // the other words; empty for a one-word name
    std::optional<double> refuse;
    std::optional<double> energyKcal;
    std::optional<double> energyKj;
    std::array<std::optional<double>, NutrientCount> nutrients; // schema::nutrientFields() order
};
