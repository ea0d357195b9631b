#pragma once

#include <QStringView>
#include <string>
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
    // Appends the text's sort key, its closing zero byte included: two texts are
    // equal under compare() exactly when their keys are, so keys can go into a
    // hash for lookups.
    static void appendSortKey(QStringView text, std::string& key);

    // Registers the collation under JapaneseCollationName on one connection.
    static void registerOn(sqlite3* db);
};

} // namespace db
