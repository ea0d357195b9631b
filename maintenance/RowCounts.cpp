/*
 * Counts the rows of each table in an open SQLite file. It lists the tables from sqlite_master,
 * leaving out SQLite's internal tables and the meta table, and puts the known system tables first
 * in schema order. Each table is then counted with count(*). With bestEffort, a failing list or
 * count leaves a gap instead of throwing.
 */
#include "maintenance/RowCounts.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "schema/Schema.h"

namespace maintenance {

std::vector<TableRows> countRows(sqlite3* handle, bool bestEffort)
{
    std::vector<TableRows> result;
    QStringList tables;
    // Stays false when listing fails under bestEffort; every system table is then reported,
    // counted if possible and -1 otherwise, because whether it exists is unknown.
    bool listed = false;
    try {
        db::Statement list(handle, QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                                  "'table' AND name NOT LIKE 'sqlite\\_%' "
                                                  "ESCAPE '\\' AND name <> ? ORDER BY name"));
        list.bind(1, db::MetaTable);
        while (list.step())
            tables << list.value(0).toString();
        listed = true;
    } catch (const db::Error&) {
        if (!bestEffort)
            throw;
    }
    // The system tables first, in their order, then those of the main application we do not know.
    QStringList ordered;
    for (const schema::Table& t : schema::systemTables()) {
        const qsizetype at = tables.indexOf(t.name);
        if (at >= 0)
            ordered << tables.takeAt(at);
        else if (!listed)
            ordered << t.name;
    }
    ordered += tables;
    for (const QString& table : ordered) {
        // Keeps -1 when counting fails under bestEffort or when count(*) returns no row.
        TableRows rows{table, -1};
        try {
            db::Statement count(handle,
                                QStringLiteral("SELECT count(*) FROM ") + db::quoteIdent(table));
            if (count.step())
                rows.rows = count.columnInt64(0);
        } catch (const db::Error&) {
            if (!bestEffort)
                throw;
        }
        result.push_back(rows);
    }
    return result;
}

} // namespace maintenance
