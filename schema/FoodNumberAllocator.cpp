/*
 * Hands out user food numbers from a bitmap indexed 0 to LastFoodNumber, filled once from the food
 * table. Each call to next() marks the number it gives as used and moves m_from past it, so later
 * calls never rescan the lower part.
 */
#include "schema/FoodNumberAllocator.h"

#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "schema/Schema.h"

FoodNumberAllocator::FoodNumberAllocator(db::Database& database)
    : m_used(size_t(schema::LastFoodNumber) + 1, false), m_from(schema::FirstFoodNumber)
{
    db::Statement numbers =
        database.prepare(QStringLiteral("SELECT 食品番号 FROM 成分表 WHERE 食品番号 LIKE ?"));
    // Five '_' wildcards and "-A" keep only seven-character candidates; parseFoodNumber then
    // throws out those whose first five characters are not digits.
    numbers.bind(1, QStringLiteral("_____-A"));
    while (numbers.step()) {
        const std::string_view utf8 = numbers.columnUtf8(0);
        const int n =
            schema::parseFoodNumber(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        // A non-number and "00000-A" both parse to 0 and are skipped. Five digits cap n at 99999,
        // so the index always fits the vector of LastFoodNumber + 1 entries.
        if (n > 0)
            m_used[size_t(n)] = true;
    }
}

QString FoodNumberAllocator::next()
{
    // Numbers below m_from were all in use or given: no need to look again.
    for (int n = m_from; n <= schema::LastFoodNumber; ++n) {
        if (!m_used[size_t(n)]) {
            m_used[size_t(n)] = true;
            m_from = n + 1;
            return schema::foodNumber(n);
        }
    }
    // With m_from past the end, every later call returns an empty string at once.
    m_from = schema::LastFoodNumber + 1;
    return QString();
}
