#pragma once

#include "maintenance/MaintenanceReport.h"

#include <QString>

namespace maintenance {

// Repairs a database after an interrupted write or damage. Opening the file
// rolls back an interrupted write; the file is then checked, and a file that
// fails the check is rebuilt from every row that can still be read (along its
// tables' trees, else page by page) into a new file with the same tables,
// columns, keys, relations, indexes and password, which replaces the damaged
// one by a rename. Tables and columns of the main application that we do not
// know are made again from the file's own definitions; the known definitions
// stand in only for what the damage hid. A row keeps its good values (a bad
// one becomes Null where its column allows it), and a row whose related row
// is lost is kept and counted. The damaged original is kept beside it. The
// file is held exclusively, by our lock and SQLite's, throughout; a file that
// is not ours (UTF-16 text included) is refused and left as it was.
class Repair {
public:
    // fallbackPassword goes on a rebuilt file whose own password entry was lost.
    explicit Repair(QString path, QString fallbackPassword = {});

    RepairReport run();
    // Rolls back an interrupted write and checks the file; never rebuilds it.
    RepairReport check();

    // Makes the engine's RepairDatabase run this repair.
    static void installAsEngineHandler(const QString& fallbackPassword);

private:
    RepairReport checkOrRepair(bool rebuild);

    QString m_path;
    QString m_fallbackPassword;
};

} // namespace maintenance
