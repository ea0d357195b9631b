// Maintenance figures, each beside the sqlite3 command doing the same work on
// the same file in the same run:
//   compaction (copy made durable, checked, renamed)   vs  sqlite3 FILE "VACUUM INTO 'copy'"
//   repair of a sound file (rollback check, integrity)  vs  sqlite3 FILE "PRAGMA integrity_check"
//
//   WQS_BENCH_MAINT_MB=400 wqs-bench --benchmark_filter=Maintenance
//
// The counter "ratio" is ours over the command's, summed over the iterations.
//
// The system database is built in a temporary folder to the size asked for
// (8 MB without the variable, so the default run stays quick).

#include "maintenance/Compaction.h"
#include "maintenance/Repair.h"
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/Statement.h"
#include "schema/Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

const QString Password = schema::SystemDatabasePassword;

// A system database of about the asked size, compacted once, so that every
// run below starts from the same file.
const QString& systemDatabase()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("WQSD13.mdb"));
        const qint64 target = qEnvironmentVariableIntValue("WQS_BENCH_MAINT_MB") > 0
                                  ? qint64(qEnvironmentVariableIntValue("WQS_BENCH_MAINT_MB")) << 20
                                  : qint64(8) << 20;
        auto d =
            db::DBEngine::instance().defaultWorkspace().CreateDatabase(file, db::dbLangJapanese);
        for (const schema::Table& t : schema::systemTables())
            d->appendTableDef(schema::tableDef(*d, t));
        d->appendIndex(schema::table::Foods,
                       {QStringLiteral("食品番号"), {QStringLiteral("食品番号")}, false, false});
        QStringList columns{QStringLiteral("食品番号"), QStringLiteral("食品群"),
                            QStringLiteral("食品名"),   QStringLiteral("細分"),
                            QStringLiteral("廃棄率"),   QStringLiteral("備考")};
        columns += schema::nutrientFields();
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        QRandomGenerator random(1);
        db::Statement insert = d->prepare(
            QStringLiteral("INSERT INTO 成分表 (%1) VALUES (%2)")
                .arg(columns.join(QLatin1String(", ")), marks.join(QLatin1String(", "))));
        // Rows until the file is a ninth over the size asked for; a tenth of them is
        // deleted again, so there is space to reclaim and the compact file has the size.
        const auto fileBytes = [&] {
            db::Statement pages = d->prepare(QStringLiteral("PRAGMA page_count"));
            pages.step();
            return pages.columnInt64(0) * 4096;
        };
        {
            db::Transaction tx(*d);
            for (qint64 n = 1; n % 10000 != 0 || fileBytes() < target * 10 / 9; ++n) {
                QVariantList v{schema::foodNumber(int(n % 99999) + 1),
                               schema::foodGroups().at(int(n % 18)),
                               QStringLiteral("食品%1").arg(n),
                               QStringLiteral("細分"),
                               0.0,
                               QStringLiteral("備考%1").arg(n).repeated(8)};
                for (int k = 0; k < schema::nutrientFields().size(); ++k)
                    v << random.bounded(1000.0);
                insert.run(v);
            }
            d->Execute(QStringLiteral("DELETE FROM 成分表 WHERE 成分表ID % 10 = 3"));
            tx.commit();
        }
        d->Execute(QStringLiteral("INSERT INTO USERCHECK (PWCK) VALUES (1)"));
        d->NewPassword({}, Password);
        d->Close();
        maintenance::Compaction(file, Password).run();
        return file;
    }();
    return path;
}

bool runSqlite3(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), arguments);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Each iteration times ours and the sqlite3 command back to back, so a busy
// machine slows both alike; the figure is the ratio of the sums.
void sideBySide(benchmark::State& state, const std::function<bool()>& ours,
                const std::function<bool()>& theirs)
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
    state.counters["sqlite3_ms"] =
        benchmark::Counter(theirsSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = theirsSeconds > 0 ? oursSeconds / theirsSeconds : 0;
    state.counters["MB"] = double(QFileInfo(systemDatabase()).size()) / (1 << 20);
}

void MaintenanceCompactionVsVacuumInto(benchmark::State& state)
{
    const QString& path = systemDatabase();
    const QString copy = QFileInfo(path).absoluteDir().filePath(QStringLiteral("copy.mdb"));
    sideBySide(
        state,
        [&] {
            maintenance::Compaction(path, Password).run();
            return true;
        },
        [&] {
            const bool ok = runSqlite3({path, QStringLiteral("VACUUM INTO '%1'").arg(copy)});
            QFile::remove(copy);
            return ok;
        });
}
BENCHMARK(MaintenanceCompactionVsVacuumInto)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void MaintenanceRepairOfSoundFileVsIntegrityCheck(benchmark::State& state)
{
    const QString& path = systemDatabase();
    sideBySide(
        state, [&] { return maintenance::Repair(path, Password).run().intact; },
        [&] {
            return runSqlite3({path, QStringLiteral("PRAGMA integrity_check")});
        });
}
BENCHMARK(MaintenanceRepairOfSoundFileVsIntegrityCheck)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace
