#pragma once

#include <QtGlobal>

namespace db {

// The fixed 100-byte header at the start of an SQLite file, read through a
// descriptor without SQLite, so a file can be judged before SQLite parses it.
struct SqliteHeader {
    enum class Encoding : quint32 { Unknown = 0, Utf8 = 1, Utf16le = 2, Utf16be = 3 };

    bool magic = false; // starts with "SQLite format 3"
    bool pageSizeValid = false;
    int pageSize = 0;
    int reservedBytes = 0;
    quint32 changeCounter = 0;
    quint32 pageCount = 0;
    quint32 freelistTrunk = 0;
    quint32 freelistCount = 0;
    quint32 versionValidFor = 0;
    Encoding encoding = Encoding::Unknown;
    quint32 applicationId = 0;

    // Reads the header at offset 0 of fd; a short or foreign file gives magic false.
    static SqliteHeader read(int fd);

    // The page count is the header's own when it was written with the last change.
    bool pageCountCurrent() const { return changeCounter == versionValidFor; }
};

} // namespace db
