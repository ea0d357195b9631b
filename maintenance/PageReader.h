#pragma once

#include "maintenance/RecordValue.h"

#include <QString>
#include <set>
#include <vector>

namespace maintenance {

// Reads an SQLite file page by page without SQLite, following the published
// file format, so rows can be taken out of a file SQLite refuses. Every
// number read from the file is checked before it is used: the file is damaged.
class PageReader {
public:
    enum class PageKind { Other, TableLeaf, TableInterior, IndexLeaf, IndexInterior };

    struct Cell {
        qint64 rowid = 0;
        Record record;
    };

    // Reads through fd, which stays the caller's; fileSize is the file's length.
    PageReader(int fd, qint64 fileSize);

    bool headerIntact() const { return m_headerIntact; }
    quint32 applicationId() const { return m_applicationId; }
    int pageSize() const { return m_pageSize; }
    quint32 pageCount() const { return m_pageCount; }

    PageKind kind(quint32 page) const;
    // The child page numbers an interior page states, unchecked; empty for other pages.
    std::vector<quint32> children(quint32 page) const;
    // The cells of a table leaf page that decode completely; broken counts the others.
    std::vector<Cell> leafCells(quint32 page, int* broken = nullptr) const;
    // Pages the file's free list names; empty when the list cannot be read.
    const std::set<quint32>& freePages() const { return m_freePages; }
    // Overflow pages of the cells decoded so far.
    const std::set<quint32>& overflowPages() const { return m_overflowPages; }

private:
    QByteArray readPage(quint32 page) const;
    int headerOffset(quint32 page) const { return page == 1 ? 100 : 0; }
    bool validBtreePage(const QByteArray& data, quint32 page) const;
    bool decodeCell(const QByteArray& data, int offset, Cell& cell) const;
    bool readOverflow(quint32 first, qint64 needed, QByteArray& payload) const;
    void readFreeList(quint32 firstTrunk, quint32 count);
    int guessPageSize() const;

    int m_fd;
    qint64 m_fileSize;
    bool m_headerIntact = false;
    quint32 m_applicationId = 0;
    int m_pageSize = 4096;
    int m_usable = 4096;
    quint32 m_pageCount = 0;
    std::set<quint32> m_freePages;
    mutable std::set<quint32> m_overflowPages;
};

// Decodes an SQLite record (header of serial types, then the values); false when
// the bytes are not exactly one record.
bool decodeRecord(QByteArray payload, Record& record);

} // namespace maintenance
