#include "exchange/FoodNames.h"

namespace {
constexpr int SubdivisionSize = 30;
}

QString FoodNames::trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

FoodNames FoodNames::trimmed() const
{
    return {trimBlanks(group), trimBlanks(name), trimBlanks(subdivision)};
}

FoodNames FoodNames::renamed(int n) const
{
    const QString suffix = QStringLiteral("（%1）").arg(n);
    QString base = subdivision;
    if (base.size() + suffix.size() > SubdivisionSize) {
        base.truncate(SubdivisionSize - suffix.size());
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
        base = trimBlanks(base);
    }
    return {group, name, base + suffix};
}
