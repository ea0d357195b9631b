#pragma once

#include "maintenance/MaintenanceReport.h"

#include <QString>

namespace maintenance {

// Rewrites a database without its unused space. The compact copy is made as
// the work file beside the database, synced, checked to hold every row, and
// renamed over the database in one step while the database is still held
// exclusively; until that rename the database is not touched, and whatever
// fails, the work file is removed and the database stays as it was.
class Compaction {
public:
    Compaction(QString path, QString password);

    // Deletes a work file left by an earlier run.
    void removeLeftover() const;
    CompactionReport run();

private:
    QString m_path;
    QString m_password;
};

} // namespace maintenance
