/*
 * Fault-injection tests for compaction, repair and rollback: a helper child process runs an
 * operation on a copy of a database and is killed at a named step, after a counted number of file
 * changes, or after a delay, and the test then inspects what is left on disk. initTestCase builds
 * the shared fixtures once: a pristine database and its rows, a damaged copy with two pages
 * overwritten and the rows a full repair recovers, a file with a hot journal and its rolled-back
 * rows, and per-operation change counts that size the data tables. Each case copies a fixture into
 * a fresh numbered folder, so cases never share files. Further cases check where work files are
 * placed and that a file held by another process is refused untouched.
 */
#include "MaintenanceFixture.h"
#include "maintenance/Compaction.h"
#include "maintenance/Repair.h"
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace maintfix;

namespace {

// Passed to the child, to the maintenance operations, and as the ";pwd=" part of the connect
// string.
const QString Password = schema::SystemDatabasePassword;
// Expected result of integrityCheck on a sound file.
const QStringList Ok{QStringLiteral("ok")};

// Runs f and returns the number of the db::Error it throws, or 0 when it returns normally; other
// exception types are not caught here.
int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const db::Error& e) {
        return e.number();
    }
    return 0;
}

// Overwrites one 1-based page with pseudo-random bytes from seed, so the same seed gives the same
// damage on every run. For example, page 3 with 4096-byte pages is written at offset 8192.
void wreckPage(const QString& path, int page, int pageSize, quint32 seed)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes(pageSize, '\0');
    // Fills pageSize / 4 words of 32 bits, which covers the whole buffer when pageSize is a
    // multiple of 4.
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32*>(bytes.data()), pageSize / 4);
    QVERIFY(f.seek(qint64(page - 1) * pageSize));
    QCOMPARE(f.write(bytes), qint64(pageSize));
}

// Plans for a child: every named step, file changes spread over the whole
// operation, and kills after a varied delay.
void addPlans(const QStringList& points, long changes, int spread, int timed)
{
    // The one "plan" column, read by each test function with QFETCH and handed to runChild.
    QTest::addColumn<QString>("plan");
    for (const QString& point : points)
        QTest::newRow(qPrintable(point)) << QStringLiteral("point:") + point;
    // Spreads the counts evenly inside the run: with changes 100 and spread 40, i = 1 gives 100 *
    // 1 / 41 = 2 and i = 40 gives 97. The max keeps every count at least 1 when changes is small,
    // so several rows can then carry the same count.
    for (int i = 1; i <= spread; ++i) {
        const long n = std::max(1L, changes * i / (spread + 1));
        QTest::newRow(qPrintable(QStringLiteral("change %1").arg(n)))
            << QStringLiteral("change:%1").arg(n);
    }
    // A fixed seed gives the same delays on every run; bounded(60) yields 0 to 59 ms, and the "#i"
    // suffix keeps row names distinct when two delays match.
    QRandomGenerator random(4711);
    for (int i = 0; i < timed; ++i) {
        const int ms = int(random.bounded(60));
        QTest::newRow(qPrintable(QStringLiteral("after %1 ms #%2").arg(ms).arg(i)))
            << QStringLiteral("after:%1").arg(ms);
    }
}

} // namespace

// The fixtures made in initTestCase are only read by the test functions, which always work on
// copies in their own case folders.
class TestFaults : public QObject {
    Q_OBJECT

    // Memory-backed where there is such a folder: a killed process loses no
    // written data there either, and the many syncs cost nothing.
    QTemporaryDir m_dir{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                            ? QStringLiteral("/dev/shm/wqs-maint-XXXXXX")
                            : QDir::tempPath() + QStringLiteral("/wqs-maint-XXXXXX")};
    // Numbers the case folders; only caseFolder advances it.
    int m_case = 0;
    QString m_pristine;
    // Rows of the pristine file, expected after any compaction, finished or killed.
    Rows m_rows;
    QString m_damaged;
    // Hash of the damaged file, telling an untouched file from a replaced one.
    QByteArray m_damagedHash;
    // Rows a complete repair of the damaged file yields; every finished repair must give exactly
    // these.
    Rows m_repaired;
    QString m_hot; // a file with the journal of an interrupted unit beside it
    // Rows seen after the hot journal is rolled back by an open.
    Rows m_rolledBack;
    // File changes the child reports for one whole run of each operation; they bound the "change:"
    // plans.
    long m_compactChanges = 0;
    long m_repairChanges = 0;
    long m_rollbackChanges = 0;
    // Kills counted by runChild; reset at the end of initTestCase so setup runs are not tallied.
    int m_killed = 0;
    // How often a killed operation left the old file or the new one in place, reported in
    // cleanupTestCase.
    int m_old = 0;
    int m_new = 0;

    QString caseFolder()
    {
        // Each call makes a new folder, so no case sees another case's leftovers.
        const QString folder = m_dir.filePath(QStringLiteral("case%1").arg(++m_case));
        QDir().mkpath(folder);
        return folder;
    }

    QString copyInto(const QString& source, const QString& folder)
    {
        // The copy always gets the same file name, which the folder-listing checks rely on.
        const QString path = folder + QStringLiteral("/WQSD13.mdb");
        copyFile(source, path);
        // A journal is copied along with its file, so a hot journal stays with it and is rolled
        // back at its next open.
        if (QFileInfo::exists(source + QStringLiteral("-journal")))
            copyFile(source + QStringLiteral("-journal"), path + QStringLiteral("-journal"));
        return path;
    }

    // Runs the child to its end or its kill; true when it was killed.
    bool runChild(const QString& operation, const QString& path, const QString& plan,
                  QString* output = nullptr)
    {
        QProcess child;
        // For "after:" plans the child gets an empty plan and runs freely while this side kills
        // it; any other plan is passed on for the child to act on itself.
        QString childPlan = plan.startsWith(QLatin1String("after:")) ? QString() : plan;
        child.start(binary(QStringLiteral("wqs-maintchild")),
                    {operation, path, Password, childPlan});
        // A child that fails to start is reported as not killed.
        if (!child.waitForStarted(10000))
            return false;
        if (plan.startsWith(QLatin1String("after:"))) {
            // "after:25" gives mid(6) = "25", so the child is killed after 25 ms; a child that
            // ended earlier keeps its normal exit status.
            QThread::msleep(plan.mid(6).toULong());
            child.kill();
        }
        child.waitForFinished(60000);
        if (output)
            *output = QString::fromLocal8Bit(child.readAllStandardOutput());
        // Plans acted on inside the child must also end in a CrashExit to count as killed; a
        // normal exit returns false.
        const bool killed = child.exitStatus() == QProcess::CrashExit;
        m_killed += killed ? 1 : 0;
        return killed;
    }

    // Runs the operation to its end with the "count" plan and reads the line "changes N" from the
    // child's output: "changes 57" gives mid(8) = "57", so 57. No such line gives 0.
    long countChanges(const QString& operation, const QString& source)
    {
        const QString path = copyInto(source, caseFolder());
        QString output;
        runChild(operation, path, QStringLiteral("count"), &output);
        const auto line = output.split(QLatin1Char('\n')).filter(QStringLiteral("changes "));
        return line.isEmpty() ? 0 : line.front().mid(8).toLong();
    }

private Q_SLOTS:
    // The order matters: the damaged file and its page map come from the pristine one, the hot
    // journal from a writer on the pristine file, and the change counts need all three fixtures.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFileInfo::exists(binary(QStringLiteral("wqs-maintchild"))));
        m_pristine = m_dir.filePath(QStringLiteral("pristine.mdb"));
        makeSystemDatabase(m_pristine, {200, 30, 20});
        m_rows = readRows(m_pristine);

        // A damaged file and what a full repair makes of it.
        m_damaged = m_dir.filePath(QStringLiteral("damaged.mdb"));
        copyFile(m_pristine, m_damaged);
        // The page map is read from the pristine file; the damaged copy shares its layout because
        // it is a byte copy.
        const auto pages = pageMap(m_pristine);
        std::vector<int> leaves;
        for (const auto& [page, info] : pages) {
            if (info.table == schema::table::Foods && info.kind == QLatin1String("leaf"))
                leaves.push_back(page);
        }
        const int size = pageSize(m_pristine);
        // Breaks the middle leaf page of one table and the root page of another, with different
        // seeds so the two pages get different bytes.
        wreckPage(m_damaged, leaves[leaves.size() / 2], size, 1);
        wreckPage(m_damaged, rootPage(m_pristine, schema::table::Dishes), size, 2);
        m_damagedHash = fileHash(m_damaged);
        const QString reference = copyInto(m_damaged, caseFolder());
        // The repair runs on a copy, so m_damaged itself stays damaged for the later cases.
        maintenance::Repair(reference, Password).run();
        m_repaired = readRows(reference);
        // The reference repair has to recover more than half of the pristine rows.
        QVERIFY(rowCount(m_repaired) > rowCount(m_rows) / 2);

        // A writer stopped inside a unit leaves its journal behind.
        for (long at = 60; m_hot.isEmpty() && at < 400; at += 7) {
            const QString path = copyInto(m_pristine, caseFolder());
            // The writer must die at that change; a clean exit fails setup.
            QVERIFY(runChild(QStringLiteral("writer"), path, QStringLiteral("change:%1").arg(at)));
            // Only a journal that still starts with its header is one to roll back:
            // an exclusive connection leaves its journal behind with the header zeroed.
            QFile journal(path + QStringLiteral("-journal"));
            if (journal.open(QIODevice::ReadOnly) &&
                journal.read(8) == QByteArray::fromHex("d9d505f920a163d7"))
                m_hot = path;
        }
        QVERIFY(!m_hot.isEmpty());
        // Opening a copy rolls it back while m_hot keeps its journal for the rollback cases.
        const QString rolled = copyInto(m_hot, caseFolder());
        QVERIFY(opensWithPassword(rolled, Password));
        m_rolledBack = readRows(rolled);

        m_compactChanges = countChanges(QStringLiteral("compact"), m_pristine);
        m_repairChanges = countChanges(QStringLiteral("repair"), m_damaged);
        // A repair of the hot file; its count sets how many rollback cases there are.
        m_rollbackChanges = countChanges(QStringLiteral("repair"), m_hot);
        QVERIFY(m_compactChanges > 10);
        QVERIFY(m_repairChanges > 10);
        QVERIFY(m_rollbackChanges > 0);
        m_killed = 0;
    }

    void cleanupTestCase()
    {
        qInfo(
            "children killed: %d; afterwards the old file in place %d times, the new one %d times",
            m_killed, m_old, m_new);
    }

    void killedCompactionLeavesOldOrNewFileWhole_data()
    {
        // Four named steps, 40 change counts spread over the run and 12 timed kills.
        addPlans({QStringLiteral("compact.opened"), QStringLiteral("compact.copied"),
                  QStringLiteral("compact.synced"), QStringLiteral("compact.replaced")},
                 m_compactChanges, 40, 12);
    }

    // Whatever the kill, the file must pass the integrity check, open with the password and hold
    // the pristine rows; an unchanged hash counts as old, any other file as new and must be
    // smaller.
    void killedCompactionLeavesOldOrNewFileWhole()
    {
        QFETCH(QString, plan);
        const QString path = copyInto(m_pristine, caseFolder());
        const QByteArray before = fileHash(path);
        const qint64 sizeBefore = QFileInfo(path).size();
        runChild(QStringLiteral("compact"), path, plan);

        QCOMPARE(integrityCheck(path), Ok);
        QVERIFY(opensWithPassword(path, Password));
        QCOMPARE(readRows(path), m_rows);
        if (fileHash(path) == before) {
            ++m_old;
        } else {
            ++m_new;
            QVERIFY(QFileInfo(path).size() < sizeBefore);
        }
        // A later run cleans up after the killed one and finishes.
        maintenance::Compaction(path, Password).run();
        QCOMPARE(readRows(path), m_rows);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
                 QStringList{QStringLiteral("WQSD13.mdb")});
    }

    void killedRepairLeavesDamagedOrRepairedFile_data()
    {
        // Five named steps of the repair, plus 40 change counts and 12 timed kills.
        addPlans({QStringLiteral("repair.checked"), QStringLiteral("repair.created"),
                  QStringLiteral("repair.built"), QStringLiteral("repair.kept"),
                  QStringLiteral("repair.replaced")},
                 m_repairChanges, 40, 12);
    }

    void killedRepairLeavesDamagedOrRepairedFile()
    {
        QFETCH(QString, plan);
        const QString path = copyInto(m_damaged, caseFolder());
        const QDir folder = QFileInfo(path).absoluteDir();
        runChild(QStringLiteral("repair"), path, plan);

        // Either the damaged file is untouched, or it is fully repaired and exactly one kept copy
        // matches the damaged original.
        if (fileHash(path) == m_damagedHash) {
            ++m_old;
        } else {
            ++m_new;
            QCOMPARE(integrityCheck(path), Ok);
            QVERIFY(opensWithPassword(path, Password));
            QCOMPARE(readRows(path), m_repaired);
            // The damaged original is not lost with it.
            const QStringList kept =
                folder.entryList({QStringLiteral("WQSD13.mdb.damaged-*")}, QDir::Files);
            QCOMPARE(kept.size(), 1);
            QCOMPARE(fileHash(folder.filePath(kept.front())), m_damagedHash);
        }
        // Runs a complete repair whether the file was damaged or already repaired; both must end
        // with the reference rows and no NewDB.mdb work file beside them.
        maintenance::Repair(path, Password).run();
        QCOMPARE(integrityCheck(path), Ok);
        QVERIFY(opensWithPassword(path, Password));
        QCOMPARE(readRows(path), m_repaired);
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("NewDB.mdb"))));
    }

    void killedRollbackIsTakenUpByTheNextOpen_data()
    {
        QTest::addColumn<QString>("plan");
        // One case per change from 1 to m_rollbackChanges, so the kill lands at every change of a
        // repair on the hot file.
        for (long n = 1; n <= m_rollbackChanges; ++n)
            QTest::newRow(qPrintable(QStringLiteral("change %1").arg(n)))
                << QStringLiteral("change:%1").arg(n);
    }

    void killedRollbackIsTakenUpByTheNextOpen()
    {
        QFETCH(QString, plan);
        const QString path = copyInto(m_hot, caseFolder());
        // The repair is killed while the hot journal is pending; the next open must still roll
        // back to m_rolledBack.
        runChild(QStringLiteral("repair"), path, plan);
        QVERIFY(opensWithPassword(path, Password));
        QCOMPARE(integrityCheck(path), Ok);
        QCOMPARE(readRows(path), m_rolledBack);
    }

    void killedWriterLeavesWholeUnits_data()
    {
        QTest::addColumn<QString>("plan");
        // Twelve change counts from 40 to 639 and four delays from 20 to 169 ms, all from a fixed
        // seed.
        QRandomGenerator random(99);
        for (int i = 0; i < 12; ++i) {
            const long n = 40 + long(random.bounded(600));
            QTest::newRow(qPrintable(QStringLiteral("change %1").arg(n)))
                << QStringLiteral("change:%1").arg(n);
        }
        for (int i = 0; i < 4; ++i) {
            const int ms = 20 + int(random.bounded(150));
            QTest::newRow(qPrintable(QStringLiteral("after %1 ms").arg(ms)))
                << QStringLiteral("after:%1").arg(ms);
        }
    }

    void killedWriterLeavesWholeUnits()
    {
        QFETCH(QString, plan);
        const QString path = copyInto(m_pristine, caseFolder());
        // The writer must be killed, so it always stops mid-run.
        QVERIFY(runChild(QStringLiteral("writer"), path, plan));

        // After the kill the repair must report the file intact.
        const auto report = maintenance::Repair(path, Password).run();
        QVERIFY(report.intact);
        QCOMPARE(integrityCheck(path), Ok);
        // The file's own rows are all there as they were.
        const Rows rows = readRows(path);
        for (const auto& [table, byKey] : m_rows) {
            for (const auto& [key, values] : byKey) {
                // Only these three tables are compared with the pristine rows.
                if (table == schema::table::Foods || table == schema::table::EatenFoods ||
                    table == schema::table::Ingredients)
                    QCOMPARE(rows.at(table).at(key), values);
            }
        }
        // Every unit of the writer is whole, or gone with all its rows.
        auto database = db::DBEngine::instance().OpenDatabase(path, true, false,
                                                              QStringLiteral(";pwd=") + Password);
        // Returns the first column of the first result row.
        auto count = [&](const QString& sql) {
            db::Statement s = database->prepare(sql);
            s.step();
            return s.columnInt64(0);
        };
        // Every row whose name starts with W must have exactly three linked rows in the first
        // subquery's table and one in the second, so a unit's rows are all present or all gone.
        QCOMPARE(count(QStringLiteral(
                     "SELECT count(*) FROM 成分表 f WHERE f.食品名 LIKE 'W%' AND "
                     "((SELECT count(*) FROM 摂取食品 e WHERE e.成分表ID = f.成分表ID) <> 3 OR "
                     "(SELECT count(*) FROM 材料 m WHERE m.成分表ID = f.成分表ID) <> 1)")),
                 0);
        // The writer's own rows: 分量 10, 20, 30 for diet rows, 5 for ingredients.
        QCOMPARE(
            count(QStringLiteral("SELECT count(*) FROM 摂取食品 e WHERE e.分量 < 50 AND NOT EXISTS "
                                 "(SELECT 1 FROM 成分表 f WHERE f.成分表ID = e.成分表ID)")),
            0);
        // Likewise no row with 分量 = 5 may be left without its parent row.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM 材料 m WHERE m.分量 = 5 AND NOT EXISTS "
                                      "(SELECT 1 FROM 成分表 f WHERE f.成分表ID = m.成分表ID)")),
                 0);
        // At least one writer unit must have been committed before the kill.
        QVERIFY(count(QStringLiteral("SELECT count(*) FROM 成分表 WHERE 食品名 LIKE 'W%'")) >= 1);
    }

    void workFileLiesBesideTheDatabaseWhateverItsName_data()
    {
        // A relative path from the program folder, an absolute path whose file name matches the
        // work file's name, and a link in the program folder pointing into Data.
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("name");
        QTest::newRow("relative Data folder")
            << QStringLiteral("relative") << QStringLiteral("WQSD13.mdb");
        QTest::newRow("named like the work file")
            << QStringLiteral("absolute") << QStringLiteral("NewDB.mdb");
        QTest::newRow("behind a link") << QStringLiteral("link") << QStringLiteral("WQSD13.mdb");
    }

    void workFileLiesBesideTheDatabaseWhateverItsName()
    {
        QFETCH(QString, where);
        QFETCH(QString, name);
        const QString program = caseFolder();
        const QString data = program + QStringLiteral("/Data");
        QDir().mkpath(data);
        const QString file = data + QLatin1Char('/') + name;
        QString path = file;
        if (where == QLatin1String("relative")) {
            QVERIFY(QDir::setCurrent(program));
            path = QStringLiteral("Data/") + name;
        } else if (where == QLatin1String("link")) {
            path = program + QStringLiteral("/link.mdb");
            QVERIFY(QFile::link(file, path));
        }
        copyFile(m_pristine, file);
        // Taken after the link exists, so the later comparison shows that nothing else was created
        // in the program folder.
        const QStringList expected =
            QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        maintenance::Compaction(path, Password).run();
        QCOMPARE(readRows(file), m_rows);
        // After compaction only the database file is left in Data.
        QCOMPARE(QDir(data).entryList(QDir::Files), QStringList{name});

        copyFile(m_damaged, file);
        const auto report = maintenance::Repair(path, Password).run();
        QCOMPARE(readRows(file), m_repaired);
        QCOMPARE(QFileInfo(report.damagedCopy).absolutePath(), data);
        // After repair Data holds the database and the damaged copy, both beside the real file
        // rather than beside the link.
        QCOMPARE(QDir(data).entryList(QDir::Files).size(), 2);
        // Nothing was made in the program's folder, and a link stays a link.
        QCOMPARE(QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), expected);
        QCOMPARE(QFileInfo(path).isSymLink(), where == QLatin1String("link"));
        // Restores the working directory that the relative case changed.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void heldFileIsRefusedAndLeftAsItWas_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("operation");
        // Two hold modes times three operations, six cases.
        for (const char* mode : {"exclusive", "shared"}) {
            for (const char* operation : {"compact", "repair", "check"})
                QTest::newRow(qPrintable(
                    QStringLiteral("%1 %2").arg(QLatin1String(mode), QLatin1String(operation))))
                    << QString::fromLatin1(mode) << QString::fromLatin1(operation);
        }
    }

    void heldFileIsRefusedAndLeftAsItWas()
    {
        QFETCH(QString, mode);
        QFETCH(QString, operation);
        // Damaged, so a repair would have something to do if it went ahead.
        const QString path = copyInto(m_damaged, caseFolder());
        QProcess holder;
        holder.start(binary(QStringLiteral("wqs-dbholder")), {path, mode, Password});
        QVERIFY(holder.waitForReadyRead(10000));
        QVERIFY(holder.readAll().startsWith("ready"));
        const QByteArray before = fileHash(path);

        // A run that goes ahead returns 0 here and fails the FileInUse comparison.
        const int error = errorOf([&] {
            if (operation == QLatin1String("compact"))
                maintenance::Compaction(path, Password).run();
            else if (operation == QLatin1String("repair"))
                maintenance::Repair(path, Password).run();
            else
                maintenance::Repair(path, Password).check();
        });
        // Closing the holder's standard input comes before waiting for it to finish.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(error, int(db::err::FileInUse));
        // A refused operation must leave the file's bytes and its folder as they were.
        QCOMPARE(fileHash(path), before);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
                 QStringList{QStringLiteral("WQSD13.mdb")});
    }
};

// Generates main without a GUI application; the moc include is needed because a Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
