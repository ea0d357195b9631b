#include "maintenance/SystemDatabase.h"

#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "shell/AppState.h"

namespace maintenance {

void reopenSystemDatabase()
{
    closeSysDB();
    SysDB = db::DBEngine::instance().OpenDatabase(DBPath, false, false, systemConnect());
}

void reopenAfterFailure()
{
    if (sysDBOpen())
        return;
    try {
        reopenSystemDatabase();
    } catch (const db::Error&) {
    }
}

} // namespace maintenance
