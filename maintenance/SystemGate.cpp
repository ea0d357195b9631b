/*
 * Checks an open file before maintenance. Each required table must be listed in sqlite_master as a
 * table, matched without regard to case, and must have the listed columns. The first PWCK value
 * read from USERCHECK must be exactly 1.
 */
#include "maintenance/SystemGate.h"

#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "schema/Schema.h"

namespace maintenance {

namespace {

bool isRealTable(sqlite3* handle, const QString& table, const QStringList& columns)
{
    db::Statement master(handle, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = "
                                                "'table' AND name = ? COLLATE NOCASE"));
    master.bind(1, table);
    // A view or a missing name gives no row here, so it fails before its columns are read.
    if (!master.step())
        return false;
    QStringList found;
    db::Statement info(handle, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    info.bind(1, table);
    while (info.step())
        found << info.value(0).toString();
    for (const QString& column : columns) {
        if (!found.contains(column, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

} // namespace

void requirePasswordCheckOff(const QVariant& pwck)
{
    bool ok = false;
    // A null value fails, and so does any value that does not convert to a number or converts to
    // something other than 1.
    if (pwck.isNull() || pwck.toLongLong(&ok) != 1 || !ok)
        throw db::Error(db::err::NoPermission, PasswordCheckOnText);
}

void requireSystemDatabase(sqlite3* handle)
{
    const struct {
        const QString& table;
        QStringList columns;
    } required[] = {
        {schema::table::UserCheck, {QStringLiteral("PWCK")}},
        {schema::table::Foods,
         {QStringLiteral("成分表ID"), QStringLiteral("食品番号"), QStringLiteral("食品名")}},
    };
    for (const auto& r : required) {
        if (!isRealTable(handle, r.table, r.columns))
            db::raise(db::err::NoSuchTable, r.table);
    }
    // Only the first row of USERCHECK is checked; an empty table gives a null QVariant, which
    // fails.
    db::Statement pwck(handle, QStringLiteral("SELECT PWCK FROM USERCHECK"));
    requirePasswordCheckOff(pwck.step() ? pwck.value(0) : QVariant());
}

} // namespace maintenance
