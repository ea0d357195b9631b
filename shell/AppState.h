#pragma once

#include "platform/db/Database.h"

#include <QString>

#include <memory>

// The state every screen shares for the whole run.

// Path of the system database file; empty when none was found. A full path or
// the relative "Data/WQSD13.mdb" (relative to the program's folder).
extern QString DBPath;
// The system database password, used only in the connect string ";pwd=".
extern QString DBPassword;
// The open system database; null or closed while none is open.
extern std::unique_ptr<db::Database> SysDB;
// True after DB_Open opened SysDB, false after it refused because the main
// application's password protection is on; unchanged by a failed open.
extern bool DBOpenFlg;

// The connect string for the system database.
QString systemConnect();
// Closes SysDB if it is open; a closed or missing one is fine.
void closeSysDB();
// True when SysDB is open.
bool sysDBOpen();
