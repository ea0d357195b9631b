#pragma once

#include "maintenance/MaintenanceReport.h"

#include <QString>

namespace maintenance {

// Rewrites a database without its unused space. The database is held
// exclusively, by our lock and by SQLite's own, from the first read to the
// rename, so no program can write to it meanwhile; a program in the middle of
// writing makes the compaction refuse instead. The compact copy is made in a
// work file of this run's own beside the database, synced, checked to hold
// every row, and renamed over the database in one step; until that rename the
// database is not touched, and whatever fails, the work file is removed and
// the database stays as it was.
class Compaction {
public:
    Compaction(QString path, QString password);

    // Clears work files that interrupted runs left beside the database.
    void removeLeftover() const;
    CompactionReport run();

private:
    QString m_path;
    QString m_password;
};

} // namespace maintenance
