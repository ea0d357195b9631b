#include "exchange/FoodNames.h"

#include "exchange/DishList.h"

QString FoodNames::trimBlanks(const QString& text)
{
    // Only half-width blanks go, as for dish names.
    return DishList::trimBlanks(text);
}

FoodNames FoodNames::trimmed() const
{
    return {trimBlanks(group), trimBlanks(name), trimBlanks(subdivision)};
}
