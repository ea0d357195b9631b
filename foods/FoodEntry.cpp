/*
 * Maps the entry form's box indexes to what they stand for. fieldOf gives the food-table field
 * that a box writes, and gridColumnOf gives the food-list column that fills it. isBoundedBy100
 * marks the boxes whose value is capped at 100.
 */
#include "foods/FoodEntry.h"

#include "foods/FoodListColumns.h"
#include "schema/Schema.h"

QString FoodEntry::fieldOf(int k)
{
    switch (k) {
    case Number:
        return QStringLiteral("食品番号");
    case Group:
        return QStringLiteral("食品群");
    case Name:
        return QStringLiteral("食品名");
    case Subdivision:
        return QStringLiteral("細分");
    case Refuse:
        return QStringLiteral("廃棄率");
    case Energy:
        return QStringLiteral("エネルギー");
    default:
        break;
    }
    // Nutrient boxes take their field names from the schema list in the same order. For example,
    // box 6 gives the first name in that list.
    if (k >= FirstNutrient && k <= LastNutrient)
        return schema::nutrientFields().at(k - FirstNutrient);
    static const QString remarks[] = {QStringLiteral("備考"), QStringLiteral("補足"),
                                      QStringLiteral("別名"), QStringLiteral("分量目安")};
    // Example: box 43 gives 補足. Any index outside 0..45 gives an empty text.
    if (k >= FirstRemark && k <= LastRemark)
        return remarks[k - FirstRemark];
    return {};
}

int FoodEntry::gridColumnOf(int k)
{
    switch (k) {
    case Number:
        return foodlist::Number;
    case Group:
        return foodlist::Group;
    case Name:
        return foodlist::Name;
    case Subdivision:
        return foodlist::Subdivision;
    case Refuse:
        return foodlist::Refuse;
    case Energy:
        return foodlist::Energy;
    default:
        // Nutrient and remark boxes are shifted by 3. For example, box 6 maps to column 9 and box
        // 42 to column 45, the first remark. The shift is applied to any index, so an index out of
        // range gives a column out of range.
        return k - FirstNutrient + foodlist::FirstNutrient;
    }
}

bool FoodEntry::isBoundedBy100(int k)
{
    // 水分 .. 灰分, the three fatty acids, the fibres and salt: all in g.
    return k == Refuse || (k >= 6 && k <= 10) || (k >= 34 && k <= 36) || (k >= 38 && k <= 41);
}
