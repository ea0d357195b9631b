/*
 * Holds the entry-check cases in one place: the message texts the checks show, the four foods
 * every case starts from, and a data table of mode, list row, box edits, expected message and
 * expected focus box. Edits are written as "k=text" and put into a FoodEntry by box number through
 * apply. A test calls addColumns and then addRows in its _data function, calls addFoods on its
 * database, and applies each row's edits before running the checks. An empty message with focus -1
 * means the food passes.
 */
#pragma once

// The entry checks as one table of cases, run by tst_foodentry through the
// entry form (message and focus) and by tst_foodentrycheck without a window.

#include "common/SystemDbFixture.h"
#include "foods/FoodEntry.h"

#include <QStringList>
#include <QTest>

namespace entrycases {

// One message for every numeric box outside its own range, even where that box's bounds are not 0
// to 100 (energy at -0.5 gets it too).
inline const QString RangeMessage = QStringLiteral("0以上、100以下の数値を入れてください。");
inline const QString NotANumber = QStringLiteral("数値以外の文字が含まれています。");
// Box 4 uses this message when blank or exactly 100, but a value above 100, such as 100.5, gets
// RangeMessage.
inline const QString RefuseMessage = QStringLiteral("廃棄率は、必須です。(0以上、100未満)");
inline const QString Duplicate =
    QStringLiteral("同じ名称の食品が存在します。食品名、細分のいずれかを変更してください。");

// The foods every case starts from; rows 1 to 4 of the list.
inline void addFoods(db::Database& database)
{
    // Rows 3 and 4 are identical twins, and row 2 has apostrophes in its name, so the duplicate
    // check meets both cases.
    fixture::addFood(database, QStringLiteral("こめ"), QStringLiteral("生"), 1);
    fixture::addFood(database, QStringLiteral("O'Brien's"), QStringLiteral("ベーコン"), 1);
    fixture::addFood(database, QStringLiteral("双子"), QStringLiteral("生"), 1);
    fixture::addFood(database, QStringLiteral("双子"), QStringLiteral("生"), 1);
}

// What a new food's boxes hold before the case's edits.
inline const QStringList NewFood{"1=穀類", "2=新しい食品", "3=生"};

// "k=text" edits; k 1 is the food group.
inline void apply(FoodEntry& entry, const QStringList& edits)
{
    // Splits only at the first '=', so "6=12a" puts "12a" into box 6, "1=" puts an empty string
    // into box 1, and any later '=' stays in the text.
    for (const QString& edit : edits)
        entry[edit.section(QLatin1Char('='), 0, 0).toInt()] = edit.section(QLatin1Char('='), 1);
}

inline void addColumns()
{
    // Rows use mode 1 for a new food, 2 for a change and 3 for a copy, going by the row names.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("row"); // the list row modes 2 and 3 open on
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("message"); // empty: the food may be saved
    // Number of the box that must get focus; -1 when there is no message.
    QTest::addColumn<int>("focus");
}

inline void addRows()
{
    const QStringList none;
    QTest::newRow("all good") << 1 << 1 << none << QString() << -1;
    QTest::newRow("no group") << 1 << 1 << QStringList{"1="}
                              << QStringLiteral("食品群を指定してください。") << 1;
    QTest::newRow("blank name") << 1 << 1 << QStringList{"2=  "}
                                << QStringLiteral("食品名を入力してください。") << 2;
    QTest::newRow("blank sub-division")
        << 1 << 1 << QStringList{"3="} << QStringLiteral("細分を入力してください。") << 3;
    // With a blank name and letters in box 6, the name message wins, so the text boxes are checked
    // before the numbers.
    QTest::newRow("name before numbers") << 1 << 1 << QStringList{"2=", "6=abc"}
                                         << QStringLiteral("食品名を入力してください。") << 2;
    QTest::newRow("letters") << 1 << 1 << QStringList{"6=12a"} << NotANumber << 6;
    // Box 7 is edited first, yet box 6 is reported: the boxes are checked in box order, not in
    // edit order.
    QTest::newRow("earlier box first")
        << 1 << 1 << QStringList{"7=x", "6=200"} << RangeMessage << 6;
    // 100 is inside and 100.01 outside, so the upper bound is inclusive.
    QTest::newRow("水分 100") << 1 << 1 << QStringList{"6=100"} << QString() << -1;
    QTest::newRow("水分 100.01") << 1 << 1 << QStringList{"6=100.01"} << RangeMessage << 6;
    QTest::newRow("ナトリウム 500") << 1 << 1 << QStringList{"11=500"} << QString() << -1;
    QTest::newRow("ナトリウム -1") << 1 << 1 << QStringList{"11=-1"} << RangeMessage << 11;
    QTest::newRow("エネルギー 1000") << 1 << 1 << QStringList{"5=1000"} << QString() << -1;
    QTest::newRow("エネルギー -0.5") << 1 << 1 << QStringList{"5=-0.5"} << RangeMessage << 5;
    QTest::newRow("飽和脂肪酸 101") << 1 << 1 << QStringList{"34=101"} << RangeMessage << 34;
    // Box 37 accepts 101 while box 34 refuses it, so each box has its own upper bound.
    QTest::newRow("コレステロール 101") << 1 << 1 << QStringList{"37=101"} << QString() << -1;
    QTest::newRow("食塩相当量 100.5") << 1 << 1 << QStringList{"41=100.5"} << RangeMessage << 41;
    // Boxes that are empty or hold only blanks pass the number checks.
    QTest::newRow("blanks only") << 1 << 1 << QStringList{"20=   ", "5="} << QString() << -1;
    QTest::newRow("廃棄率 blank") << 1 << 1 << QStringList{"4= "} << RefuseMessage << 4;
    QTest::newRow("廃棄率 100") << 1 << 1 << QStringList{"4=100"} << RefuseMessage << 4;
    QTest::newRow("廃棄率 100.5") << 1 << 1 << QStringList{"4=100.5"} << RangeMessage << 4;
    QTest::newRow("廃棄率 99.9") << 1 << 1 << QStringList{"4=99.9"} << QString() << -1;
    // A duplicate puts focus on box 3, the sub-division.
    QTest::newRow("duplicate") << 1 << 1 << QStringList{"2=こめ", "3=生"} << Duplicate << 3;
    // Leading and trailing blanks are ignored when names are compared.
    QTest::newRow("duplicate, leading blank")
        << 1 << 1 << QStringList{"2= こめ", "3=生 "} << Duplicate << 3;
    QTest::newRow("duplicate with apostrophe")
        << 1 << 1 << QStringList{"2=O'Brien's", "3=ベーコン"} << Duplicate << 3;
    QTest::newRow("apostrophe, new")
        << 1 << 1 << QStringList{"2=O'Brien's", "3=生"} << QString() << -1;
    // A copy of row 1 left as it is duplicates row 1; changing box 3 is enough to clear it.
    QTest::newRow("copy with its name") << 3 << 1 << none << Duplicate << 3;
    QTest::newRow("copy renamed") << 3 << 1 << QStringList{"3=ゆで"} << QString() << -1;
    // A change of row 1 is not a duplicate of itself, but a change of row 3 matches its twin in
    // row 4.
    QTest::newRow("change of itself") << 2 << 1 << none << QString() << -1;
    QTest::newRow("change of a twin") << 2 << 3 << none << Duplicate << 3;
    // The range checks also apply when changing a food.
    QTest::newRow("change out of bounds") << 2 << 1 << QStringList{"8=101"} << RangeMessage << 8;
}

} // namespace entrycases
