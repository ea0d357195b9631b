#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace maintenance {

struct TableRows {
    QString table;
    qint64 rows = -1; // -1: could not be counted
};

struct CompactionReport {
    QString path;
    qint64 bytesBefore = 0;
    qint64 bytesAfter = 0;
    std::vector<TableRows> rows; // the same before and after: the copy is checked for it
};

struct RepairReport {
    struct Table {
        QString table;
        qint64 before = -1;    // rows SQLite could still count in the damaged file; -1: none
        qint64 recovered = 0;  // rows in the repaired file
        qint64 rejected = 0;   // read, but refused by the table's own rules even without bad values
        qint64 nulled = 0;     // kept with values that did not fit set to Null
        qint64 parentLost = 0; // kept, though the row they refer to is lost
        bool known = true;     // one of the system database's own tables
        bool lost = false;     // the table itself could not be made again
    };

    QString path;
    bool intact = false;  // the check passed and the file was left as it was
    QStringList problems; // the check's first findings
    qint64 bytesBefore = 0;
    qint64 bytesAfter = 0;
    QString damagedCopy; // where the damaged original was kept
    std::vector<Table> tables;
    int unreadableCells = 0;
    int lostTables = 0;
    int unattributedRows = 0;
    int damagedPages = 0;
    bool passwordRestored = false; // the file's own password entry was lost; the known one was set
    QStringList notes;
};

} // namespace maintenance
