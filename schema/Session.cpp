/*
 * Implements Session's hold on the system database. It builds the connect string from DBPassword,
 * opens the file in place of any handle already open, and gives checked access that raises
 * ObjectClosed while nothing is open.
 */
#include "schema/Session.h"

#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"

QString Session::systemConnect() const
{
    return QStringLiteral(";pwd=") + DBPassword;
}

void Session::closeSysDB()
{
    if (SysDB)
        SysDB->Close();
    SysDB.reset();
}

bool Session::sysDBOpen() const
{
    return SysDB && SysDB->isOpen();
}

db::Database& Session::systemDatabase() const
{
    if (!sysDBOpen())
        db::raise(db::err::ObjectClosed);
    return *SysDB;
}

void Session::openSysDB(bool exclusive)
{
    // Closing first keeps a single system handle; when the open fails, SysDB has already been
    // reset.
    closeSysDB();
    SysDB = db::DBEngine::instance().OpenDatabase(DBPath, exclusive, false, systemConnect());
}
