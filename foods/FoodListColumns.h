#pragma once

// The columns of the food list, in the order of its query: column c shows
// field c - 1 of 成分表. Column 0 is the grid's fixed column.
namespace foodlist {

constexpr int Fields = 50; // 成分表ID ... 配布元
constexpr int Columns = Fields + 1;

constexpr int Id = 1;
constexpr int Number = 2; // carries the row's colour
constexpr int Group = 3;
constexpr int Name = 4;
constexpr int Subdivision = 5;
constexpr int Refuse = 6;
constexpr int Energy = 7;
constexpr int EnergyKj = 8;
constexpr int FirstNutrient = 9;
constexpr int LastNutrient = 44;
constexpr int FirstRemark = 45; // 備考, 補足, 別名, 分量目安
constexpr int LastRemark = 48;
constexpr int Search = 49;
constexpr int Source = 50;

} // namespace foodlist
