/*
 * Reads the first 100 bytes of a file with pread at offset 0, which leaves the descriptor's own
 * offset where it was. It then decodes the big-endian fields SQLite keeps there into a
 * SqliteHeader.
 */
#include "platform/db/SqliteHeader.h"

#include <cstring>
#include <unistd.h>

namespace db {

namespace {

quint32 u16(const unsigned char* p)
{
    return quint32(p[0]) << 8 | p[1];
}

quint32 u32(const unsigned char* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

} // namespace

SqliteHeader SqliteHeader::read(int fd)
{
    SqliteHeader h;
    unsigned char bytes[100] = {};
    // The 16 compared bytes are the text plus its terminating zero byte.
    if (::pread(fd, bytes, sizeof bytes, 0) != ssize_t(sizeof bytes) ||
        std::memcmp(bytes, "SQLite format 3", 16) != 0)
        return h;
    h.magic = true;
    quint32 size = u16(bytes + 16);
    // The stored 16-bit field cannot hold 65536, so the SQLite format writes it as 1.
    if (size == 1)
        size = 65536;
    h.reservedBytes = bytes[20];
    // Valid sizes are powers of two from 512 to 65536 that leave at least 480 usable bytes after
    // the reserved ones. For example, 4096 with 0 reserved is valid, and 1000 is not.
    h.pageSizeValid = size >= 512 && size <= 65536 && (size & (size - 1)) == 0 &&
                      int(size) - h.reservedBytes >= 480;
    h.pageSize = h.pageSizeValid ? int(size) : 0;
    h.changeCounter = u32(bytes + 24);
    h.pageCount = u32(bytes + 28);
    h.freelistTrunk = u32(bytes + 32);
    h.freelistCount = u32(bytes + 36);
    const quint32 encoding = u32(bytes + 56);
    // Any value outside 1 to 3 becomes Unknown.
    h.encoding = encoding >= 1 && encoding <= 3 ? Encoding(encoding) : Encoding::Unknown;
    h.applicationId = u32(bytes + 68);
    h.versionValidFor = u32(bytes + 92);
    return h;
}

} // namespace db
