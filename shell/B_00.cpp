/*
 * Opens its own shared connection with the session's path and connect string, so SysDB is neither
 * used nor changed. It reads PWCK from the first row of USERCHECK.
 */
#include "shell/B_00.h"

#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "schema/Session.h"

#include <limits>

short GetPasswordCheck(const Session& session)
{
    auto database = db::DBEngine::instance().OpenDatabase(session.DBPath, false, false,
                                                          session.systemConnect());
    auto check =
        database->OpenRecordset(QStringLiteral("SELECT * FROM USERCHECK"), db::dbOpenDynaset);
    check->MoveFirst();
    const QVariant value = check->Fields(QStringLiteral("PWCK")).Value();
    // A Null, a non-integral value and one outside short's range each raise a distinct engine
    // error rather than giving a default.
    if (value.isNull())
        db::raise(db::err::InvalidUseOfNull);
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok)
        db::raise(db::err::TypeConversion, QStringLiteral("PWCK"));
    // For example, 70000 raises NumericOverflow instead of wrapping into a short.
    if (number < std::numeric_limits<short>::min() || number > std::numeric_limits<short>::max())
        db::raise(db::err::NumericOverflow, QStringLiteral("PWCK"));
    check->Close();
    database->Close();
    return short(number);
}
