/*
 * Recovers rows from a damaged SQLite file using PageReader's page kinds. m_owner records which
 * tree claimed each page, so no page is walked twice. Page 1's tree gives the table of contents,
 * and leaf pages no tree reached may add entries to it. The table trees named there are walked and
 * their rows taken as they are. Cut-off leaves are then grouped under their highest unowned
 * interior ancestor, and each group goes to one table by record shape, by which trees are
 * incomplete and by the creation order of root pages, or else record by record.
 */
#include "maintenance/Salvage.h"

#include "maintenance/PageReader.h"
#include "maintenance/TableShape.h"

#include <algorithm>

namespace maintenance {

namespace {

using Kind = PageReader::PageKind;

QString text(const RecordValue& v)
{
    // Any value that is not text, Null included, gives an empty string.
    return v.kind == RecordValue::Kind::Text ? QString::fromUtf8(v.bytes) : QString();
}

} // namespace

int Salvage::shapeIndexOf(const QString& table) const
{
    for (size_t i = 0; i < m_shapes.size(); ++i) {
        if (m_shapes[i].name().compare(table, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

Salvage::Salvage(const PageReader& reader) : m_reader(reader) {}

void Salvage::walk(quint32 root, int owner, std::vector<quint32>& leaves, bool& damaged)
{
    std::vector<quint32> stack{root};
    const quint32 count = m_reader.pageCount();
    while (!stack.empty()) {
        const quint32 page = stack.back();
        stack.pop_back();
        // A page outside the file, one already claimed by a tree (a loop or a shared child), or
        // one on the free list marks the tree damaged and is skipped.
        if (page < 1 || page > count || m_owner[page] != Unowned ||
            m_reader.freePages().count(page)) {
            damaged = true;
            continue;
        }
        const auto kind = Kind(m_kind[page]);
        if (kind == Kind::TableInterior) {
            m_owner[page] = owner;
            const auto children = m_reader.children(page);
            // Children are pushed in reverse so the leftmost pops first, which keeps the leaves in
            // key order.
            stack.insert(stack.end(), children.rbegin(), children.rend());
        } else if (kind == Kind::TableLeaf) {
            m_owner[page] = owner;
            leaves.push_back(page);
        } else {
            // Any other kind of page under a table tree means the tree is damaged.
            damaged = true;
        }
    }
}

void Salvage::readMaster(const std::vector<quint32>& leaves, bool fromTree)
{
    const TableShape& shape = TableShape::master();
    for (quint32 page : leaves) {
        int broken = 0;
        for (const auto& cell : m_reader.leafCells(page, &broken)) {
            // Only records that fit the five-column master shape are entries; other records on the
            // same leaf are ignored.
            if (!shape.matches(cell.record))
                continue;
            SchemaEntry e{text(cell.record[0]), text(cell.record[1]), text(cell.record[2]),
                          quint32(cell.record[3].integer), text(cell.record[4])};
            // The first entry with a given name wins. Tree leaves are read before cut-off leaves,
            // so the tree's entries take precedence.
            const bool known = std::any_of(m_result.schema.begin(), m_result.schema.end(),
                                           [&](const SchemaEntry& s) { return s.name == e.name; });
            if (!known)
                m_result.schema.push_back(e);
        }
        // Leaves reached outside a tree are not counted here, so a page's bad cells are not
        // counted twice.
        if (fromTree)
            m_result.unreadableCells += broken;
    }
}

void Salvage::addRows(int shapeIndex, const std::vector<quint32>& leaves, bool ownPages)
{
    const TableShape& shape = m_shapes[size_t(shapeIndex)];
    auto& rows = m_result.rows[shape.name()];
    auto& own = m_fromOwnPages[shape.name()];
    for (quint32 page : leaves) {
        int broken = 0;
        for (auto& cell : m_reader.leafCells(page, &broken)) {
            // A row in its table's own pages is the table's, bad values and all;
            // a cut-off page's must look like the table's to be taken.
            if (!ownPages && !shape.matches(cell.record)) {
                ++m_result.unattributedRows;
                continue;
            }
            auto it = rows.find(cell.rowid);
            if (it == rows.end()) {
                rows.emplace(cell.rowid, std::move(cell.record));
                own[cell.rowid] = ownPages;
            } else if (ownPages && !own[cell.rowid]) {
                it->second = std::move(cell.record);
                own[cell.rowid] = true;
            }
        }
        if (ownPages) // cut-off pages had theirs counted when they were grouped
            m_result.unreadableCells += broken;
    }
}

std::vector<SchemaEntry> Salvage::readSchema()
{
    m_result = {};
    // Index 0 is unused, so pages are indexed by their 1-based number.
    m_owner.assign(m_reader.pageCount() + 1, Unowned);
    m_kind.assign(m_reader.pageCount() + 1, quint8(Kind::Other));
    for (quint32 page = 1; page <= m_reader.pageCount(); ++page)
        m_kind[page] = quint8(m_reader.kind(page));
    std::vector<quint32> leaves;
    bool damaged = false;
    walk(1, Master, leaves, damaged);
    readMaster(leaves, true);
    std::vector<quint32> orphans;
    for (quint32 page = 1; page <= m_reader.pageCount(); ++page) {
        if (m_kind[page] == quint8(Kind::TableLeaf) && m_owner[page] == Unowned &&
            !m_reader.freePages().count(page))
            orphans.push_back(page);
    }
    // Cut-off master leaves can add entries whose names the tree lacked.
    readMaster(orphans, false);
    return m_result.schema;
}

SalvageResult Salvage::run(std::vector<TableShape> shapesIn, int ordered)
{
    m_result = {};
    m_shapes = std::move(shapesIn);
    m_treeComplete.clear();
    m_fromOwnPages.clear();
    const quint32 count = m_reader.pageCount();
    const auto& shapes = m_shapes;
    m_owner.assign(count + 1, Unowned);
    m_kind.assign(count + 1, quint8(Kind::Other));
    for (quint32 page = 1; page <= count; ++page)
        m_kind[page] = quint8(m_reader.kind(page));

    // The table of contents: its own tree from page 1, then any of its leaves
    // that damage cut off from page 1.
    std::vector<quint32> masterLeaves;
    bool masterDamaged = false;
    walk(1, Master, masterLeaves, masterDamaged);
    readMaster(masterLeaves, true);

    std::map<QString, std::vector<quint32>> treeLeaves;
    auto walkSchemaTables = [&] {
        for (const SchemaEntry& e : m_result.schema) {
            // Skips non-tables, trees already walked, roots out of range and roots another tree
            // already claimed; the last check keeps two entries that share a root from both
            // reading it.
            if (e.type != QLatin1String("table") || treeLeaves.count(e.name) || e.rootPage < 2 ||
                e.rootPage > count || m_owner[e.rootPage] != Unowned)
                continue;
            const int index = shapeIndexOf(e.name);
            std::vector<quint32> leaves;
            bool damaged = false;
            // A table with no shape is still walked, under OtherTree, so its pages are not taken
            // as cut-off.
            walk(e.rootPage, index >= 0 ? index : OtherTree, leaves, damaged);
            treeLeaves[e.name] = leaves;
            if (index >= 0)
                m_treeComplete[shapes[size_t(index)].name()] = !damaged;
        }
    };
    walkSchemaTables();

    auto orphanLeaves = [&] {
        std::vector<quint32> pages;
        for (quint32 page = 1; page <= count; ++page) {
            if (m_kind[page] == quint8(Kind::TableLeaf) && m_owner[page] == Unowned &&
                !m_reader.freePages().count(page))
                pages.push_back(page);
        }
        return pages;
    };
    readMaster(orphanLeaves(), false);
    // Walked again because the cut-off master leaves may name tables the first pass did not know.
    walkSchemaTables();

    for (const auto& [name, leaves] : treeLeaves) {
        const int index = shapeIndexOf(name);
        if (index >= 0)
            addRows(index, leaves, true);
    }

    // Pages no tree reached: grouped under the highest interior page above
    // them, so one decision covers a whole cut-off subtree.
    std::vector<quint32> parent(count + 1, 0);
    for (quint32 page = 1; page <= count; ++page) {
        if (m_kind[page] != quint8(Kind::TableInterior) || m_owner[page] != Unowned ||
            m_reader.freePages().count(page))
            continue;
        for (quint32 child : m_reader.children(page)) {
            // Only the first unowned interior page naming a child becomes its parent; page 1 is
            // never recorded as a child.
            if (child >= 2 && child <= count && parent[child] == 0)
                parent[child] = page;
        }
    }
    std::map<quint32, std::vector<quint32>> groups;
    const auto orphans = orphanLeaves();
    m_result.orphanPages = int(orphans.size());
    for (quint32 page : orphans) {
        quint32 top = page;
        // Climbs through unowned parents for at most 64 levels, which also ends any cycle among
        // damaged pages.
        for (int depth = 0; depth < 64 && parent[top] != 0 && m_owner[parent[top]] == Unowned;
             ++depth)
            top = parent[top];
        // Groups are keyed by their top page; for example, leaves 40 and 41 under unowned interior
        // page 39 form group 39.
        groups[top].push_back(page);
    }
    // Where each table's tree starts: tables are made in a fixed order, so their
    // first pages lie in that order too, which tells apart tables whose records
    // look alike.
    std::map<int, quint32> tops;
    for (const SchemaEntry& e : m_result.schema) {
        const int index = shapeIndexOf(e.name);
        // Root pages of shaped tables as the schema names them. Groups assigned below add their
        // top page for tables whose root is not known.
        if (e.type == QLatin1String("table") && index >= 0 && e.rootPage >= 2 &&
            e.rootPage <= count)
            tops[index] = e.rootPage;
    }
    struct Pending {
        quint32 top;
        std::vector<quint32> leaves;
        std::vector<PageReader::Cell> cells;
        std::vector<int> candidates;
    };
    std::vector<Pending> pending;
    const int systemTableCount = ordered;
    for (const auto& [top, leaves] : groups) {
        std::vector<PageReader::Cell> cells;
        for (quint32 page : leaves) {
            int broken = 0;
            auto found = m_reader.leafCells(page, &broken);
            m_result.unreadableCells += broken;
            std::move(found.begin(), found.end(), std::back_inserter(cells));
        }
        if (cells.empty())
            continue;
        // A group made only of master-shaped records was already read by readMaster; a mixed group
        // is sorted here.
        if (std::all_of(cells.begin(), cells.end(), [](const PageReader::Cell& c) {
                return TableShape::master().matches(c.record);
            }))
            continue; // read above as the table of contents
        std::vector<int> candidates;
        for (size_t i = 0; i < shapes.size(); ++i) {
            if (std::all_of(cells.begin(), cells.end(),
                            [&](const PageReader::Cell& c) { return shapes[i].matches(c.record); }))
                candidates.push_back(int(i));
        }
        // Tables of the same shape: a table whose own tree was read whole has
        // lost no pages, so the cut-off ones are not its.
        if (candidates.size() > 1) {
            std::vector<int> incomplete;
            for (int i : candidates) {
                const auto it = m_treeComplete.find(shapes[size_t(i)].name());
                // A table with no walked tree, or with a damaged one, may still own the group.
                if (it == m_treeComplete.end() || !it->second)
                    incomplete.push_back(i);
            }
            // This may leave no candidate, and the group then falls to per-record matching.
            candidates = incomplete;
        }
        if (candidates.size() == 1) {
            addRows(candidates.front(), leaves, false);
            // A group's top stands in for a table's start only when its root is unknown.
            if (!tops.count(candidates.front()))
                tops[candidates.front()] = top;
            continue;
        }
        pending.push_back({top, leaves, std::move(cells), std::move(candidates)});
    }
    for (Pending& group : pending) {
        if (group.candidates.size() > 1) {
            std::vector<int> inOrder;
            for (int c : group.candidates) {
                // A candidate fits if the group's top lies between the tops of earlier and later
                // ordered tables. For example, tops {0:5, 2:30} and a group top of 12 fit
                // candidate 1 but not candidate 3. A candidate that already has a top does not
                // fit.
                bool fits = !tops.count(c);
                for (const auto& [index, top] : tops) {
                    // Only the first ordered shapes were made in a known order, so only their tops
                    // are compared.
                    if (index >= systemTableCount)
                        continue;
                    if (index < c && top >= group.top)
                        fits = false;
                    if (index > c && top <= group.top)
                        fits = false;
                }
                if (fits)
                    inOrder.push_back(c);
            }
            if (inOrder.size() == 1) {
                addRows(inOrder.front(), group.leaves, false);
                continue;
            }
        }
        // No one table for the whole group: each record on its own merits.
        for (auto& cell : group.cells) {
            int match = -1;
            int matches = 0;
            for (size_t i = 0; i < shapes.size(); ++i) {
                if (shapes[i].matches(cell.record)) {
                    match = int(i);
                    ++matches;
                }
            }
            // A record that fits no shape, or several, is dropped; master-shaped records are not
            // counted as unattributed.
            if (matches != 1) {
                if (!TableShape::master().matches(cell.record))
                    ++m_result.unattributedRows;
                continue;
            }
            auto& rows = m_result.rows[shapes[size_t(match)].name()];
            // A row matched record by record never replaces one already taken.
            if (!rows.count(cell.rowid)) {
                rows.emplace(cell.rowid, std::move(cell.record));
                m_fromOwnPages[shapes[size_t(match)].name()][cell.rowid] = false;
            }
        }
    }

    for (quint32 page = 1; page <= count; ++page) {
        const auto kind = Kind(m_kind[page]);
        // A page counts as damaged if it is of kind Other, no tree owns it, and it is neither free
        // nor an overflow page.
        if (kind == Kind::Other && m_owner[page] == Unowned && !m_reader.freePages().count(page) &&
            !m_reader.overflowPages().count(page))
            ++m_result.damagedPages;
    }
    return m_result;
}

} // namespace maintenance
