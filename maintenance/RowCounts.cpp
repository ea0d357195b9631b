#include "maintenance/RowCounts.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "schema/Schema.h"

namespace maintenance {

std::vector<TableRows> countRows(sqlite3* handle, bool bestEffort)
{
    std::vector<TableRows> result;
    for (const schema::Table& t : schema::systemTables()) {
        TableRows rows{t.name, -1};
        try {
            db::Statement exists(handle, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = "
                                                        "'table' AND name = ?"));
            exists.bind(1, t.name);
            if (!exists.step())
                continue;
            db::Statement count(handle,
                                QStringLiteral("SELECT count(*) FROM ") + db::quoteIdent(t.name));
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
