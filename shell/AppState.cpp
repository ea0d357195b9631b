/*
 * Defines the run-wide globals, plus the same three helpers Session offers, working on these
 * globals.
 */
#include "shell/AppState.h"

QString DBPath;
QString DBPassword;
std::unique_ptr<db::Database> SysDB;
bool DBOpenFlg = false;

QString systemConnect()
{
    return QStringLiteral(";pwd=") + DBPassword;
}

void closeSysDB()
{
    if (SysDB)
        SysDB->Close();
    SysDB.reset();
}

bool sysDBOpen()
{
    return SysDB && SysDB->isOpen();
}
