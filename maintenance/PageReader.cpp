/*
 * Reads a SQLite database file page by page through a raw descriptor, without the engine, so rows
 * can be taken from a damaged file. The constructor takes the page size and count from the header
 * when it is intact, otherwise guesses the size, and collects the free list. kind, children and
 * leafCells read single pages and check them as b-tree pages before trusting their offsets.
 * decodeCell follows overflow chains, noting the pages used in m_overflowPages, and passes each
 * payload to decodeRecord, which splits it into typed values.
 */
#include "maintenance/PageReader.h"

#include "platform/db/SqliteHeader.h"

#include <cmath>
#include <cstring>
#include <unistd.h>

namespace maintenance {

namespace {

constexpr int HeaderSize = 100;
// Caps any payload or value size at 1 GiB, so a garbled size fails the cell instead of forcing a
// huge allocation.
constexpr qint64 MaxPayload = qint64(1) << 30;

quint32 u16(const uchar* p)
{
    return quint32(p[0]) << 8 | p[1];
}

quint32 u32(const uchar* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// Reads one varint; 0 when it runs past end.
int readVarint(const uchar* p, const uchar* end, quint64& value)
{
    // Each of the first eight bytes adds seven bits, high bits first, and its top bit says more
    // bytes follow. A ninth byte adds all eight bits. For example, 0x81 0x00 gives 128 with length
    // 2.
    value = 0;
    for (int i = 0; i < 8; ++i) {
        if (p + i >= end)
            return 0;
        value = (value << 7) | (p[i] & 0x7f);
        if (!(p[i] & 0x80))
            return i + 1;
    }
    if (p + 8 >= end)
        return 0;
    value = (value << 8) | p[8];
    return 9;
}

// Bytes of a value of this serial type; -1 for the reserved types.
qint64 serialSize(quint64 type)
{
    // Types 0 to 9 are Null, integers of 1, 2, 3, 4, 6 and 8 bytes, an 8-byte real, and the
    // constants 0 and 1. From 12 up, even types are blobs and odd types are text of (type-12)/2
    // bytes, so type 25 is six bytes of text.
    static const int fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type < 10)
        return fixed[type];
    if (type < 12)
        return -1;
    return qint64((type - 12) / 2);
}

bool isBtreeType(uchar type)
{
    return type == 2 || type == 5 || type == 10 || type == 13;
}

} // namespace

bool decodeRecord(QByteArray payload, Record& record)
{
    record.clear();
    const auto* data = reinterpret_cast<const uchar*>(payload.constData());
    const uchar* end = data + payload.size();
    quint64 headerSize = 0;
    // The header size counts its own varint, so it lies between n and the payload size.
    int n = readVarint(data, end, headerSize);
    if (n == 0 || headerSize < quint64(n) || headerSize > quint64(payload.size()))
        return false;
    std::vector<quint64> types;
    const uchar* p = data + n;
    const uchar* headerEnd = data + headerSize;
    qint64 bodySize = 0;
    while (p < headerEnd) {
        quint64 type = 0;
        n = readVarint(p, headerEnd, type);
        if (n == 0)
            return false;
        const qint64 size = serialSize(type);
        if (size < 0 || size > MaxPayload)
            return false;
        bodySize += size;
        types.push_back(type);
        p += n;
    }
    // The header must end exactly at headerSize, and the value sizes must add up to the rest of
    // the payload. This rejects most bytes that are not a record.
    if (p != headerEnd || bodySize != qint64(payload.size() - headerSize))
        return false;
    // The largest text or blob takes over the payload's own buffer instead of
    // a copy, so a value of hundreds of megabytes is held once, not twice.
    qint64 largest = -1;
    qint64 largestSize = 0;
    qint64 largestOffset = 0;
    {
        qint64 offset = qint64(headerSize);
        for (size_t i = 0; i < types.size(); ++i) {
            const qint64 size = serialSize(types[i]);
            // Only text and blob values compete, and ties keep the first one. A record whose texts
            // and blobs are all empty leaves largest at -1.
            if (types[i] >= 12 && size > largestSize) {
                largest = qint64(i);
                largestSize = size;
                largestOffset = offset;
            }
            offset += size;
        }
    }
    record.reserve(types.size());
    for (quint64 type : types) {
        RecordValue v;
        const qint64 size = serialSize(type);
        // Here the largest value gets only its kind. Its bytes are taken from payload after the
        // loop, once nothing else reads from it.
        if (qint64(record.size()) == largest) {
            v.kind = (type & 1) ? RecordValue::Kind::Text : RecordValue::Kind::Blob;
            p += size;
            record.push_back(std::move(v));
            continue;
        }
        if (type >= 1 && type <= 6) {
            // The sign bit of the first byte seeds x with all ones, so a single byte 0xFF gives
            // -1.
            qint64 x = (p[0] & 0x80) ? -1 : 0;
            for (qint64 i = 0; i < size; ++i)
                x = qint64(quint64(x) << 8 | p[i]);
            v.kind = RecordValue::Kind::Integer;
            v.integer = x;
        } else if (type == 7) {
            quint64 bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = bits << 8 | p[i];
            double d;
            std::memcpy(&d, &bits, sizeof d);
            if (std::isnan(d)) // SQLite never stores NaN: these bytes are not a record
                return false;
            v.kind = RecordValue::Kind::Real;
            v.real = d;
        } else if (type == 8 || type == 9) {
            v.kind = RecordValue::Kind::Integer;
            v.integer = type == 9 ? 1 : 0;
        } else if (type >= 12) {
            v.kind = (type & 1) ? RecordValue::Kind::Text : RecordValue::Kind::Blob;
            v.bytes = QByteArray(reinterpret_cast<const char*>(p), size);
        }
        p += size;
        record.push_back(std::move(v));
    }
    if (largest >= 0) {
        QByteArray& bytes = record[size_t(largest)].bytes;
        // The payload buffer becomes the value's bytes and is cut down to the range from
        // largestOffset to largestOffset + largestSize.
        bytes = std::move(payload);
        bytes.truncate(largestOffset + largestSize);
        bytes.remove(0, largestOffset);
    }
    return true;
}

PageReader::PageReader(int fd, qint64 fileSize) : m_fd(fd), m_fileSize(fileSize)
{
    const db::SqliteHeader header =
        fileSize >= HeaderSize ? db::SqliteHeader::read(fd) : db::SqliteHeader();
    m_headerIntact = header.magic && header.pageSizeValid;
    if (m_headerIntact) {
        m_pageSize = header.pageSize;
        m_usable = header.pageSize - header.reservedBytes;
        m_applicationId = header.applicationId;
    } else {
        m_pageSize = guessPageSize();
        m_usable = m_pageSize;
    }
    // Counts whole pages only, capped at 0x7fffffff; a partial last page is not counted.
    const quint32 filePages = quint32(std::min<qint64>(m_fileSize / m_pageSize, 0x7fffffff));
    m_pageCount = filePages;
    if (m_headerIntact) {
        // The header's count holds when the header was written with it.
        if (header.pageCount > 0 && header.pageCount <= filePages && header.pageCountCurrent())
            m_pageCount = header.pageCount;
        readFreeList(header.freelistTrunk, header.freelistCount);
    }
}

QByteArray PageReader::readPage(quint32 page) const
{
    // Pages are numbered from 1. Page 0, a page past the count, or a short read gives an empty
    // array.
    if (page < 1 || page > m_pageCount)
        return {};
    QByteArray data(m_pageSize, Qt::Uninitialized);
    const qint64 offset = qint64(page - 1) * m_pageSize;
    if (::pread(m_fd, data.data(), m_pageSize, offset) != m_pageSize)
        return {};
    return data;
}

bool PageReader::validBtreePage(const QByteArray& data, quint32 page) const
{
    if (data.size() != m_pageSize)
        return false;
    const auto* d = reinterpret_cast<const uchar*>(data.constData());
    const int h = headerOffset(page);
    const uchar type = d[h];
    if (!isBtreeType(type))
        return false;
    const bool interior = type == 2 || type == 5;
    const int headerBytes = interior ? 12 : 8;
    const quint32 cells = u16(d + h + 3);
    quint32 contentStart = u16(d + h + 5);
    if (contentStart == 0)
        contentStart = 65536;
    // The pointer array follows an 8-byte leaf header or a 12-byte interior header. For a leaf
    // with 10 cells whose header is at h, the array ends at h + 28.
    const quint32 pointersEnd = quint32(h + headerBytes) + 2 * cells;
    if (pointersEnd > quint32(m_usable))
        return false;
    if (cells > 0 && (contentStart < pointersEnd || contentStart > quint32(m_usable)))
        return false;
    for (quint32 i = 0; i < cells; ++i) {
        const quint32 offset = u16(d + h + headerBytes + 2 * i);
        if (offset < contentStart || offset < pointersEnd || offset + 4 > quint32(m_usable))
            return false;
    }
    if (interior) {
        const quint32 right = u32(d + h + 8);
        if (right < 2 || right > m_pageCount)
            return false;
    }
    return true;
}

PageReader::PageKind PageReader::kind(quint32 page) const
{
    const QByteArray data = readPage(page);
    if (!validBtreePage(data, page))
        return PageKind::Other;
    switch (uchar(data[headerOffset(page)])) {
    case 13:
        return PageKind::TableLeaf;
    case 5:
        return PageKind::TableInterior;
    case 10:
        return PageKind::IndexLeaf;
    default:
        return PageKind::IndexInterior;
    }
}

std::vector<quint32> PageReader::children(quint32 page) const
{
    std::vector<quint32> result;
    const QByteArray data = readPage(page);
    if (!validBtreePage(data, page))
        return result;
    const auto* d = reinterpret_cast<const uchar*>(data.constData());
    const int h = headerOffset(page);
    if (d[h] != 2 && d[h] != 5)
        return result;
    const quint32 cells = u16(d + h + 3);
    // Each interior cell starts with a 4-byte child page number, and the right-most child comes
    // last, so n cells yield n + 1 children.
    for (quint32 i = 0; i < cells; ++i)
        result.push_back(u32(d + u16(d + h + 12 + 2 * i)));
    result.push_back(u32(d + h + 8));
    return result;
}

std::vector<PageReader::Cell> PageReader::leafCells(quint32 page, int* broken) const
{
    std::vector<Cell> cells;
    if (broken)
        *broken = 0;
    const QByteArray data = readPage(page);
    if (!validBtreePage(data, page) || uchar(data[headerOffset(page)]) != 13)
        return cells;
    const auto* d = reinterpret_cast<const uchar*>(data.constData());
    const int h = headerOffset(page);
    const quint32 count = u16(d + h + 3);
    for (quint32 i = 0; i < count; ++i) {
        Cell cell;
        if (decodeCell(data, int(u16(d + h + 8 + 2 * i)), cell))
            cells.push_back(std::move(cell));
        else if (broken)
            ++*broken;
    }
    return cells;
}

bool PageReader::decodeCell(const QByteArray& data, int offset, Cell& cell) const
{
    const auto* d = reinterpret_cast<const uchar*>(data.constData());
    const uchar* end = d + m_usable;
    const uchar* p = d + offset;
    quint64 payloadSize = 0;
    quint64 rowid = 0;
    int n = readVarint(p, end, payloadSize);
    if (n == 0 || payloadSize > quint64(MaxPayload))
        return false;
    p += n;
    n = readVarint(p, end, rowid);
    if (n == 0)
        return false;
    p += n;
    cell.rowid = qint64(rowid);

    // Local part and spill to overflow pages as the format defines them for table leaves.
    const qint64 usable = m_usable;
    // With usable 4096, maxLocal is 4061 and minLocal is 489. A 5000-byte payload gives k = 489 +
    // 4511 % 4092 = 908, so 908 bytes stay on the page and 4092 go to one overflow page.
    const qint64 maxLocal = usable - 35;
    const qint64 minLocal = ((usable - 12) * 32 / 255) - 23;
    const qint64 total = qint64(payloadSize);
    qint64 local = total;
    bool overflow = false;
    if (total > maxLocal) {
        const qint64 k = minLocal + (total - minLocal) % (usable - 4);
        local = k <= maxLocal ? k : minLocal;
        overflow = true;
    }
    if (p + local + (overflow ? 4 : 0) > end)
        return false;
    QByteArray payload(reinterpret_cast<const char*>(p), local);
    if (overflow && !readOverflow(u32(p + local), total - local, payload))
        return false;
    return decodeRecord(std::move(payload), cell.record);
}

bool PageReader::readOverflow(quint32 first, qint64 needed, QByteArray& payload) const
{
    quint32 page = first;
    quint32 steps = 0;
    std::vector<quint32> chain;
    payload.reserve(payload.size() + needed);
    while (needed > 0) {
        // Each link must be an existing page other than page 1 and not free. steps ends a looping
        // chain after m_pageCount pages.
        if (page < 2 || page > m_pageCount || m_freePages.count(page) || ++steps > m_pageCount)
            return false;
        const QByteArray data = readPage(page);
        if (data.isEmpty())
            return false;
        const auto* d = reinterpret_cast<const uchar*>(data.constData());
        const qint64 take = std::min<qint64>(needed, m_usable - 4);
        payload.append(data.constData() + 4, take);
        chain.push_back(page);
        needed -= take;
        page = u32(d);
        if (needed == 0 && page != 0) // the last page of a chain points nowhere
            return false;
    }
    // Pages are recorded only when the whole chain was read, so a broken chain marks none of them.
    m_overflowPages.insert(chain.begin(), chain.end());
    return true;
}

void PageReader::readFreeList(quint32 firstTrunk, quint32 count)
{
    quint32 trunk = firstTrunk;
    quint32 seen = 0;
    // After the 4-byte next-trunk number and the 4-byte count, a trunk lists leaf page numbers: at
    // most 1022 of them when usable is 4096.
    const quint32 perTrunk = quint32(m_usable - 8) / 4;
    while (trunk != 0 && seen < count) {
        // A trunk already seen ends the walk, so a looping chain stops. Trunks read before stay in
        // m_freePages.
        if (trunk < 2 || trunk > m_pageCount || m_freePages.count(trunk))
            return;
        const QByteArray data = readPage(trunk);
        if (data.isEmpty())
            return;
        const auto* d = reinterpret_cast<const uchar*>(data.constData());
        const quint32 leaves = u32(d + 4);
        if (leaves > perTrunk || seen + 1 + leaves > count)
            return;
        std::set<quint32> found{trunk};
        for (quint32 i = 0; i < leaves; ++i) {
            const quint32 leaf = u32(d + 8 + 4 * i);
            if (leaf < 2 || leaf > m_pageCount)
                return;
            found.insert(leaf);
        }
        m_freePages.insert(found.begin(), found.end());
        seen += 1 + leaves;
        trunk = u32(d);
    }
}

int PageReader::guessPageSize() const
{
    // With the header gone, the size under which most pages read as b-tree
    // pages is the file's page size.
    int best = 4096;
    qint64 bestScore = 0;
    for (int size = 512; size <= 65536; size *= 2) {
        const qint64 pages = m_fileSize / size;
        if (pages < 2)
            continue;
        // About 4096 pages are sampled per size. For example, 40960 pages of 1024 bytes means
        // every tenth page is read.
        const qint64 step = std::max<qint64>(1, pages / 4096);
        qint64 score = 0;
        QByteArray data(size, Qt::Uninitialized);
        for (qint64 page = 2; page <= pages; page += step) {
            if (::pread(m_fd, data.data(), size, (page - 1) * size) != size)
                break;
            const auto* d = reinterpret_cast<const uchar*>(data.constData());
            if (!isBtreeType(d[0]))
                continue;
            const bool interior = d[0] == 2 || d[0] == 5;
            const quint32 cells = u16(d + 3);
            const quint32 pointersEnd = (interior ? 12 : 8) + 2 * cells;
            bool ok = cells > 0 && pointersEnd <= quint32(size);
            for (quint32 i = 0; ok && i < cells; ++i) {
                const quint32 offset = u16(d + (interior ? 12 : 8) + 2 * i);
                ok = offset >= pointersEnd && offset + 4 <= quint32(size);
            }
            score += ok ? 1 : 0;
        }
        // Only a strictly higher score wins, so ties keep the smaller size. A file where no size
        // scores keeps 4096.
        if (score > bestScore) {
            bestScore = score;
            best = size;
        }
    }
    return best;
}

} // namespace maintenance
