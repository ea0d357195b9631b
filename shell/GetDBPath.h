#pragma once

#include <QString>

// Finds the system database: the program's stored "DBPath", else the data
// folder below the main application's installation folder, else
// "Data/WQSD13.mdb" below the working directory (returned relative). Names
// match without regard to letter case. Empty when none of them exists.
QString GetDBPath();
