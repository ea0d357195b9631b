// The food list screen on a sample system database of 100,000 foods: opening
// it (the grid filled and the window shown) to set beside BM_FoodListFill of
// grid_bench.cpp, and deleting 100 selected unused foods through the screen's
// own deletion. WQS_BENCH_FOODS_DB names a database made by
// `wqs-sampledb OUT --foods 100000` (WQS_BENCH_FOODS_PWD its password); without
// it one is made in a temporary folder. Deletions work on a copy.
#include "foods/screens/Form_UT2.h"
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/Statement.h"
#include "platform/desktop/MessageService.h"
#include "platform/grid/FlexGrid.h"
#include "schema/FieldNames.h"
#include "schema/Schema.h"
#include "schema/Session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr int SampleFoods = 100000;
constexpr int DeletedPerRun = 100;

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

// The sample database; empty with a message when it cannot be had.
const QString& sampleDatabase(QString* error)
{
    static QString failure;
    static const QString path = [] {
        const QString given = qEnvironmentVariable("WQS_BENCH_FOODS_DB");
        if (!given.isEmpty())
            return given;
        const QString made = QDir(workFolder().path()).filePath(QStringLiteral("WQSD13.mdb"));
        QString maker = qEnvironmentVariable("WQS_BIN_DIR");
        if (maker.isEmpty())
            maker = QCoreApplication::applicationDirPath();
        QProcess process;
        process.start(maker + QStringLiteral("/wqs-sampledb"),
                      {made, QStringLiteral("--foods"), QString::number(SampleFoods)});
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            failure = QStringLiteral("wqs-sampledb failed: ") +
                      QString::fromLocal8Bit(process.readAllStandardError());
            return QString();
        }
        return made;
    }();
    if (error)
        *error = failure;
    return path;
}

QString samplePassword()
{
    const QString given = qEnvironmentVariable("WQS_BENCH_FOODS_PWD");
    if (!qEnvironmentVariableIsEmpty("WQS_BENCH_FOODS_DB"))
        return given;
    return schema::SystemDatabasePassword;
}

// The session the benchmarked screens share, as the menu window's would be.
Session& session()
{
    static Session s;
    return s;
}

void openSystemDatabase(const QString& path)
{
    const QString password = samplePassword();
    session().SysDB = db::DBEngine::instance().OpenDatabase(
        path, true, false, password.isEmpty() ? QString() : QStringLiteral(";pwd=") + password);
}

FlexGrid& listGrid(const Form_UT2& screen)
{
    return *screen.findChild<FlexGrid*>(QStringLiteral("vsGrid1"));
}

QPushButton& deleteButton(const Form_UT2& screen)
{
    return *screen.findChild<QPushButton*>(QStringLiteral("Command1"));
}

// Closes SysDB at the end of a benchmark, also when it stops early.
struct SystemDatabaseScope {
    ~SystemDatabaseScope() { session().closeSysDB(); }
};

void BM_FoodListScreenOpen(benchmark::State& state)
{
    QString error;
    const QString& path = sampleDatabase(&error);
    if (path.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    InitFieldNames(session().FieldNames);
    openSystemDatabase(path);
    SystemDatabaseScope scope;
    ScriptedMessageService messages;
    int rows = 0;
    double loading = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Form_UT2 screen(session(), nullptr);
        const double loaded = secondsSince(start);
        screen.show();
        QCoreApplication::processEvents();
        state.SetIterationTime(secondsSince(start));
        loading += loaded;
        rows = listGrid(screen).rows() - 1;
        screen.close();
    }
    if (!messages.boxes().empty()) {
        state.SkipWithError(qPrintable(messages.texts().join(QLatin1Char('\n'))));
        return;
    }
    state.counters["foods"] = rows;
    // The load event (both passes and the fill); the rest is showing the window.
    state.counters["load_ms"] = loading / double(state.iterations()) * 1000;
}
BENCHMARK(BM_FoodListScreenOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs of DeletedPerRun grid rows whose foods may be deleted without a
// question: not the main application's, in no dish and no diet record.
QList<int> unusedRuns(const FlexGrid& grid, int wanted)
{
    QSet<qint32> used;
    for (const char* sql :
         {"SELECT DISTINCT 成分表ID FROM 材料", "SELECT DISTINCT 成分表ID FROM 摂取食品"}) {
        db::Statement s = session().SysDB->prepare(QString::fromUtf8(sql));
        while (s.step())
            used.insert(qint32(s.columnInt64(0)));
    }
    QList<int> starts;
    int runStart = -1;
    for (int row = 1; row < grid.rows() && starts.size() < wanted; ++row) {
        const bool free = grid.textMatrix(row, Form_UT2::ColSource).toInt() != 0 &&
                          !used.contains(grid.textMatrix(row, Form_UT2::ColId).toInt());
        if (!free) {
            runStart = -1;
            continue;
        }
        if (runStart < 0)
            runStart = row;
        if (row - runStart + 1 == DeletedPerRun) {
            starts << runStart;
            runStart = -1;
        }
    }
    return starts;
}

void BM_FoodDeletion100(benchmark::State& state)
{
    QString error;
    const QString& sample = sampleDatabase(&error);
    if (sample.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const QString copy = QDir(workFolder().path()).filePath(QStringLiteral("deletion.mdb"));
    QFile::remove(copy);
    if (!QFile::copy(sample, copy)) {
        state.SkipWithError("cannot copy the sample database");
        return;
    }
    InitFieldNames(session().FieldNames);
    openSystemDatabase(copy);
    SystemDatabaseScope scope;
    ScriptedMessageService messages; // answers OK to the confirmation
    Form_UT2 screen(session(), nullptr);
    const int runs = int(state.max_iterations);
    // Later runs first, so the rows of the earlier ones stay where they were found.
    QList<int> starts = unusedRuns(listGrid(screen), runs);
    if (starts.size() < runs) {
        state.SkipWithError("not enough unused foods in a row");
        return;
    }
    const long before = listGrid(screen).rows();
    for (auto _ : state) {
        const int top = starts.takeLast();
        listGrid(screen).setRow(top);
        listGrid(screen).setRowSel(top + DeletedPerRun - 1);
        messages.clear();
        const Clock::time_point start = Clock::now();
        deleteButton(screen).click();
        state.SetIterationTime(secondsSince(start));
        if (messages.boxes().size() != 1) {
            state.SkipWithError(qPrintable(messages.texts().join(QLatin1Char('\n'))));
            return;
        }
    }
    const long deleted = before - listGrid(screen).rows();
    if (deleted != long(runs) * DeletedPerRun) {
        state.SkipWithError("the grid lost another number of rows than was deleted");
        return;
    }
    state.counters["deleted"] = double(deleted);
}
BENCHMARK(BM_FoodDeletion100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
