#include "platform/db/JapaneseCollation.h"

#include "platform/db/DbError.h"
#include "platform/db/DbTypes.h"

#include <unicode/ucol.h>

#include <sqlite3.h>

namespace db {

namespace {

UCollator* openCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("ja", &status);
    if (U_FAILURE(status))
        raise(err::ReservedError, QStringLiteral("ICU ja"));
    ucol_setStrength(collator, UCOL_SECONDARY);
    return collator;
}

// One collator per thread: a UCollator must not be used by two threads at once.
UCollator* threadCollator()
{
    thread_local struct Holder {
        UCollator* collator = openCollator();
        ~Holder() { ucol_close(collator); }
    } holder;
    return holder.collator;
}

int sqliteCompare(void* collator, int lengthA, const void* a, int lengthB, const void* b)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        ucol_strcollUTF8(static_cast<UCollator*>(collator), static_cast<const char*>(a), lengthA,
                         static_cast<const char*>(b), lengthB, &status);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

void destroyCollator(void* collator)
{
    ucol_close(static_cast<UCollator*>(collator));
}

} // namespace

int JapaneseCollation::compare(QStringView a, QStringView b)
{
    const UCollationResult result =
        ucol_strcoll(threadCollator(), reinterpret_cast<const UChar*>(a.utf16()),
                     int32_t(a.size()), reinterpret_cast<const UChar*>(b.utf16()),
                     int32_t(b.size()));
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

void JapaneseCollation::appendSortKey(QStringView text, std::string& key)
{
    const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = int32_t(text.size());
    const size_t start = key.size();
    key.resize(start + 64);
    int32_t needed = ucol_getSortKey(threadCollator(), chars, length,
                                     reinterpret_cast<uint8_t*>(key.data() + start), 64);
    if (needed > 64) {
        key.resize(start + size_t(needed));
        needed = ucol_getSortKey(threadCollator(), chars, length,
                                 reinterpret_cast<uint8_t*>(key.data() + start), needed);
    }
    if (needed <= 0)
        raise(err::ReservedError, QStringLiteral("ICU sort key"));
    key.resize(start + size_t(needed));
}

int JapaneseCollation::compareUtf8(std::string_view a, std::string_view b)
{
    return sqliteCompare(threadCollator(), int(a.size()), a.data(), int(b.size()), b.data());
}

void JapaneseCollation::registerOn(sqlite3* db)
{
    // Each connection gets a collator of its own, freed with the connection.
    UCollator* collator = openCollator();
    const QByteArray name = JapaneseCollationName.toUtf8();
    const int rc = sqlite3_create_collation_v2(db, name.constData(), SQLITE_UTF8, collator,
                                               sqliteCompare, destroyCollator);
    if (rc != SQLITE_OK) {
        ucol_close(collator);
        raise(err::ReservedError, QStringLiteral("collation"));
    }
}

} // namespace db
