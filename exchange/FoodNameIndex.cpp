#include "exchange/FoodNameIndex.h"

#include "platform/db/Database.h"
#include "platform/db/JapaneseCollation.h"
#include "platform/db/Statement.h"

#include <QString>

FoodNameIndex::FoodNameIndex(db::Database& database)
{
    db::Statement names = database.prepare(QStringLiteral("SELECT 食品名, 細分 FROM 成分表"));
    while (names.step()) {
        // A Null equals nothing, as in the engine's own comparison.
        if (names.isNull(0) || names.isNull(1))
            continue;
        const std::string_view name = names.columnUtf8(0);
        const std::string_view subdivision = names.columnUtf8(1);
        m_keys.insert(key(QString::fromUtf8(name.data(), qsizetype(name.size())),
                          QString::fromUtf8(subdivision.data(), qsizetype(subdivision.size()))));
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
