#pragma once

#include <QString>

#include <optional>

namespace db {
class Database;
}

// The number an entry box holds: ordinary decimal numbers with sign, decimals
// and exponent, blanks around them, full-width digits as typed with an input
// method, and thousands separators. nullopt when the text is not a number.
std::optional<double> parseNumberText(const QString& text);

// Blank gives "" at once; a number gives its text rounded to decimals places
// ("0.00" for 2); anything else gives "" after the "確認" notice when warn.
QString FormatNumberText(const QString& text, int decimals, bool warn);

// The lowest free user food number "nnnnn-A", found in one pass over the
// numbers in use. When 00001-A to 99999-A are all taken: the "エラー" message
// and an empty result.
QString NextFoodNumber(db::Database& database);

// A new, empty external option file with its tables, keys, relations and
// marker row. An existing file is never touched; a file this call started is
// removed again when a later step fails.
void CreateExternalDB(const QString& path);
