#pragma once

#include <QString>
#include <functional>

// A new name for a dish whose name the target already has, for runs without
// anyone to ask: the name with "(2)", "(3)", ... appended, the name shortened
// so that the whole stays within the field. Empty when none is free.
class ClashRename {
public:
    static constexpr int DishNameSize = 30;

    static QString next(const QString& name, const std::function<bool(const QString&)>& taken,
                        int fieldSize = DishNameSize);
};
