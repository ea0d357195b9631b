/*
 * Keeps every (name, subdivision) pair handed out in a set ordered by the Japanese collation, so
 * add can cut a pair to MaxLength code points and, while an equal pair is already held, retry with
 * a numbered suffix.
 */
#include "tools/sampledb/FoodNameShortener.h"

#include "platform/db/JapaneseCollation.h"

const QString FoodNameShortener::NoSubdivision = QStringLiteral("－");

bool FoodNameShortener::Less::operator()(const std::pair<QString, QString>& a,
                                         const std::pair<QString, QString>& b) const
{
    // Pairs that collate equal count as the same taken pair, even when their code units differ.
    if (const int c = db::JapaneseCollation::compare(a.first, b.first); c != 0)
        return c < 0;
    return db::JapaneseCollation::compare(a.second, b.second) < 0;
}

qsizetype FoodNameShortener::length(const QString& text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isLowSurrogate())
            ++n;
    }
    return n;
}

QString FoodNameShortener::cut(const QString& text, qsizetype maxLength)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isLowSurrogate())
            continue;
        if (n == maxLength)
            return text.left(i).trimmed();
        ++n;
    }
    return text.trimmed();
}

std::pair<QString, QString> FoodNameShortener::add(const QString& name, const QString& subdivision)
{
    const QString storedName = cut(name.trimmed(), MaxLength);
    QString sub = subdivision.trimmed();
    if (sub.isEmpty())
        sub = NoSubdivision;
    std::pair<QString, QString> pair{storedName, cut(sub, MaxLength)};
    // If "A"/"B" is taken, the next gets "B～2", then "B～3"; the sub-division is first cut by the
    // suffix length, so a 30-character one keeps 28 plus "～2".
    for (int n = 2; m_taken.count(pair) != 0; ++n) {
        const QString suffix = QStringLiteral("～%1").arg(n);
        pair.second = cut(sub, MaxLength - length(suffix)) + suffix;
    }
    m_taken.insert(pair);
    return pair;
}

bool FoodNameShortener::contains(const QString& name, const QString& subdivision) const
{
    // Looks up the text as given, uncut, so only the form add returned matches.
    return m_taken.count({name, subdivision}) != 0;
}
