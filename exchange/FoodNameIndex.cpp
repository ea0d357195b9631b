#include "exchange/FoodNameIndex.h"

#include "platform/db/Database.h"
#include "platform/db/JapaneseCollation.h"
#include "platform/db/Statement.h"

#include <QString>
#include <unordered_map>

FoodNameIndex::FoodNameIndex(db::Database& database)
{
    db::Statement names = database.prepare(QStringLiteral("SELECT 食品名, 細分 FROM 成分表"));
    // Names and sub-divisions repeat from food to food: each text's sort key is
    // made once.
    std::unordered_map<std::string, std::string> keys;
    const auto keyOf = [&keys](std::string_view utf8) -> const std::string& {
        auto [it, added] = keys.try_emplace(std::string(utf8));
        if (added)
            it->second = db::JapaneseCollation::sortKey(
                             QString::fromUtf8(utf8.data(), qsizetype(utf8.size())))
                             .toStdString();
        return it->second;
    };
    while (names.step()) {
        // A Null equals nothing, as in the engine's own comparison.
        if (names.isNull(0) || names.isNull(1))
            continue;
        std::string k = keyOf(names.columnUtf8(0));
        k.push_back('\0');
        k += keyOf(names.columnUtf8(1));
        m_keys.insert(std::move(k));
    }
}

std::string FoodNameIndex::key(const QString& name, const QString& subdivision)
{
    // No sort key holds a zero byte: with one between them, the two keys side by
    // side cannot be mistaken for another pair.
    std::string k = db::JapaneseCollation::sortKey(name).toStdString();
    k.push_back('\0');
    k += db::JapaneseCollation::sortKey(subdivision).toStdString();
    return k;
}

bool FoodNameIndex::contains(const QString& name, const QString& subdivision) const
{
    return m_keys.count(key(name, subdivision)) > 0;
}

void FoodNameIndex::insert(const QString& name, const QString& subdivision)
{
    m_keys.insert(key(name, subdivision));
}
