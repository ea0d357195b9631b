#pragma once

#include "maintenance/MaintenanceReport.h"

struct sqlite3;

namespace maintenance {

// Rows of every table the file has: the system tables in their order, then the others.
// With bestEffort a table that cannot be counted gets -1 instead of an error.
std::vector<TableRows> countRows(sqlite3* handle, bool bestEffort = false);

} // namespace maintenance
