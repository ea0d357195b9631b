// Legacy conversion, its two halves apart, each beside a plain tool doing the same work:
//   the writer: 3,000,000 diet rows from the in-memory source into a new system
//     database, in one transaction                  vs  sqlite3 ".import" of the same rows as CSV
//   the reader: every table of the largest fixture through the reader process
//                                                    vs  mdb-export of the same tables to /dev/null
// The fixture folder is data/legacy-jet/ of the source tree, or WQS_BENCH_LEGACY_DATA.
#include "maintenance/LegacyWriter.h"
#include "platform/legacy/MemorySource.h"
#include "platform/legacy/ReaderSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

// Rows of the generated diet table, and the rows of the CSV the sqlite3 side imports.
constexpr qint64 DietRows = 3000000;

using legacy::Column;
using legacy::ColumnType;

// Row i holds id i + 1, a 健康状態管理ID changing every 8 rows, a 成分表ID cycling 1..2000 and an amount in
// steps of 0.5 up to 199.5; i = 2001 gives 2002, 251, 2, 0.5.
void fillDiet(qint64 i, legacy::Row& row)
{
    row[0] = int(i + 1);
    row[1] = int(i / 8 + 1);
    row[2] = int(i % 2000 + 1);
    row[3] = double(i % 400) * 0.5;
}

// Runs ours then theirs back to back each iteration; only ours becomes the iteration time, and
// both sums are averaged over the iterations.
void sideBySide(benchmark::State& state, const std::function<bool()>& ours,
                const std::function<bool()>& theirs, const char* theirName)
{
    double oursSeconds = 0;
    double theirsSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const bool oursOk = ours();
        const double a = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        const bool theirsOk = theirs();
        const double b = double(timer.nsecsElapsed()) / 1e9;
        // On the first failure the loop stops; the counters still cover the iterations done before
        // it.
        if (!oursOk || !theirsOk) {
            state.SkipWithError("a run failed");
            break;
        }
        state.SetIterationTime(a);
        oursSeconds += a;
        theirsSeconds += b;
    }
    state.counters["ours_ms"] =
        benchmark::Counter(oursSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters[std::string(theirName) + "_ms"] =
        benchmark::Counter(theirsSeconds * 1000, benchmark::Counter::kAvgIterations);
    // 0 when the other tool took no measurable time, which avoids a division by zero.
    state.counters["ratio"] = theirsSeconds > 0 ? oursSeconds / theirsSeconds : 0;
}

bool run(const QString& program, const QStringList& arguments, const QString& input = {},
         bool discardOutput = false)
{
    QProcess p;
    if (discardOutput)
        p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, arguments);
    // The input is written after start, and the write channel is closed so the program sees the
    // end of its input.
    if (!input.isEmpty())
        p.write(input.toUtf8());
    p.closeWriteChannel();
    // True only when the program finishes normally with exit code 0.
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void LegacyWriterDietRowsVsSqlite3Import(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("diet.csv"));
    {
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the CSV");
            return;
        }
        legacy::Row row(4);
        QByteArray line;
        for (qint64 i = 0; i < DietRows; ++i) {
            fillDiet(i, row);
            // QByteArray::number on a double uses six significant digits, enough for amounts up to
            // 199.5.
            line = QByteArray::number(row[0].toInt()) + ',' + QByteArray::number(row[1].toInt()) +
                   ',' + QByteArray::number(row[2].toInt()) + ',' +
                   QByteArray::number(row[3].toDouble()) + '\n';
            f.write(line);
        }
    }
    legacy::MemorySource source;
    source.addGeneratedTable(QStringLiteral("摂取食品"),
                             {{QStringLiteral("摂取食品ID"), ColumnType::Long, 4},
                              {QStringLiteral("健康状態管理ID"), ColumnType::Long, 4},
                              {QStringLiteral("成分表ID"), ColumnType::Long, 4},
                              {QStringLiteral("分量"), ColumnType::Single, 4}},
                             DietRows, fillDiet);
    source.addTable(QStringLiteral("USERCHECK"), {{QStringLiteral("PWCK"), ColumnType::Integer, 2}},
                    {{1}});
    source.addTable(QStringLiteral("成分表"), {{QStringLiteral("成分表ID"), ColumnType::Long, 4}},
                    {});
    // Ours increments round and theirs reuses it, so each iteration writes new files such as
    // ours1.mdb and sqlite1.db.
    int round = 0;
    sideBySide(
        state,
        [&] {
            const QString path = dir.filePath(QStringLiteral("ours%1.mdb").arg(++round));
            const auto report =
                maintenance::LegacyWriter(source, maintenance::LegacyReport::Kind::SystemDatabase)
                    .write(path);
            // The file is removed inside the timed call, for both tools alike.
            QFile::remove(path);
            // A run counts as failed if the writer reported any problem.
            return report.problemCount == 0;
        },
        [&] {
            const QString path = dir.filePath(QStringLiteral("sqlite%1.db").arg(round));
            // The table exists before the import, so sqlite3 takes every CSV line, the first
            // included, as a row.
            const bool ok =
                run(QStringLiteral("sqlite3"), {path},
                    QStringLiteral("CREATE TABLE \"摂取食品\" (\"摂取食品ID\" INTEGER PRIMARY KEY "
                                   "AUTOINCREMENT NOT NULL, \"健康状態管理ID\" LONG NOT NULL, "
                                   "\"成分表ID\" LONG NOT NULL, \"分量\" SINGLE);\n"
                                   ".import --csv '%1' 摂取食品\n")
                        .arg(csv));
            QFile::remove(path);
            return ok;
        },
        "sqlite3");
    state.counters["rows"] = double(DietRows);
}
BENCHMARK(LegacyWriterDietRowsVsSqlite3Import)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

QString largestFixture()
{
    QString folder = qEnvironmentVariable("WQS_BENCH_LEGACY_DATA");
    if (folder.isEmpty())
        folder = QStringLiteral(WQS_SOURCE_DATA "/legacy-jet");
    return QDir(folder).filePath(QStringLiteral("jet4-types.mdb"));
}

void LegacyReaderVsMdbExport(benchmark::State& state)
{
    const QString path = largestFixture();
    // The table list is read once, outside the timing; any exception skips the benchmark.
    legacy::ReaderSource listed(path);
    QStringList tables;
    try {
        for (const auto& t : listed.tables())
            tables << t.name;
    } catch (...) {
        state.SkipWithError("cannot read the fixture");
        return;
    }
    sideBySide(
        state,
        [&] {
            // A new source each iteration, so opening the file is timed; every row of every table
            // is read and discarded.
            legacy::ReaderSource source(path);
            legacy::Row row;
            for (const QString& t : tables) {
                auto cursor = source.rows(t);
                while (cursor->next(row)) {
                }
            }
            return true;
        },
        [&] {
            for (const QString& t : tables) {
                // One mdb-export process per table with output discarded; the first failure ends
                // the run.
                if (!run(QStringLiteral("mdb-export"), {path, t}, {}, true))
                    return false;
            }
            return true;
        },
        "mdb_export");
    state.counters["tables"] = double(tables.size());
}
BENCHMARK(LegacyReaderVsMdbExport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
