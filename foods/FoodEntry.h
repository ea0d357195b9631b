#pragma once

#include <QString>

#include <array>

// The texts of the entry form's boxes, by the index of Text1: 0 food number,
// 1 food group (the drop-down list), 2 name, 3 sub-division, 4 refuse rate,
// 5 energy, 6..41 the nutrients in table order, 42..45 the remarks.
struct FoodEntry {
    static constexpr int Number = 0;
    static constexpr int Group = 1;
    static constexpr int Name = 2;
    static constexpr int Subdivision = 3;
    static constexpr int Refuse = 4;
    static constexpr int Energy = 5;
    static constexpr int FirstNutrient = 6;
    static constexpr int LastNutrient = 41;
    static constexpr int FirstRemark = 42;
    static constexpr int LastRemark = 45;
    static constexpr int Count = 46;

    std::array<QString, Count> texts;

    QString& operator[](int k) { return texts[size_t(k)]; }
    const QString& operator[](int k) const { return texts[size_t(k)]; }

    // The food-table field an entry box writes, or empty for the food group box
    // (its field is 食品群 too, but it has no Text1 box).
    static QString fieldOf(int k);
    // The food-list column a box is loaded from: k + 3 for 4..45 but 5 → 7,
    // 4 → 6 (エネルギーＪ in column 8 has no box).
    static int gridColumnOf(int k);
    // Boxes whose value may not exceed 100: refuse rate and every field in g.
    static bool isBoundedBy100(int k);
};
