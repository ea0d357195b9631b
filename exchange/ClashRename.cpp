/*
 * Tries the suffixes "(2)", "(3)" and so on in turn, cutting the name so that base plus suffix
 * fits fieldSize, and returns the first candidate that taken rejects; it returns empty once the
 * suffix alone would fill the field.
 */
#include "exchange/ClashRename.h"

QString ClashRename::next(const QString& name, const std::function<bool(const QString&)>& taken,
                          int fieldSize)
{
    for (int n = 2; n < 100000; ++n) {
        const QString suffix = QStringLiteral("(%1)").arg(n);
        if (suffix.size() >= fieldSize)
            break;
        // With fieldSize 30 and the suffix "(12)", 26 characters of the name are kept.
        QString base = name.left(fieldSize - suffix.size());
        // Never leave half of a surrogate pair at the cut.
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
        const QString candidate = base + suffix;
        if (!taken(candidate))
            return candidate;
    }
    return {};
}
