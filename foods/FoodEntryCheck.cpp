/*
 * Runs the entry form's checks before a save and reports the first one that fails. checkTexts
 * looks only at the text. It checks that group, name and sub-division are filled in, then checks
 * each numeric box for a number and its range, and finally requires a refuse rate below 100. check
 * runs those checks first and only then asks the database whether the name and sub-division are
 * already taken. A database failure is not caught here.
 */
#include "foods/FoodEntryCheck.h"

#include "foods/FoodStore.h"
#include "schema/FieldRoutines.h"

namespace FoodEntryCheck {

std::optional<EntryProblem> checkTexts(const FoodEntry& entry)
{
    // The checks use trimmed text, so a box holding only spaces counts as empty.
    if (entry[FoodEntry::Group].trimmed().isEmpty())
        return EntryProblem{FoodEntry::Group, QStringLiteral("食品群を指定してください。")};
    if (entry[FoodEntry::Name].trimmed().isEmpty())
        return EntryProblem{FoodEntry::Name, QStringLiteral("食品名を入力してください。")};
    if (entry[FoodEntry::Subdivision].trimmed().isEmpty())
        return EntryProblem{FoodEntry::Subdivision, QStringLiteral("細分を入力してください。")};

    const QString outOfRange = QStringLiteral("0以上、100以下の数値を入れてください。");
    for (int k = FoodEntry::Refuse; k <= FoodEntry::LastNutrient; ++k) {
        const QString& t = entry[k];
        // A numeric box left blank passes here. Refuse rate is the only one that is still
        // required, and that is checked after the loop.
        if (t.trimmed().isEmpty())
            continue;
        if (FormatNumberText(t, 2).isNotANumber())
            return EntryProblem{k, notANumberText()};
        // A negative value fails in every numeric box. A value over 100 fails only in the bounded
        // boxes, so an energy of 350 passes.
        const double value = parseNumberText(t).value_or(0.0);
        if ((FoodEntry::isBoundedBy100(k) && value > 100) || value < 0)
            return EntryProblem{k, outOfRange};
    }

    // 100 passes the bound above but is no refuse rate.
    const QString& refuse = entry[FoodEntry::Refuse];
    // Example: a refuse rate of "100" passes the loop, since 100 is not above 100, but is caught
    // here.
    if (refuse.trimmed().isEmpty() || parseNumberText(refuse).value_or(0.0) >= 100)
        return EntryProblem{FoodEntry::Refuse,
                            QStringLiteral("廃棄率は、必須です。(0以上、100未満)")};
    return std::nullopt;
}

std::optional<EntryProblem> check(db::Database& database, const FoodEntry& entry, EntryMode mode,
                                  qint32 editId)
{
    if (std::optional<EntryProblem> problem = checkTexts(entry))
        return problem;
    // Only a change leaves its own food out of the name search. A new food or a copy counts every
    // existing food, so a copy must get a different name or sub-division.
    const std::optional<qint32> except =
        mode == EntryMode::Change ? std::optional<qint32>(editId) : std::nullopt;
    if (FoodStore::nameTaken(database, entry[FoodEntry::Name], entry[FoodEntry::Subdivision],
                             except))
        return EntryProblem{FoodEntry::Subdivision,
                            QStringLiteral("同じ名称の食品が存在します。食品名、細分のいずれかを"
                                           "変更してください。")};
    return std::nullopt;
}

} // namespace FoodEntryCheck
