#pragma once

#include <QByteArray>
#include <QStringView>
#include <string_view>

struct sqlite3;

namespace db {

// Japanese order as ICU's "ja" collation gives it, at secondary strength: kana in
// 50-sound order, and letter case, kana type and width ignored, as the original
// engine compared names.
class JapaneseCollation {
public:
    static int compare(QStringView a, QStringView b);
    static int compareUtf8(std::string_view a, std::string_view b);
    static bool equal(QStringView a, QStringView b) { return compare(a, b) == 0; }
    // Two texts have the same key exactly when they compare equal, so a hash of
    // keys answers "is this name taken" without a pass over a table.
    static QByteArray sortKey(QStringView text);

    // Registers the collation under JapaneseCollationName on one connection.
    static void registerOn(sqlite3* db);
};

} // namespace db
