#pragma once

#include "exchange/ProgressCounter.h"
#include "platform/db/DbError.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class Database;
}

// Deletes records of an option file by key, each record with the rows that
// belong to it as one unit, the whole run reaching the disk once.
class OptionDeletion {
public:
    // What one record is: its table and key, and the tables whose rows refer
    // to it by the same key field.
    struct Kind {
        QString table;
        QString keyField;
        QStringList dependentTables;
    };
    static Kind dishes(); // 料理名 with its 材料 and レシピ
    static Kind foods();  // 成分表 alone

    struct Outcome {
        int deleted = 0;
        std::optional<db::Error> error; // stopped the run at keys[failedIndex]
        int failedIndex = -1;
        bool kept = true; // false: none of the deletions reported lasted
    };

    // done(index, found) after each record's unit; found is false when the
    // file no longer had the record (nothing else is deleted then).
    static Outcome run(db::Database& option, const Kind& kind, const std::vector<qint64>& keys,
                       const std::function<void(int index, bool found)>& done,
                       const ProgressFn& progress = {});
};
