// Dish exchange beside the sqlite3 command doing the same work: exporting
// 10,000 dishes of 3 ingredients and 3 steps into an empty option file and
// importing them back (the command copies with INSERT ... SELECT over ATTACH),
// and opening the dish screen on 50,000 dishes beside the grid's own fill of
// the same rows.
#include "exchange/DishList.h"
#include "exchange/DishTransfer.h"
#include "exchange/screens/Form_UT1.h"
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/Recordset.h"
#include "platform/db/Statement.h"
#include "platform/desktop/MessageService.h"
#include "platform/grid/FlexGrid.h"
#include "schema/FieldRoutines.h"
#include "schema/GridRecord.h"
#include "schema/Schema.h"
#include "schema/Session.h"
#include "schema/SetRowColor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

// CopiedDishes is both the number of dishes the copy database is made with and the count each
// transfer must report; ListedDishes sets the screen's expected rows; ingredients cycle through
// the Foods food rows.
constexpr int CopiedDishes = 10000;
constexpr int ListedDishes = 50000;
constexpr int Foods = 500;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One temporary folder for every file of these benchmarks, made on first use and removed with the
// QTemporaryDir at process exit.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString pathOf(const QString& name)
{
    return QDir(folder().path()).filePath(name);
}

// A system database with foods, seven categories and dishes of 3 ingredients
// and 3 steps, indexed as the main application's file is.
void makeSystem(const QString& path, int dishes)
{
    auto database =
        db::DBEngine::instance().defaultWorkspace().CreateDatabase(path, db::dbLangJapanese);
    for (const schema::Table& table : schema::systemTables())
        database->appendTableDef(schema::tableDef(*database, table));
    // Each pair gives one table and one field; every entry gets an index of that single field,
    // named after it.
    for (const auto& [table, field] :
         {std::pair{schema::table::Dishes, QStringLiteral("料理分類ID")},
          std::pair{schema::table::Ingredients, QStringLiteral("料理名ID")},
          std::pair{schema::table::Recipes, QStringLiteral("料理名ID")}}) {
        db::IndexDef index;
        index.name = field;
        index.fields << field;
        database->appendIndex(table, index);
    }
    // Foods, categories, dishes, ingredients and steps all go into this one transaction.
    db::Transaction unit(*database);
    db::Statement food =
        database->prepare(QStringLiteral("INSERT INTO 成分表 (食品番号, 食品群, 食品名, 細分, "
                                         "廃棄率, 配布元) VALUES (?, '穀類', ?, '生', 0, 0)"));
    // Food numbers are the plain strings "1" to "500", and every food gets 配布元 0.
    for (int f = 1; f <= Foods; ++f)
        food.run({QString::number(f), QStringLiteral("食品%1").arg(f)});
    db::Statement category =
        database->prepare(QStringLiteral("INSERT INTO 料理分類 (料理分類) VALUES (?)"));
    // Seven categories; the dish rows below refer to them as 1 to 7.
    for (const char16_t* name :
         {u"主食", u"主菜", u"副菜", u"汁物", u"デザート", u"飲み物", u"その他"})
        category.run({QString::fromUtf16(name)});
    db::Statement dish = database->prepare(
        QStringLiteral("INSERT INTO 料理名 (料理分類ID, 料理名, 配布元) VALUES (?, ?, ?)"));
    db::Statement ingredient = database->prepare(QStringLiteral(
        "INSERT INTO 材料 (料理名ID, 成分表ID, 分量, 調理法ID) VALUES (?, ?, ?, ?)"));
    db::Statement step = database->prepare(QStringLiteral(
        "INSERT INTO レシピ (料理名ID, 順番, 作り方, 写真ファイル) VALUES (?, ?, ?, ?)"));
    for (int d = 1; d <= dishes; ++d) {
        // For d = 10 the category is 10 % 7 + 1 = 4 and the source is 10 % 2 + 1 = 1; sources
        // alternate between 1 and 2.
        dish.run({d % 7 + 1, QStringLiteral("料理%1").arg(d), d % 2 + 1});
        for (int i = 0; i < 3; ++i) {
            // The food cycles through the 500 foods: d = 10, i = 2 gives (30 + 2) % 500 + 1 = 33.
            // Amounts are 50, 51 and 52, and the method ID is i + 1.
            ingredient.run({d, (d * 3 + i) % Foods + 1, 50.0 + i, i + 1});
            // Three steps numbered 1 to 3 with text, and an empty photo file name.
            step.run({d, i + 1,
                      QStringLiteral("手順%1: 材料を切って、%2分煮る。").arg(i + 1).arg(d % 30),
                      QString()});
        }
    }
    unit.commit();
}

// The time runs from process start to finish, so it includes the command's startup. The result is
// false if the wait fails, the process crashes or it exits non-zero; seconds is written in every
// case.
bool runSqlite3(const QString& database, const QString& sql, double* seconds)
{
    QProcess sqlite3;
    sqlite3.setStandardOutputFile(QProcess::nullDevice());
    const Clock::time_point start = Clock::now();
    sqlite3.start(QStringLiteral("sqlite3"), {database, sql});
    const bool ok = sqlite3.waitForFinished(-1) && sqlite3.exitStatus() == QProcess::NormalExit &&
                    sqlite3.exitCode() == 0;
    *seconds = secondsSince(start);
    return ok;
}

// Makes a SQL string literal by doubling each single quote: a path a'b becomes 'a''b'.
QString quoted(const QString& path)
{
    QString q = path;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The command's export: dishes the rules let out, under new keys, with their rows.
QString exportSql(const QString& system)
{
    // Attaches the system file as s and builds temp table m, which renumbers the kept dishes 1..n
    // in old-ID order. A dish is kept when its 配布元 is 1 or 2 and none of its ingredients' foods
    // has 配布元 other than 0; makeSystem gives every food 0, so all 10,000 dishes pass. The option
    // tables take the category name instead of its ID and a trimmed dish name. Ingredients and
    // steps follow through m's old-to-new mapping, all inside BEGIN…COMMIT.
    return QStringLiteral(
               "ATTACH %1 AS s; BEGIN;"
               "CREATE TEMP TABLE m AS SELECT d.料理名ID AS old, row_number() OVER (ORDER BY "
               "d.料理名ID) AS new, c.料理分類 AS cat, d.料理名 AS name, d.配布元 AS src "
               "FROM s.料理名 d JOIN s.料理分類 c ON c.料理分類ID = d.料理分類ID WHERE d.配布元 IN "
               "(1, 2) "
               "AND NOT EXISTS (SELECT 1 FROM s.材料 i JOIN s.成分表 f ON f.成分表ID = i.成分表ID "
               "WHERE i.料理名ID = d.料理名ID AND f.配布元 <> 0);"
               "INSERT INTO 料理名 (料理名ID, 料理分類, 料理名, 配布元) SELECT new, cat, "
               "trim(name), src FROM m;"
               "INSERT INTO 材料 (料理名ID, 成分表ID, 分量, 調理法ID) SELECT m.new, i.成分表ID, "
               "i.分量, "
               "i.調理法ID FROM s.材料 i JOIN m ON m.old = i.料理名ID;"
               "INSERT INTO レシピ (料理名ID, 順番, 作り方, 写真ファイル) SELECT m.new, r.順番, "
               "r.作り方, "
               "r.写真ファイル FROM s.レシピ r JOIN m ON m.old = r.料理名ID;"
               "COMMIT;")
        .arg(quoted(system));
}

// The command's import: missing categories made, dishes under new keys.
QString importSql(const QString& option)
{
    // Adds only the trimmed category names the system lacks, then numbers the dishes after the
    // current largest 料理名ID. In the empty system max() is NULL, ifnull turns it into 0, and the
    // new keys run 1 to 10,000. Categories are matched back by trimmed name to get their IDs, and
    // ingredients and steps go through m as in the export.
    return QStringLiteral(
               "ATTACH %1 AS o; BEGIN;"
               "INSERT INTO 料理分類 (料理分類) SELECT DISTINCT trim(料理分類) FROM o.料理名 "
               "WHERE trim(料理分類) NOT IN (SELECT 料理分類 FROM main.料理分類);"
               "CREATE TEMP TABLE m AS SELECT d.料理名ID AS old, (SELECT ifnull(max(料理名ID), 0) "
               "FROM "
               "main.料理名) + row_number() OVER (ORDER BY d.料理名ID) AS new, c.料理分類ID AS "
               "cat, "
               "trim(d.料理名) AS name, d.配布元 AS src FROM o.料理名 d JOIN main.料理分類 c ON "
               "c.料理分類 = trim(d.料理分類);"
               "INSERT INTO 料理名 (料理名ID, 料理分類ID, 料理名, 配布元) SELECT new, cat, name, "
               "src FROM m;"
               "INSERT INTO 材料 (料理名ID, 成分表ID, 分量, 調理法ID) SELECT m.new, i.成分表ID, "
               "i.分量, "
               "i.調理法ID FROM o.材料 i JOIN m ON m.old = i.料理名ID;"
               "INSERT INTO レシピ (料理名ID, 順番, 作り方, 写真ファイル) SELECT m.new, r.順番, "
               "r.作り方, "
               "r.写真ファイル FROM o.レシピ r JOIN m ON m.old = r.料理名ID;"
               "COMMIT;")
        .arg(quoted(option));
}

// The 10,000-dish system database, made once on first use and shared by both transfer benchmarks.
const QString& copySystem()
{
    static const QString path = [] {
        const QString p = pathOf(QStringLiteral("copy_system.mdb"));
        makeSystem(p, CopiedDishes);
        return p;
    }();
    return path;
}

// An empty system database (foods and categories only) to import into.
const QString& emptySystem()
{
    static const QString path = [] {
        const QString p = pathOf(QStringLiteral("empty_system.mdb"));
        // Zero dishes, so the loop in makeSystem adds no dish, ingredient or step rows.
        makeSystem(p, 0);
        return p;
    }();
    return path;
}

// The counter gives each call a new name, such as export_1.mdb and then export_cmd_2.mdb, so no
// iteration reuses an earlier output file.
QString freshPath(const QString& stem)
{
    static int n = 0;
    return pathOf(QStringLiteral("%1_%2.mdb").arg(stem).arg(++n));
}

DishTransfer::Outcome transfer(db::Database& system, db::Database& option,
                               DishTransfer::Direction direction,
                               const std::vector<DishRef>& dishes)
{
    // One DishTransfer per call; run gets the dish list and an empty second argument.
    DishTransfer t(system, option, direction);
    return t.run(dishes, {});
}

void BM_DishExport10000(benchmark::State& state)
{
    const QString& systemPath = copySystem();
    double ours = 0, command = 0, listed = 0;
    for (auto _ : state) {
        const QString target = freshPath(QStringLiteral("export"));
        const QString commandTarget = freshPath(QStringLiteral("export_cmd"));
        // Both sides start from their own empty option file made the same way.
        CreateExternalDB(target);
        CreateExternalDB(commandTarget);
        double seconds = 0;
        // The command finishes before our side opens any database, so the two never run at the
        // same time.
        if (!runSqlite3(commandTarget, exportSql(systemPath), &seconds)) {
            state.SkipWithError("the sqlite3 command failed");
            return;
        }
        command += seconds;
        const Clock::time_point start = Clock::now();
        {
            auto system = db::DBEngine::instance().OpenDatabase(systemPath, true);
            auto option = db::DBEngine::instance().defaultWorkspace().OpenDatabase(target);
            std::vector<DishRef> dishes = DishList::systemDishes(*system);
            // The part of our time spent opening both files and listing the dishes, reported as
            // open_and_list_ms.
            listed += secondsSince(start);
            const auto outcome =
                transfer(*system, *option, DishTransfer::Direction::ToOption, dishes);
            // Every one of the 10,000 dishes must be copied without error, or the benchmark stops
            // with a skip.
            if (outcome.copied != CopiedDishes || outcome.error) {
                state.SkipWithError("not every dish was copied");
                return;
            }
        }
        const double s = secondsSince(start);
        ours += s;
        // With manual time, only our side sets the iteration time; the command's time goes only
        // into the counters.
        state.SetIterationTime(s);
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n * 1000;
    state.counters["sqlite3_ms"] = command / n * 1000;
    // A ratio of totals: 3.0 s of ours against 1.5 s of the command over the three runs gives 2.0.
    state.counters["ours_vs_sqlite3"] = ours / command;
    state.counters["open_and_list_ms"] = listed / n * 1000;
}
BENCHMARK(BM_DishExport10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DishImport10000(benchmark::State& state)
{
    // The option file of 10,000 dishes, made by the export.
    const QString option = pathOf(QStringLiteral("import_source.mdb"));
    // Made by our own export on the first run and kept in the shared folder, so later runs skip
    // this step.
    if (!QFile::exists(option)) {
        CreateExternalDB(option);
        auto system = db::DBEngine::instance().OpenDatabase(copySystem(), true);
        auto target = db::DBEngine::instance().defaultWorkspace().OpenDatabase(option);
        transfer(*system, *target, DishTransfer::Direction::ToOption,
                 DishList::systemDishes(*system));
    }
    double ours = 0, command = 0, listed = 0;
    for (auto _ : state) {
        const QString target = freshPath(QStringLiteral("import"));
        const QString commandTarget = freshPath(QStringLiteral("import_cmd"));
        // Both targets are fresh copies of the empty system, so the command and our import start
        // from the same content.
        if (!QFile::copy(emptySystem(), target) || !QFile::copy(emptySystem(), commandTarget)) {
            state.SkipWithError("no copy of the system database");
            return;
        }
        double seconds = 0;
        if (!runSqlite3(commandTarget, importSql(option), &seconds)) {
            state.SkipWithError("the sqlite3 command failed");
            return;
        }
        command += seconds;
        const Clock::time_point start = Clock::now();
        {
            // The target is a copy of the system database, so the transfer below writes into it,
            // reading from the option file.
            auto system = db::DBEngine::instance().OpenDatabase(target, true);
            auto source = db::DBEngine::instance().defaultWorkspace().OpenDatabase(option);
            const std::vector<DishRef> dishes = DishList::optionDishes(*source);
            listed += secondsSince(start);
            const auto outcome =
                transfer(*system, *source, DishTransfer::Direction::ToSystem, dishes);
            if (outcome.copied != CopiedDishes || outcome.error) {
                state.SkipWithError("not every dish was copied");
                return;
            }
        }
        const double s = secondsSince(start);
        ours += s;
        state.SetIterationTime(s);
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n * 1000;
    state.counters["sqlite3_ms"] = command / n * 1000;
    state.counters["ours_vs_sqlite3"] = ours / command;
    state.counters["open_and_list_ms"] = listed / n * 1000;
}
BENCHMARK(BM_DishImport10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The grid's own fill of the screen's rows: count, then the query stepped into
// the grid with the marker cells coloured.
void fillDishGrid(db::Database& database, FlexGrid& grid)
{
    // Redraw stays off for the whole fill and is turned back on after the last row.
    grid.setRedraw(false);
    grid.setFormatString(QStringLiteral("| 選択 | 料理分類 | 料理名 | 料理名ID | 配布元"));
    grid.setColBoolean(1);
    long long n = 0;
    {
        db::Statement count = database.prepare(DishList::systemCountQuery());
        if (count.step())
            n = count.columnInt64(0);
    }
    // Sized once from the count, with one extra row for the header; a count of 0 leaves only the
    // header.
    grid.setRows(int(n) + 1);
    auto rs = database.OpenRecordset(DishList::systemQuery(), db::dbOpenForwardOnly);
    int row = 0;
    while (!rs->Eof()) {
        ++row;
        grid.setCellChecked(row, 1, false);
        setCellsFromRecord(grid, row, 2, *rs, 4);
        SetRowColor(grid, row, 1, int(rs->int64Value(3)));
        rs->MoveNext();
    }
    grid.setRedraw(true);
}

void BM_DishScreenOpen50000(benchmark::State& state)
{
    // The 50,000-dish database is made once and reused by later runs of this benchmark.
    static const QString path = [] {
        const QString p = pathOf(QStringLiteral("list_system.mdb"));
        makeSystem(p, ListedDishes);
        return p;
    }();
    ScriptedMessageService messages;
    Session session;
    // Shared, as the menu opens it: an exclusive open would keep the sqlite3
    // command out of the file.
    session.SysDB = db::DBEngine::instance().OpenDatabase(path, false);
    double screen = 0, grid = 0, command = 0;
    // Each iteration runs the command on the list query, then the bare grid fill, and last the
    // screen; only the screen's construction sets the iteration time.
    for (auto _ : state) {
        double seconds = 0;
        // The command has no Japanese collation; it sorts by code point.
        QString query = DishList::systemQuery();
        // The collation clause is removed so the command can run the same query.
        query.remove(QStringLiteral(" COLLATE JAPANESE"));
        if (!runSqlite3(path, query, &seconds)) {
            state.SkipWithError("the sqlite3 command failed");
            return;
        }
        command += seconds;
        {
            FlexGrid bare;
            const Clock::time_point start = Clock::now();
            fillDishGrid(*session.SysDB, bare);
            grid += secondsSince(start);
        }
        const Clock::time_point start = Clock::now();
        Form_UT1 form(session, nullptr);
        const double s = secondsSince(start);
        // The screen must show 50,001 rows, the header plus every dish, and show no message box.
        if (form.vsGrid1->rows() != ListedDishes + 1 || !messages.boxes().empty()) {
            state.SkipWithError("the screen did not list every dish");
            return;
        }
        screen += s;
        state.SetIterationTime(s);
    }
    const double n = double(state.iterations());
    state.counters["screen_ms"] = screen / n * 1000;
    state.counters["grid_fill_ms"] = grid / n * 1000;
    state.counters["sqlite3_ms"] = command / n * 1000;
    // Above 1, the screen takes longer than filling a bare grid with the same rows.
    state.counters["screen_vs_grid_fill"] = screen / grid;
}
BENCHMARK(BM_DishScreenOpen50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
