#pragma once

#include "tools/sampledb/FoodNameShortener.h"
#include "tools/sampledb/ReferenceFood.h"
#include "tools/sampledb/SampleOptions.h"
#include "tools/sampledb/SampleRandom.h"

#include <QHash>
#include <QString>
#include <utility>
#include <vector>

namespace db {
class Database;
}

// Makes a system database as the main application has it: its tables, keys,
// indexes and relations, the published foods as initial data, and user foods,
// dishes and diet records on top, all from one seed.
class SampleDatabaseMaker {
public:
    explicit SampleDatabaseMaker(const SampleOptions& options);

    // Makes options.output, which must not exist. On failure the message says
    // why ("Error 3204：..." for an engine error) and a file this call created is
    // removed again; an existing file is never touched.
    bool make(QString* error);

    // Rows per table of the made file, in table order.
    const std::vector<std::pair<QString, qint64>>& rowCounts() const { return m_rowCounts; }

private:
    struct UserFood {
        qint64 id = 0;
        int code = 1;
        bool inDiet = true;
    };

    bool loadReferenceFoods(QString* error);
    void createTables(db::Database& database);
    void createIndexes(db::Database& database);
    void createRelations(db::Database& database);
    void writeFoods(db::Database& database);
    void writeDishes(db::Database& database);
    void writeDiet(db::Database& database);
    void writeUserCheck(db::Database& database);
    void countRows(db::Database& database);
    qint64 foodRowId(const char* foodId) const;

    SampleOptions m_options;
    SampleRandom m_random;
    FoodNameShortener m_names;
    std::vector<ReferenceFood> m_reference;
    QHash<QString, qint64> m_rowIdByFoodId;
    std::vector<UserFood> m_userFoods;
    std::vector<qint64> m_realDietFoods;
    std::vector<qint64> m_userDietFoods;
    std::vector<std::pair<QString, qint64>> m_rowCounts;
};
