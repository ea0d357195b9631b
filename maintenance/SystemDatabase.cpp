#include "maintenance/SystemDatabase.h"

#include "platform/DbEngine.h"
#include "shell/AppState.h"

namespace maintenance {

void reopenSystemDatabase()
{
    closeSysDB();
    SysDB = db::DBEngine::instance().OpenDatabase(DBPath, false, false, systemConnect());
}

} // namespace maintenance
