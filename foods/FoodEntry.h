#pragma once

#include <QString>
#include <array>

// What the entry form was opened for; the numbers are the form's ED_Mode.
enum class EntryMode : qint16 {
    New = 1,    // 追加: a food from scratch
    Change = 2, // 変更: the list's current food
    Copy = 3,   // コピー: a new food starting from the current row
};

// The texts of the entry form's boxes, by the index of Text1: 0 food number,
// 1 food group (the drop-down list, Combo1), 2 name, 3 sub-division, 4 refuse
// rate, 5 energy, 6..41 the nutrients in table order, 42..45 the remarks.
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
    bool operator==(const FoodEntry&) const = default;

    // The food-table field box k writes: 食品番号, 食品群 (Combo1), 食品名, 細分,
    // 廃棄率, エネルギー, the nutrients, the remarks.
    static QString fieldOf(int k);
    // The food-list column box k is loaded from: 2 .. 7 for boxes 0 and 2 .. 5
    // (group in 3), k + 3 from 6 on, since エネルギーＪ (column 8) has no box.
    static int gridColumnOf(int k);
    // Boxes holding numbers: refuse rate, energy and the nutrients.
    static bool isNumeric(int k) { return k >= Refuse && k <= LastNutrient; }
    // Boxes whose value may not exceed 100: refuse rate and every field in g.
    static bool isBoundedBy100(int k);
};
