#pragma once

#include "platform/db/Database.h"

#include <QString>
#include <array>
#include <memory>

// What the running program shares between its windows and operations: the
// system database with its path and state, and the food table's field names.
// The menu window owns one for the whole run and hands it to every screen;
// a test makes its own.
class Session {
public:
    // Path of the system database file; empty when none was found. A full path
    // or the relative "Data/WQSD13.mdb" (relative to the program's folder).
    QString DBPath;
    // The system database password, used only in the connect string ";pwd=".
    QString DBPassword;
    // The open system database; null or closed while none is open.
    std::unique_ptr<db::Database> SysDB;
    // True after DB_Open opened SysDB, false after it refused because the main
    // application's password protection is on; unchanged by a failed open.
    bool DBOpenFlg = false;
    // The names of the food table's first 50 fields, in table order.
    std::array<QString, 50> FieldNames;

    // The connect string for the system database.
    QString systemConnect() const;
    // Closes SysDB if it is open; a closed or missing one is fine.
    void closeSysDB();
    // True when SysDB is open.
    bool sysDBOpen() const;
    // The open system database; raises the engine's error when none is open.
    db::Database& systemDatabase() const;
    // Opens SysDB on the file at DBPath, closing one still open first.
    void openSysDB(bool exclusive);
};
