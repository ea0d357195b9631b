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

// What FormatNumberText made of an entry: blank, a number with its text, or
// something else; the caller tells the user (notANumberText()).
struct FormattedNumber {
    enum class Kind { Blank, Number, NotANumber };
    Kind kind = Kind::Blank;
    QString text; // rounded to the decimals ("0.00" for 2); empty unless a number

    bool isNotANumber() const { return kind == Kind::NotANumber; }
};

// Blank gives Blank at once; a number gives its text rounded to decimals
// places; anything else gives NotANumber. Never shows anything.
FormattedNumber FormatNumberText(const QString& text, int decimals);

// The notice for an entry that is not a number.
QString notANumberText();

// The lowest free user food number "nnnnn-A", found in one pass over the
// numbers in use; empty when 00001-A to 99999-A are all taken (the caller
// shows foodNumbersExhaustedText() as an error).
QString NextFoodNumber(db::Database& database);

// The error for a food table whose user numbers are all taken.
QString foodNumbersExhaustedText();

// A new, empty external option file with its tables, keys, relations and
// marker row. An existing file is never touched; a file this call started is
// removed again when a later step fails.
void CreateExternalDB(const QString& path);
