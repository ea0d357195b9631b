// The food list's grid against the sqlite3 command reading the same query, and
// the grid's sort, on 100,000 foods. WQS_BENCH_FOODS_DB names a database with
// a 成分表 table (WQS_BENCH_FOODS_PWD its password, if it has one); without it
// one is made in a temporary folder.
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/Recordset.h"
#include "platform/db/Statement.h"
#include "platform/grid/FlexGrid.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridStore.h"
#include "schema/GridRecord.h"
#include "schema/Schema.h"
#include "schema/SetRowColor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <sqlite3.h>

namespace {

// Rows that makeFoods writes, and the row count BM_FoodListFill expects (plus the header row) when
// the database was generated here.
constexpr int FoodCount = 100000;

// The food list's query, as the screen sends it.
const QString ListQuery = QStringLiteral(
    "SELECT 成分表ID, 食品番号, 食品群, 食品名, 細分, 廃棄率, エネルギー, エネルギーＪ, 水分, "
    "たんぱく質, 脂質, 炭水化物, 灰分, ナトリウム, カリウム, カルシウム, マグネシウム, リン, 鉄, "
    "亜鉛, 銅,レチノール, カロテン, ビタミンＡ, ビタミンＤ, ビタミンＥ, ビタミンＫ, ビタミンＢ１, "
    "ビタミンＢ２, ナイアシン, ビタミンＢ６, ビタミンＢ１２, 葉酸, パントテン酸, ビタミンＣ, "
    "マンガン, "
    "飽和脂肪酸, 一価不飽和脂肪酸, 多価不飽和脂肪酸,コレステロール, 水溶性食物繊維,不溶性食物繊維, "
    "食物繊維総量,食塩相当量, 備考, 補足, 別名, 分量目安, 検索, 配布元 FROM 成分表 ORDER BY "
    "成分表ID;");

// Columns in ListQuery: index 0 is 成分表ID and index 49 is 配布元, which fillFoodList reads as
// ListFields - 1 for the row colour.
constexpr int ListFields = 50;

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a run cannot make a figure negative
// or inflate it.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Peak resident size of this process in MB, and a way to start a new peak
// (writing 5 to clear_refs resets VmHWM on Linux).
double peakMegabytes()
{
    // Returns -1 when the status file cannot be read (any system without /proc) or has no VmHWM
    // line; a line "VmHWM:   204800 kB" gives 204800 / 1024 = 200 MB.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

bool resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // True only when the file opens and exactly the one byte is written; callers then report -1
    // instead of a peak that could include earlier benchmarks.
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Plausible foods: names from kana and kanji pieces, numbers with one or two
// decimals, some Nulls, the four distribution codes.
void makeFoods(const QString& path)
{
    auto database =
        db::DBEngine::instance().defaultWorkspace().CreateDatabase(path, db::dbLangJapanese);
    const schema::Table& table = schema::systemFoodTable();
    database->appendTableDef(schema::tableDef(*database, table));

    // One placeholder per field of the table, so each row's values below must come in the table's
    // field order and number.
    QStringList names;
    for (const auto& f : table.fields)
        names << f.name;
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    db::Statement insert =
        database->prepare(QStringLiteral("INSERT INTO 成分表 (%1) VALUES (%2)")
                              .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));

    const QStringList heads = {
        QStringLiteral("こめ"),     QStringLiteral("だいこん"), QStringLiteral("にんじん"),
        QStringLiteral("さば"),     QStringLiteral("とうふ"),   QStringLiteral("りんご"),
        QStringLiteral("ぶたにく"), QStringLiteral("わかめ"),   QStringLiteral("しいたけ"),
        QStringLiteral("たまご"),   QStringLiteral("アジ"),     QStringLiteral("キャベツ")};
    const QStringList tails = {QStringLiteral("漬"), QStringLiteral("煮"), QStringLiteral("焼"),
                               QStringLiteral("干"), QStringLiteral("揚"), QStringLiteral("蒸")};
    const QStringList cuts = {QStringLiteral("生"), QStringLiteral("ゆで"), QStringLiteral("焼き"),
                              QStringLiteral("水煮缶詰"), QStringLiteral("乾")};
    const QStringList& groups = schema::foodGroups();

    // A fixed seed, so every generated database holds the same foods and runs can be compared.
    std::mt19937 random(20240401);
    auto pick = [&](const QStringList& list) {
        return list[int(random() % std::uint32_t(list.size()))];
    };
    // True for draws 0..percent-1 out of 0..99, so chance(5) makes a value Null about once in
    // twenty rows.
    auto chance = [&](int percent) { return int(random() % 100) < percent; };
    auto amount = [&](double high) {
        // A uniform value in [0, high] rounded to two decimals: 123.456 becomes 12345.6, rounds to
        // 12346, then 123.46.
        return std::round(std::uniform_real_distribution<double>(0, high)(random) * 100) / 100;
    };

    // One transaction around all 100,000 inserts, so the rows are committed once at the end.
    db::Transaction transaction(*database);
    const int fieldCount = int(table.fields.size());
    for (int id = 1; id <= FoodCount; ++id) {
        QVariantList v;
        v.reserve(fieldCount);
        // The food number is the id zero-padded to five digits (42 gives "00042"); the name adds
        // id % 997, so id 1000 ends in 3.
        v << id << QStringLiteral("%1").arg(id, 5, 10, QLatin1Char('0')) << pick(groups)
          << pick(heads) + pick(tails) + QString::number(id % 997) << pick(cuts) << amount(60);
        const double energy = amount(900);
        v << (chance(5) ? QVariant() : QVariant(energy));
        // The second energy is the first times 4.184, rounded, but each is made Null on its own
        // draw, so either can be Null while the other is set.
        v << (chance(5) ? QVariant() : QVariant(std::round(energy * 4.184)));
        // Every third of the 36 values (n = 0, 3, 6, ...) ranges up to 5000, the others up to 50.
        for (int n = 0; n < 36; ++n)
            v << (chance(12) ? QVariant() : QVariant(amount(n % 3 == 0 ? 5000 : 50)));
        v << (chance(60) ? QVariant() : QVariant(QStringLiteral("試料は国産品、市販品の平均値")));
        v << (chance(70) ? QVariant() : QVariant(QStringLiteral("別表参照")));
        v << (chance(50) ? QVariant() : QVariant(pick(heads)));
        v << (chance(40) ? QVariant() : QVariant(QStringLiteral("1個=%1g").arg(id % 300 + 5)));
        // An empty string, not Null, for this field in every row.
        v << QString();
        // A code 0..3 for the distribution source, then id % 30000 for each of the last two
        // fields.
        v << int(random() % 4) << id % 30000 << id % 30000;
        insert.run(v);
    }
    transaction.commit();
}

std::unique_ptr<db::Database> openFoods(const QString& path)
{
    const QString password = qEnvironmentVariable("WQS_BENCH_FOODS_PWD");
    // With no password in the environment no connect string is passed; otherwise it is ";pwd="
    // followed by the password.
    return db::DBEngine::instance().OpenDatabase(
        path, false, false, password.isEmpty() ? QString() : QStringLiteral(";pwd=") + password);
}

const QString& foodsDatabase()
{
    // The folder lives until the program exits, and the path is computed once, so every benchmark
    // in the run shares one generated file.
    static QTemporaryDir folder;
    static QString path = [] {
        const QString given = qEnvironmentVariable("WQS_BENCH_FOODS_DB");
        // A given path is used as it stands; nothing is generated in it.
        if (!given.isEmpty())
            return given;
        const QString made = QDir(folder.path()).filePath(QStringLiteral("foods.mdb"));
        makeFoods(made);
        return made;
    }();
    return path;
}

// The food list's fill: drawing off, a counting pass, then the rows read
// forward-only into the grid, the food-number cell coloured by 配布元.
// Returns the seconds of the counting pass.
double fillFoodList(db::Database& database, FlexGrid& grid)
{
    grid.setRedraw(false);
    const Clock::time_point countStart = Clock::now();
    long count = 0;
    {
        // A dynaset is moved to its last row so RecordCount covers the whole set; on an empty set
        // there is no last row, so MoveLast is skipped.
        auto keys = database.OpenRecordset(ListQuery, db::dbOpenDynaset);
        if (!keys->Eof())
            keys->MoveLast();
        // The block closes this recordset before the forward-only one opens.
        count = keys->RecordCount();
    }
    const double countSeconds = secondsSince(countStart);

    auto rs = database.OpenRecordset(ListQuery, db::dbOpenForwardOnly);
    // Row 0 and column 0 are headers, so field c goes to column c + 1 and the n-th record to row
    // n.
    grid.setCols(ListFields + 1);
    grid.setRows(int(count) + 1);
    for (int c = 0; c < ListFields; ++c)
        grid.setTextMatrix(0, c + 1, rs->fieldName(c));
    int row = 0;
    while (!rs->Eof()) {
        ++row;
        setCellsFromRecord(grid, row, 1, *rs, ListFields);
        // Colours column 2, which holds 食品番号 (field 1), from the integer in 配布元, the last field.
        SetRowColor(grid, row, 2, int(rs->int64Value(ListFields - 1)));
        rs->MoveNext();
    }
    // A current row is set only when there is at least one data row.
    if (grid.rows() > 1)
        grid.setRow(1);
    // Hides 成分表ID, エネルギーＪ, 検索 and 配布元 (fields 0, 7, 48 and 49).
    for (int c : {1, 8, 49, 50})
        grid.setColHidden(c, true);
    grid.setColWidth(-1, 800);
    grid.setRowHeight(-1, 440);
    grid.setRowHeight(0, 660);
    grid.setColWidth(0, 120);
    // Widens 食品群, 食品名 and 細分, and 備考 through 分量目安.
    for (int c : {3, 4, 5, 45, 46, 47, 48})
        grid.setColWidth(c, 1500);
    grid.setRedraw(true);
    // The caller subtracts this from its own timing, so the counting pass is reported apart from
    // the fill.
    return countSeconds;
}

double runSqlite3(const QString& path)
{
    QProcess sqlite3;
    // Output goes to the null device, so only the reading and formatting are timed, with no pipe
    // to drain.
    sqlite3.setStandardOutputFile(QProcess::nullDevice());
    const Clock::time_point start = Clock::now();
    sqlite3.start(QStringLiteral("sqlite3"), {path, ListQuery});
    // Returns -1 if the command does not finish, crashes or exits non-zero; the time includes
    // starting the process.
    if (!sqlite3.waitForFinished(-1) || sqlite3.exitStatus() != QProcess::NormalExit ||
        sqlite3.exitCode() != 0)
        return -1;
    return secondsSince(start);
}

void BM_FoodListFill(benchmark::State& state)
{
    const QString& path = foodsDatabase();
    auto database = openFoods(path);
    // Taken before the reset and reported as before_MB, the size already reached when the loop
    // starts.
    const double baseline = peakMegabytes();
    const bool peakReset = resetPeak();
    double fill = 0, count = 0, command = 0;
    for (auto _ : state) {
        const double sqlite3 = runSqlite3(path);
        if (sqlite3 < 0) {
            state.SkipWithError("the sqlite3 command failed");
            return;
        }
        // A new grid each iteration, so every fill starts from an empty widget.
        FlexGrid grid;
        const Clock::time_point start = Clock::now();
        const double counting = fillFoodList(*database, grid);
        const double seconds = secondsSince(start);
        // The count is checked only on the generated database, since a database named in the
        // environment may hold any number of foods.
        if (grid.rows() != FoodCount + 1 && qEnvironmentVariableIsEmpty("WQS_BENCH_FOODS_DB")) {
            state.SkipWithError("the grid did not get every food");
            return;
        }
        // Manual time is the fill alone; the counting pass goes to count_pass_ms.
        state.SetIterationTime(seconds - counting);
        fill += seconds - counting;
        count += counting;
        command += sqlite3;
    }
    const double n = double(state.iterations());
    state.counters["fill_ms"] = fill / n * 1000;
    state.counters["count_pass_ms"] = count / n * 1000;
    state.counters["sqlite3_ms"] = command / n * 1000;
    // Ratios are of sums over the iterations: fills of 1.2 s against commands of 0.4 s in total
    // give 3.0.
    state.counters["fill_vs_sqlite3"] = fill / command;
    state.counters["fill_and_count_vs_sqlite3"] = (fill + count) / command;
    // -1 when the peak could not be reset, since VmHWM would then still hold earlier peaks.
    state.counters["peak_MB"] = peakReset ? peakMegabytes() : -1;
    state.counters["before_MB"] = baseline;
}
// UseManualTime makes the reported time the SetIterationTime values rather than the whole loop
// body.
BENCHMARK(BM_FoodListFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The engine's figure: the list query read forward-only into the grid's own
// storage (no widget), beside a bare sqlite3_step loop that reads every value
// of the same query, both against the sqlite3 command.
void BM_FoodListIntoStore(benchmark::State& state)
{
    const QString& path = foodsDatabase();
    auto database = openFoods(path);
    const bool peakReset = resetPeak();
    double load = 0, bare = 0, command = 0;
    for (auto _ : state) {
        const double sqlite3 = runSqlite3(path);
        if (sqlite3 < 0) {
            state.SkipWithError("the sqlite3 command failed");
            return;
        }
        command += sqlite3;

        Clock::time_point start = Clock::now();
        {
            // The statement lives inside the block, so finalizing it falls inside the bare timing.
            db::Statement s = database->prepare(ListQuery);
            double sum = 0;
            while (s.step()) {
                for (int c = 0; c < ListFields; ++c) {
                    // Numbers are read as doubles and texts add their byte length, with the text
                    // pointer passed to DoNotOptimize so reading it is not dropped; Null and blob
                    // values are skipped.
                    switch (sqlite3_column_type(s.handle(), c)) {
                    case SQLITE_INTEGER:
                    case SQLITE_FLOAT:
                        sum += sqlite3_column_double(s.handle(), c);
                        break;
                    case SQLITE_TEXT:
                        sum += sqlite3_column_bytes(s.handle(), c);
                        benchmark::DoNotOptimize(sqlite3_column_text(s.handle(), c));
                        break;
                    default:
                        break;
                    }
                }
            }
            benchmark::DoNotOptimize(sum);
        }
        bare += secondsSince(start);

        // Counted first, as the screen does, so the storage is sized once.
        start = Clock::now();
        GridStore store;
        // One column more than the query, leaving column 0 free as in the grid.
        store.setColCount(ListFields + 1);
        {
            auto keys = database->OpenRecordset(ListQuery, db::dbOpenDynaset);
            if (!keys->Eof())
                keys->MoveLast();
            // One row more for the header row 0, so rows 1..count take the records.
            store.setRowCount(int(keys->RecordCount()) + 1);
        }
        auto rs = database->OpenRecordset(ListQuery, db::dbOpenForwardOnly);
        int row = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            ++row;
            for (int c = 0; c < ListFields; ++c) {
                // The value's storage picks the typed setter; any other storage, such as a Null,
                // clears the cell.
                switch (rs->storage(c)) {
                case db::Storage::Integer:
                    store.setInteger(row, c + 1, rs->int64Value(c));
                    break;
                case db::Storage::Real:
                    store.setReal(row, c + 1, rs->doubleValue(c));
                    break;
                case db::Storage::Text:
                    store.setText(row, c + 1, rs->utf8Value(c));
                    break;
                default:
                    store.clear(row, c + 1);
                    break;
                }
            }
        }
        const double seconds = secondsSince(start);
        load += seconds;
        state.SetIterationTime(seconds);
        // Keeps the store in use, so the loading cannot be optimized away.
        benchmark::DoNotOptimize(store.rowCount());
    }
    const double n = double(state.iterations());
    state.counters["store_ms"] = load / n * 1000;
    state.counters["bare_step_ms"] = bare / n * 1000;
    state.counters["sqlite3_ms"] = command / n * 1000;
    state.counters["store_vs_sqlite3"] = load / command;
    state.counters["bare_vs_sqlite3"] = bare / command;
    state.counters["peak_MB"] = peakReset ? peakMegabytes() : -1;
}
BENCHMARK(BM_FoodListIntoStore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Refilling the same grid (the redisplay button) must not grow it.
void BM_FoodListRefill(benchmark::State& state)
{
    auto database = openFoods(foodsDatabase());
    FlexGrid grid;
    // The first fill is untimed; its text buffer size is the reference for growth.
    fillFoodList(*database, grid);
    const std::size_t firstBuffer = grid.model()->store().textBufferSize();
    resetPeak();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const double counting = fillFoodList(*database, grid);
        state.SetIterationTime(secondsSince(start) - counting);
    }
    // 1.0 means the refills left the buffer at its first size; the max with 1 avoids dividing by
    // zero when the first fill stored no text.
    state.counters["text_buffer_growth"] = double(grid.model()->store().textBufferSize()) /
                                           double(std::max<std::size_t>(firstBuffer, 1));
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_FoodListRefill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Sorting the filled list by one column: energy (numbers with Nulls) and the
// food name (almost all texts different). Each run starts from key order.
void BM_FoodListSort(benchmark::State& state)
{
    auto database = openFoods(foodsDatabase());
    FlexGrid grid;
    fillFoodList(*database, grid);
    // The column comes from the Arg values: 7, 4 or 3.
    const int col = int(state.range(0));
    for (auto _ : state) {
        // Sorting by 成分表ID (column 1) ascending restores key order, untimed, so each timed sort
        // starts from the same arrangement.
        grid.setColSort(1, GridSortOrder::GenericAscending);
        grid.sort();
        grid.setColSort(col, GridSortOrder::GenericDescending);
        const Clock::time_point start = Clock::now();
        grid.sort();
        state.SetIterationTime(secondsSince(start));
    }
    // The label is the column's header text, so the report names the field sorted.
    state.SetLabel(grid.textMatrix(0, col).toStdString());
}
BENCHMARK(BM_FoodListSort)
    ->Arg(7) // エネルギー
    ->Arg(4) // 食品名
    ->Arg(3) // 食品群
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
