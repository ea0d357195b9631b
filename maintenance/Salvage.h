#pragma once

#include "maintenance/RecordValue.h"
#include "maintenance/TableShape.h"

#include <QString>
#include <map>
#include <vector>

namespace maintenance {

class PageReader;

// One entry of a file's table of contents, as far as it could be read.
struct SchemaEntry {
    QString type; // "table", "index", "view" or "trigger"
    QString name;
    QString table;
    quint32 rootPage = 0;
    QString sql;
};

// Everything a damaged file still holds of its tables.
struct SalvageResult {
    std::vector<SchemaEntry> schema;
    // Rows by table and rowid; a row found in its table's own pages wins over
    // the same rowid found in a page cut off from its table.
    std::map<QString, std::map<qint64, Record>> rows;
    int unreadableCells = 0;  // cells of table pages that do not decode
    int unattributedRows = 0; // records of cut-off pages that fit no table, or more than one
    int damagedPages = 0;     // pages that are neither free nor readable as part of a tree
    int orphanPages = 0;      // table pages cut off from their table
};

// Takes the rows of a file's tables out of it page by page: first along the
// trees its table of contents names (every row there is its table's, whatever
// it holds), then from every table page that no tree reaches, by the shape of
// its records. Free pages are never read for rows.
class Salvage {
public:
    explicit Salvage(const PageReader& reader);
    // The table of contents as far as it can be read.
    std::vector<SchemaEntry> readSchema();
    // shapes: every table's, the first ordered of them in the order the tables were made.
    SalvageResult run(std::vector<TableShape> shapes, int ordered);

private:
    enum Owner : int { Unowned = -1, Master = -2, OtherTree = -3 };

    void walk(quint32 root, int owner, std::vector<quint32>& leaves, bool& damaged);
    void readMaster(const std::vector<quint32>& leaves, bool fromTree);
    void addRows(int shapeIndex, const std::vector<quint32>& leaves, bool ownPages);
    int shapeIndexOf(const QString& table) const;

    const PageReader& m_reader;
    std::vector<TableShape> m_shapes;
    SalvageResult m_result;
    std::vector<int> m_owner;
    std::vector<quint8> m_kind;
    std::map<QString, bool> m_treeComplete;
    std::map<QString, std::map<qint64, bool>> m_fromOwnPages;
};

} // namespace maintenance
