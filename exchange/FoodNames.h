#pragma once

#include <QString>

// 食品群, 食品名 and 細分 of a food on its way to the other database: the
// names a copy writes and tests for a clash, and that the rename dialog edits.
struct FoodNames {
    QString group;
    QString name;
    QString subdivision;

    // Blanks (U+0020) removed at both ends and nothing else: a full-width space
    // is part of a name, as it was for the original program's Trim.
    static QString trimBlanks(const QString& text);
    FoodNames trimmed() const;

    bool operator==(const FoodNames&) const = default;
};
