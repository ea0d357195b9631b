/*
 * Compares text in Japanese order through ICU's "ja" collator at secondary strength, both for C++
 * callers and for SQLite connections. Calls from the program use one collator per thread, opened
 * on first use and closed when the thread ends. Each SQLite connection gets a collator of its own,
 * handed to SQLite with a destroy callback so it is closed along with the connection. Both paths
 * turn ICU's three-way result into -1, 0 or 1.
 */
#include "platform/db/JapaneseCollation.h"

#include "platform/db/DbError.h"
#include "platform/db/DbTypes.h"

#include <sqlite3.h>
#include <unicode/ucol.h>

namespace db {

namespace {

UCollator* openCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    // A collator that cannot be opened raises ReservedError, so every caller either gets a working
    // collator or an exception.
    UCollator* collator = ucol_open("ja", &status);
    if (U_FAILURE(status))
        raise(err::ReservedError, QStringLiteral("ICU ja"));
    ucol_setStrength(collator, UCOL_SECONDARY);
    return collator;
}

// One collator per thread: a UCollator must not be used by two threads at once.
UCollator* threadCollator()
{
    // The holder is created on the first call in each thread and destroyed when that thread exits,
    // which closes its collator.
    thread_local struct Holder {
        UCollator* collator = openCollator();
        ~Holder() { ucol_close(collator); }
    } holder;
    return holder.collator;
}

// This has the shape of SQLite's collation callback: SQLite passes the collator given at
// registration as the first argument, with the lengths of both UTF-8 texts in bytes.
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
        ucol_strcoll(threadCollator(), reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()),
                     reinterpret_cast<const UChar*>(b.utf16()), int32_t(b.size()));
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

int JapaneseCollation::compareUtf8(std::string_view a, std::string_view b)
{
    return sqliteCompare(threadCollator(), int(a.size()), a.data(), int(b.size()), b.data());
}

QByteArray JapaneseCollation::sortKey(QStringView text)
{
    const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = int32_t(text.size());
    // A 64-byte first try covers short names. When the key is longer, ucol_getSortKey reports the
    // full size it needs, so the buffer is grown and the key is made again. For example, a first
    // result of 100 grows the buffer to 100 bytes, and the final key keeps 99.
    QByteArray key(64, Qt::Uninitialized);
    int32_t needed = ucol_getSortKey(threadCollator(), chars, length,
                                     reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    if (needed > key.size()) {
        key.resize(needed);
        needed = ucol_getSortKey(threadCollator(), chars, length,
                                 reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    }
    // The key's own terminating zero is not part of it.
    key.resize(needed > 0 ? needed - 1 : 0);
    return key;
}

void JapaneseCollation::registerOn(sqlite3* db)
{
    // Each connection gets a collator of its own, freed with the connection.
    UCollator* collator = openCollator();
    const QByteArray name = JapaneseCollationName.toUtf8();
    const int rc = sqlite3_create_collation_v2(db, name.constData(), SQLITE_UTF8, collator,
                                               sqliteCompare, destroyCollator);
    if (rc != SQLITE_OK) {
        // Registration failed, so no connection owns this collator and it is closed here before
        // raising.
        ucol_close(collator);
        raise(err::ReservedError, QStringLiteral("collation"));
    }
}

} // namespace db
