#pragma once

#include "maintenance/MaintenanceReport.h"

struct sqlite3;

namespace maintenance {

// Rows of each table of the system database that the file has, in the tables'
// order. With bestEffort a table that cannot be counted gets -1 instead of an error.
std::vector<TableRows> countRows(sqlite3* handle, bool bestEffort = false);

} // namespace maintenance
