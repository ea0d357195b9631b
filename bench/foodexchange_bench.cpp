// The food exchange on 10,000 foods with all their fields, each beside the
// sqlite3 command doing the same rows with INSERT … SELECT over ATTACH in the
// same run:
//   BM_FoodExport  into an empty option file;
//   BM_FoodImport  into a system database that already holds 100,000 foods;
// and BM_FoodScreenOpen, the food exchange screen opened on those 100,000
// foods beside the grid's own fill of the same rows.
// Every iteration works on fresh copies made before its clock starts.
#include "exchange/CopyFoodsToExternal.h"
#include "exchange/CopyFoodsToSystem.h"
#include "exchange/FoodList.h"
#include "exchange/OptionFile.h"
#include "exchange/screens/Form_UT5.h"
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

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

// Exported and imported rows per run; the big system holds SystemFoods rows before any import.
constexpr int CopiedFoods = 10000;
constexpr int SystemFoods = 100000;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QTemporaryDir& workFolder()
{
    static QTemporaryDir folder;
    return folder;
}

QString workPath(const QString& name)
{
    return QDir(workFolder().path()).filePath(name);
}

QString systemConnect()
{
    // The connect string every open of a system database here passes, after the file gets its
    // password in files().
    return QStringLiteral(";pwd=") + schema::SystemDatabasePassword;
}

// Foods with every field set, names unique, half of them with グループ１ 0.
void addFoods(db::Database& database, int count, int source, const QString& prefix)
{
    QStringList fields{QStringLiteral("食品番号"), QStringLiteral("食品群"),
                       QStringLiteral("食品名"),   QStringLiteral("細分"),
                       QStringLiteral("廃棄率"),   QStringLiteral("エネルギー")};
    // Only a table with エネルギーＪ gets that column, so the same routine fills both system databases
    // and option files.
    const bool system = database.hasTable(schema::table::Foods, {QStringLiteral("エネルギーＪ")});
    if (system)
        fields << QStringLiteral("エネルギーＪ");
    fields << FoodCopier::copiedFields();
    fields << QStringLiteral("配布元") << QStringLiteral("グループ１")
           << QStringLiteral("グループ２");
    // One ? per column, so the placeholder count always matches fields.
    QStringList marks;
    for (qsizetype i = 0; i < fields.size(); ++i)
        marks << QStringLiteral("?");
    db::Transaction fill(database);
    db::Statement add = database.prepare(
        QStringLiteral("INSERT INTO 成分表 (") + fields.join(QLatin1Char(',')) +
        QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
    for (int i = 0; i < count; ++i) {
        // i = 42 gives food number "00042". The group cycles through entries 0 to 17 of
        // foodGroups(), so that list needs at least 18 entries. The name is prefix plus i / 100,
        // so 100 foods share a name, but with 細分 set to i % 100 the pair is unique: i = 250 gives
        // 食品2 with 細分50.
        QVariantList values{QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')),
                            schema::foodGroups().at(i % 18),
                            prefix + QString::number(i / 100),
                            QStringLiteral("細分%1").arg(i % 100),
                            double(i % 50),
                            100.0 + i % 400};
        if (system)
            values << 418.0;
        // Nutrient fields get 0.01 * (i % 1000); any other copied field gets text made from its
        // own name.
        for (const QString& f : FoodCopier::copiedFields()) {
            if (schema::nutrientFields().contains(f))
                values << 0.01 * (i % 1000);
            else
                values << f + QStringLiteral("の説明");
        }
        // 配布元 is the caller's source; グループ１ is 7 for odd i and 0 for even i; グループ２ is always 7.
        values << source << (i % 2 ? 7 : 0) << 7;
        add.run(values);
    }
    fill.commit();
}

// The made files, once per process: the system databases and a full option file.
struct Files {
    QString exportSystem; // 10,000 foods that may be taken out
    QString bigSystem;    // 100,000 foods
    QString emptyOption;
    QString fullOption; // 10,000 foods
};

const Files& files()
{
    // Made once per process. Both system databases get every system table, one USERCHECK row and
    // foods with source 1, and the big one gets 100,000 of them. The full option file gets 10,000
    // foods with source 2 under names beginning 取込.
    static const Files made = [] {
        Files f;
        f.exportSystem = workPath(QStringLiteral("export.mdb"));
        f.bigSystem = workPath(QStringLiteral("big.mdb"));
        f.emptyOption = workPath(QStringLiteral("empty.mdb"));
        f.fullOption = workPath(QStringLiteral("full.mdb"));
        for (const QString& path : {f.exportSystem, f.bigSystem}) {
            auto database = db::DBEngine::instance().defaultWorkspace().CreateDatabase(
                path, db::dbLangJapanese);
            for (const schema::Table& table : schema::systemTables())
                database->appendTableDef(schema::tableDef(*database, table));
            database->Execute(QStringLiteral("INSERT INTO USERCHECK (PWCK) VALUES (1)"));
            addFoods(*database, path == f.bigSystem ? SystemFoods : CopiedFoods, 1,
                     QStringLiteral("食品"));
            // The password is set after the fill, so every later open has to pass systemConnect().
            database->NewPassword({}, schema::SystemDatabasePassword);
        }
        CreateExternalDB(f.emptyOption);
        CreateExternalDB(f.fullOption);
        auto option = db::DBEngine::instance().defaultWorkspace().OpenDatabase(f.fullOption);
        addFoods(*option, CopiedFoods, 2, QStringLiteral("取込"));
        return f;
    }();
    return made;
}

// Removes any earlier file of that name first, because QFile::copy does not overwrite. It returns
// an empty string on failure, and each iteration reuses the same two names.
QString freshCopy(const QString& from, const QString& name)
{
    const QString to = workPath(name);
    QFile::remove(to);
    return QFile::copy(from, to) ? to : QString();
}

// The list both copiers are given: each food's ID, its group, name and 細分, and its source read as
// text, in ID order.
std::vector<FoodCopier::Food> allFoods(db::Database& source)
{
    std::vector<FoodCopier::Food> foods;
    db::Statement s = source.prepare(QStringLiteral(
        "SELECT 成分表ID, 食品群, 食品名, 細分, 配布元 FROM 成分表 ORDER BY 成分表ID"));
    while (s.step())
        foods.push_back({qint32(s.columnInt64(0)),
                         {s.value(1).toString(), s.value(2).toString(), s.value(3).toString()},
                         s.value(4).toString()});
    return foods;
}

// The sqlite3 command on target with the source attached; seconds, or -1.
double runSqlite3(const QString& target, const QString& source, const QString& insert)
{
    const Clock::time_point start = Clock::now();
    QProcess sqlite3;
    sqlite3.setStandardOutputFile(QProcess::nullDevice());
    sqlite3.start(QStringLiteral("sqlite3"),
                  {target, QStringLiteral("ATTACH '%1' AS s; %2").arg(source, insert)});
    if (!sqlite3.waitForFinished(-1) || sqlite3.exitStatus() != QProcess::NormalExit ||
        sqlite3.exitCode() != 0)
        return -1;
    return secondsSince(start);
}

// Used both as the target columns and as the columns selected from s, so the two lists stay in the
// same order.
QString copiedList()
{
    return QStringLiteral("廃棄率, エネルギー, ") +
           FoodCopier::copiedFields().join(QStringLiteral(", ")) + QStringLiteral(", 配布元");
}

void BM_FoodExport(benchmark::State& state)
{
    const Files& f = files();
    // The export trims spaces from group, name and 細分, and sets both グループ columns to 0.
    const QString insert = QStringLiteral("INSERT INTO 成分表 (食品番号, 食品群, 食品名, 細分, ") +
                           copiedList() +
                           QStringLiteral(", グループ１, グループ２) SELECT 食品番号, "
                                          "trim(食品群, ' '), trim(食品名, ' '), "
                                          "trim(細分, ' '), ") +
                           copiedList() + QStringLiteral(", 0, 0 FROM s.成分表;");
    auto system =
        db::DBEngine::instance().OpenDatabase(f.exportSystem, true, false, systemConnect());
    const std::vector<FoodCopier::Food> foods = allFoods(*system);
    double ours = 0, command = 0;
    for (auto _ : state) {
        const QString byCommand = freshCopy(f.emptyOption, QStringLiteral("cmd.mdb"));
        // The system file is closed while the command attaches it and reopened after, so the two
        // never hold it at once.
        system->Close();
        const double sqlite3 = runSqlite3(byCommand, f.exportSystem, insert);
        system =
            db::DBEngine::instance().OpenDatabase(f.exportSystem, true, false, systemConnect());
        const QString target = freshCopy(f.emptyOption, QStringLiteral("ours.mdb"));
        // This check comes after the reopen, so system is open again even when the benchmark stops
        // here.
        if (sqlite3 < 0 || target.isEmpty()) {
            state.SkipWithError("the sqlite3 command or a copy failed");
            return;
        }
        // The clock starts before OptionFile::require, so opening the option file counts in our
        // time.
        const Clock::time_point start = Clock::now();
        const std::unique_ptr<db::Database> option = OptionFile::require(target);
        CopyFoodsToExternal copy(*system, *option);
        const auto result = copy.run(foods);
        const double seconds = secondsSince(start);
        if (result.failure || result.copied != CopiedFoods) {
            state.SkipWithError("the export did not copy every food");
            return;
        }
        state.SetIterationTime(seconds);
        ours += seconds;
        command += sqlite3;
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n * 1000;
    state.counters["sqlite3_ms"] = command / n * 1000;
    state.counters["ours_vs_sqlite3"] = ours / command;
}
BENCHMARK(BM_FoodExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FoodImport(benchmark::State& state)
{
    const Files& f = files();
    // Unlike the export, the import also fills エネルギーＪ from エネルギー and keeps both グループ columns from
    // the option file.
    const QString insert = QStringLiteral("INSERT INTO 成分表 (食品番号, 食品群, 食品名, 細分, "
                                          "エネルギーＪ, ") +
                           copiedList() +
                           QStringLiteral(", グループ１, グループ２) SELECT 食品番号, "
                                          "trim(食品群, ' '), trim(食品名, ' '), "
                                          "trim(細分, ' '), round(エネルギー * 4.184), ") +
                           copiedList() + QStringLiteral(", グループ１, グループ２ FROM s.成分表;");
    double ours = 0, command = 0;
    for (auto _ : state) {
        // Each side gets its own copy of the 100,000-food system, made before any clock starts.
        const QString byCommand = freshCopy(f.bigSystem, QStringLiteral("cmd.mdb"));
        const double sqlite3 = runSqlite3(byCommand, f.fullOption, insert);
        const QString target = freshCopy(f.bigSystem, QStringLiteral("ours.mdb"));
        if (sqlite3 < 0 || target.isEmpty()) {
            state.SkipWithError("the sqlite3 command or a copy failed");
            return;
        }
        auto system = db::DBEngine::instance().OpenDatabase(target, true, false, systemConnect());
        std::vector<FoodCopier::Food> foods;
        {
            const std::unique_ptr<db::Database> listed = OptionFile::require(f.fullOption);
            foods = allFoods(*listed);
        }
        const Clock::time_point start = Clock::now();
        const std::unique_ptr<db::Database> option = OptionFile::require(f.fullOption);
        CopyFoodsToSystem copy(*option, *system);
        const auto result = copy.run(foods);
        const double seconds = secondsSince(start);
        if (result.failure || result.copied != CopiedFoods) {
            state.SkipWithError("the import did not copy every food");
            return;
        }
        state.SetIterationTime(seconds);
        ours += seconds;
        command += sqlite3;
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n * 1000;
    state.counters["sqlite3_ms"] = command / n * 1000;
    state.counters["ours_vs_sqlite3"] = ours / command;
}
BENCHMARK(BM_FoodImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The grid alone: counted, sized once, every row's cells and marker colour.
void fillGrid(db::Database& database, FlexGrid& grid)
{
    // Seven columns are set before the rows, then the count sizes the grid once, with one header
    // row.
    grid.setCols(7);
    grid.setRedraw(false);
    db::Statement count = database.prepare(FoodList::countQuery());
    count.step();
    grid.setRows(int(count.columnInt64(0)) + 1);
    auto rs = database.OpenRecordset(FoodList::query(), db::dbOpenForwardOnly);
    int row = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        ++row;
        grid.setCellChecked(row, 1, false);
        // FoodList::FieldCount fields from column 2 on, and the row colour comes from the
        // FoodList::Source field.
        setCellsFromRecord(grid, row, 2, *rs, FoodList::FieldCount);
        SetRowColor(grid, row, 1, int(rs->int64Value(FoodList::Source)));
    }
    grid.setRedraw(true);
}

void BM_FoodScreenOpen(benchmark::State& state)
{
    const Files& f = files();
    Session session;
    // Opened once for every iteration; each Form_UT5 reads it through session.SysDB.
    session.SysDB =
        db::DBEngine::instance().OpenDatabase(f.bigSystem, true, false, systemConnect());
    db::Database* system = session.SysDB.get();
    ScriptedMessageService messages;
    double screen = 0, grid = 0;
    int rows = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        {
            FlexGrid bare;
            fillGrid(*system, bare);
            // The bare grid is filled and timed first in each iteration; only the screen's
            // construction below sets the iteration time.
            grid += secondsSince(start);
        }
        start = Clock::now();
        Form_UT5 form(session, nullptr);
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        screen += seconds;
        // Rows minus the header, kept from the last iteration and checked once after the loop.
        rows = form.vsGrid1->rows() - 1;
    }
    // A wrong row count or any message box ends the benchmark with a skip, and no counters are
    // written.
    if (!messages.boxes().empty() || rows != SystemFoods) {
        state.SkipWithError("the screen did not list every food");
        return;
    }
    const double n = double(state.iterations());
    state.counters["screen_ms"] = screen / n * 1000;
    state.counters["grid_fill_ms"] = grid / n * 1000;
    state.counters["screen_vs_grid_fill"] = screen / grid;
}
BENCHMARK(BM_FoodScreenOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
