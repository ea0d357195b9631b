/*
 * Wraps Session::openSysDB(false). The after-failure form skips a SysDB that is already open and
 * swallows db::Error, which leaves SysDB closed.
 */
#include "maintenance/SystemDatabase.h"

#include "platform/db/DbError.h"
#include "schema/Session.h"

namespace maintenance {

void reopenSystemDatabase(Session& session)
{
    session.openSysDB(false);
}

void reopenAfterFailure(Session& session)
{
    if (session.sysDBOpen())
        return;
    try {
        reopenSystemDatabase(session);
    } catch (const db::Error&) {
    }
}

} // namespace maintenance
