/*
 * Keeps the Japanese-collation sort keys of one column's non-null values in a set, so contains and
 * insert compare names the way the engine's collation does, not by raw text.
 */
#include "exchange/DishNameIndex.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/JapaneseCollation.h"
#include "platform/db/Statement.h"

DishNameIndex::DishNameIndex(db::Database& database, const QString& table, const QString& field)
{
    // Field and table are quoted as identifiers because they go into the SQL text rather than
    // being bound.
    db::Statement names = database.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL")
                                               .arg(db::quoteIdent(field), db::quoteIdent(table)));
    while (names.step()) {
        const std::string_view utf8 = names.columnUtf8(0);
        m_keys.insert(
            db::JapaneseCollation::sortKey(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))));
    }
}

bool DishNameIndex::contains(const QString& name) const
{
    return m_keys.contains(db::JapaneseCollation::sortKey(name));
}

void DishNameIndex::insert(const QString& name)
{
    m_keys.insert(db::JapaneseCollation::sortKey(name));
}
