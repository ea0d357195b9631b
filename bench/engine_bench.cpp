// Engine figures: the next free food number and the usage check of a food.
//
//   wqs-bench --benchmark_filter=NextFoodNumber
//   WQS_BENCH_BIG_DB=big.mdb wqs-bench --benchmark_filter=Usage
//
// big.mdb comes from: wqs-sampledb big.mdb --foods 100000 --diet-rows 3000000

#include "foods/FoodUsage.h"
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/Statement.h"
#include "platform/desktop/MessageService.h"
#include "schema/FieldRoutines.h"
#include "schema/Schema.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

// 99,998 user numbers taken: 00001-A .. 99999-A but for 77777-A.
db::Database& foodsWithNumbersTaken()
{
    // The folder is static so the database file in it lasts for the whole process; this folder and
    // the database below are each made once, on the first call.
    static QTemporaryDir dir;
    // The lambda runs only on the first call, so every later benchmark run reuses the same filled
    // database.
    static std::unique_ptr<db::Database> database = [] {
        auto d = db::DBEngine::instance().defaultWorkspace().CreateDatabase(
            dir.filePath(QStringLiteral("numbers.mdb")), db::dbLangJapanese);
        d->appendTableDef(schema::tableDef(*d, schema::systemFoodTable()));
        // The index on 食品番号 is added before any row goes in, so each insert below also updates it.
        d->appendIndex(schema::table::Foods,
                       {QStringLiteral("食品番号"), {QStringLiteral("食品番号")}, false, false});
        // All 99,998 inserts share this one transaction, and the commit after the loop ends it.
        db::Transaction tx(*d);
        db::Statement insert =
            d->prepare(QStringLiteral("INSERT INTO 成分表 (食品番号, 食品群, 食品名, 細分, 廃棄率) "
                                      "VALUES (?, '穀類', ?, 'x', 0)"));
        // With LastFoodNumber at 99999, as the comment above the function has it, skipping 77777
        // leaves exactly one free number, so the result is known in advance.
        for (int n = 1; n <= schema::LastFoodNumber; ++n) {
            if (n != 77777)
                insert.run({schema::foodNumber(n), QString::number(n)});
        }
        tx.commit();
        return d;
    }();
    return *database;
}

void NextFoodNumber99998Taken(benchmark::State& state)
{
    db::Database& database = foodsWithNumbersTaken();
    ScriptedMessageService quiet;
    for (auto _ : state) {
        const QString next = NextFoodNumber(database);
        // Only "77777-A" is right, because it is the one number the loop above left out; any other
        // answer marks the run with an error.
        if (next != QStringLiteral("77777-A"))
            state.SkipWithError("wrong number");
        // Keeps the returned string alive so the call cannot be optimised away.
        benchmark::DoNotOptimize(next);
    }
}
BENCHMARK(NextFoodNumber99998Taken)->Unit(benchmark::kMillisecond);

// The food whose diet-record count is the median, and the one used most.
struct BigDatabase {
    QString path;
    qint32 typicalFood = 0;
    qint32 busiestFood = 0;
    long dietRows = 0;
};

std::unique_ptr<db::Database> openBig(const QString& path)
{
    return db::DBEngine::instance().OpenDatabase(
        path, true, false, QStringLiteral(";pwd=") + schema::SystemDatabasePassword);
}

const BigDatabase* bigDatabase()
{
    // Worked out once; when WQS_BENCH_BIG_DB is unset the result is nullopt, and every later call
    // returns nullptr without checking again.
    static const std::optional<BigDatabase> big = []() -> std::optional<BigDatabase> {
        const QString path = qEnvironmentVariable("WQS_BENCH_BIG_DB");
        if (path.isEmpty())
            return std::nullopt;
        BigDatabase b;
        b.path = path;
        auto database = openBig(path);
        db::Statement rows = database->prepare(QStringLiteral("SELECT count(*) FROM 摂取食品"));
        rows.step();
        b.dietRows = long(rows.columnInt64(0));
        // Counts ascend, so the middle entry is the median food and the last is the busiest. For
        // counts 1, 2, 5, 9 and 40, size()/2 is 2, which picks the food with 5 uses, and back()
        // picks the one with 40.
        db::Statement usage = database->prepare(QStringLiteral(
            "SELECT 成分表ID, count(*) AS n FROM 摂取食品 GROUP BY 成分表ID ORDER BY n"));
        std::vector<qint32> foods;
        while (usage.step())
            foods.push_back(qint32(usage.columnInt64(0)));
        if (!foods.empty()) {
            b.typicalFood = foods[foods.size() / 2];
            b.busiestFood = foods.back();
        }
        return b;
    }();
    return big ? &*big : nullptr;
}

// Skips when there is no big database, times FoodUsage::find for one food, then reports the
// database size and that food's use count as counters.
void usage(benchmark::State& state, bool busiest)
{
    const BigDatabase* big = bigDatabase();
    if (!big) {
        state.SkipWithError(
            "set WQS_BENCH_BIG_DB to a database made by wqs-sampledb --foods 100000 "
            "--diet-rows 3000000");
        return;
    }
    // Opened for this benchmark only: the others open the same file exclusively.
    auto database = openBig(big->path);
    const qint32 food = busiest ? big->busiestFood : big->typicalFood;
    long uses = 0;
    for (auto _ : state) {
        const FoodUsage found = FoodUsage::find(*database, food);
        // Only the last iteration's dietCount is kept; it is reported after the loop.
        uses = found.dietCount;
        benchmark::DoNotOptimize(found);
    }
    state.counters["diet_rows_in_db"] = double(big->dietRows);
    state.counters["uses_of_food"] = double(uses);
}

void UsageCheckTypicalFood(benchmark::State& state)
{
    usage(state, false);
}
void UsageCheckBusiestFood(benchmark::State& state)
{
    usage(state, true);
}
BENCHMARK(UsageCheckTypicalFood)->Unit(benchmark::kMillisecond);
BENCHMARK(UsageCheckBusiestFood)->Unit(benchmark::kMillisecond);

} // namespace
