/*
 * Exercises Compaction and Repair directly, without screens, for the safety of the user's data.
 * The cases cover two runs side by side in one folder, other SQLite clients idle or
 * mid-transaction on the file, an exclusive open, tables and columns the schema does not name,
 * values of the wrong type, very long paths and a UTF-16 file. initTestCase builds a small and a
 * large database and their row snapshots once, and each test copies them into a fresh numbered
 * folder. Results are judged by row snapshots, counts through separate plain sqlite3 connections,
 * db::Error numbers and folder listings. The helpers wqs-dbholder and wqs-maintchild run the other
 * side in separate processes.
 */
#include "MaintenanceFixture.h"
#include "maintenance/Compaction.h"
#include "maintenance/Repair.h"
#include "platform/db/Connection.h"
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
#include <sqlite3.h>

using namespace maintfix;

namespace {

const QString Password = schema::SystemDatabasePassword;

// Returns the number of the db::Error thrown by f, or 0 if f returns normally; any other exception
// passes through to the caller.
int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const db::Error& e) {
        return e.number();
    }
    return 0;
}

// Runs SQL through a plain SQLite connection, as the main application or the
// sqlite3 tool would, the engine's own checks aside.
void plainExec(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    // SQLITE_OPEN_CREATE makes a missing path into a new database; the UTF-16 test relies on this
    // to create its file.
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
             SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    const QString text = QString::fromUtf8(message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    // The result is checked only after the connection is closed, so a failing statement still
    // releases it, and SQLite's own message becomes the failure text.
    QVERIFY2(rc == SQLITE_OK, qPrintable(text));
}

// Fills one page with random bytes from the fixed seed 7 and writes it over page number page.
// Pages are numbered from 1, so page 1 starts at offset 0. The write must cover the whole page.
void wreckPage(const QString& path, int page, int size)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes(size, '\0');
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    QVERIFY(f.seek(qint64(page - 1) * size));
    QCOMPARE(f.write(bytes), qint64(size));
}

// Damages one leaf page of a table, so a repair has to rebuild the file.
void damageTable(const QString& path, const QString& table)
{
    // Takes the first leaf page of the table in pageMap's order. A table whose rows all fit in its
    // root page has no leaf page, and the test then fails.
    for (const auto& [page, info] : pageMap(path)) {
        if (info.table == table && info.kind == QLatin1String("leaf")) {
            wreckPage(path, page, pageSize(path));
            return;
        }
    }
    QFAIL("no leaf page");
}

// Opens the file read-only through a separate plain connection and returns the first column of the
// first row. The result is -1 if the statement cannot be prepared or returns no row, for instance
// when the table is missing, so it never looks like a real count of 0.
qint64 count(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    qint64 n = -1;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

class Holder {
public:
    // Only starts the helper. Each test reads the helper's first line itself, because its expected
    // output differs by mode.
    Holder(const QString& path, const QString& mode)
    {
        m_process.start(binary(QStringLiteral("wqs-dbholder")), {path, mode, Password});
        m_process.waitForStarted(10000);
    }
    ~Holder()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }
    QString nextLine()
    {
        // Waits up to 10 seconds for each new chunk until a whole line is buffered. If the helper
        // stops writing, the leftover text, or an empty string, is returned.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    // Tells the helper to carry on with its next step, such as committing its pending write.
    void go() { m_process.write("go\n"); }

private:
    QProcess m_process;
};

} // namespace

class TestSafety : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_small;
    QString m_large;
    Rows m_smallRows;
    Rows m_largeRows;
    // Numbers the folders made by folder(); a test may take two, one for the file under test and
    // one for a reference copy.
    int m_case = 0;

    QString folder()
    {
        const QString path = m_dir.filePath(QStringLiteral("case%1").arg(++m_case));
        QDir().mkpath(path);
        return path;
    }

    QString copyAs(const QString& source, const QString& folder, const QString& name)
    {
        const QString path = folder + QLatin1Char('/') + name;
        copyFile(source, path);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_small = m_dir.filePath(QStringLiteral("small.mdb"));
        m_large = m_dir.filePath(QStringLiteral("large.mdb"));
        makeSystemDatabase(m_small, {120, 20, 10});
        makeSystemDatabase(m_large, {600, 50, 40});
        m_smallRows = readRows(m_small);
        m_largeRows = readRows(m_large);
    }

    void runsSideBySideInOneFolderKeepEachFileItsOwn_data()
    {
        QTest::addColumn<QString>("second");
        // Each pairing is repeated eight times because two racing processes may interleave
        // differently from run to run.
        for (int i = 0; i < 8; ++i) {
            QTest::newRow(qPrintable(QStringLiteral("compact + compact #%1").arg(i)))
                << QStringLiteral("compact");
            QTest::newRow(qPrintable(QStringLiteral("compact + repair #%1").arg(i)))
                << QStringLiteral("repair");
        }
    }

    void runsSideBySideInOneFolderKeepEachFileItsOwn()
    {
        QFETCH(QString, second);
        const QString where = folder();
        const QString a = copyAs(m_small, where, QStringLiteral("a.mdb"));
        const QString b = copyAs(m_large, where, QStringLiteral("b.mdb"));
        Rows expectedB = m_largeRows;
        // A repair may lose rows, so the expected rows for b are whatever Repair leaves in an
        // identical damaged copy in another folder. Running beside a compaction of a must not
        // change that result.
        if (second == QLatin1String("repair")) {
            damageTable(b, schema::table::Recipes);
            const QString reference = copyAs(b, folder(), QStringLiteral("b.mdb"));
            maintenance::Repair(reference, Password).run();
            expectedB = readRows(reference);
        }
        QProcess first;
        QProcess other;
        first.start(binary(QStringLiteral("wqs-maintchild")),
                    {QStringLiteral("compact"), a, Password});
        other.start(binary(QStringLiteral("wqs-maintchild")), {second, b, Password});
        // Both children get 60 seconds, and each must print exactly "done" on one line.
        QVERIFY(first.waitForFinished(60000) && other.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(first.readAllStandardOutput()), QStringLiteral("done\n"));
        QCOMPARE(QString::fromUtf8(other.readAllStandardOutput()), QStringLiteral("done\n"));
        QCOMPARE(readRows(a), m_smallRows);
        QCOMPARE(readRows(b), expectedB);
        // Hidden files are listed too, so a work file with a hidden name still counts as left
        // behind.
        const QStringList left = QDir(where).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left.filter(QStringLiteral("~wqs")), QStringList());
    }

    void usersFileOfTheOldWorkNameSurvives()
    {
        const QString where = folder();
        const QString path = copyAs(m_small, where, QStringLiteral("WQSD13.mdb"));
        const QString users = where + QStringLiteral("/NewDB.mdb");
        QFile file(users);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the user's own");
        file.close();
        // Clears any leftover first and then compacts. A repair of the same file follows, so both
        // runs pass the user's NewDB.mdb, whose bytes must come through unchanged.
        maintenance::Compaction compaction(path, Password);
        compaction.removeLeftover();
        compaction.run();
        damageTable(path, schema::table::Recipes);
        maintenance::Repair(path, Password).run();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the user's own"));
    }

    void writerInTheMiddleOfATransactionMakesTheRunRefuse_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("compact") << QStringLiteral("compact");
        QTest::newRow("repair") << QStringLiteral("repair");
        QTest::newRow("check") << QStringLiteral("check");
    }

    void writerInTheMiddleOfATransactionMakesTheRunRefuse()
    {
        QFETCH(QString, operation);
        const QString path = copyAs(m_small, folder(), QStringLiteral("WQSD13.mdb"));
        Holder writer(path, QStringLiteral("sqlite-held"));
        // In sqlite-held mode the helper is mid-transaction once it reports ready. Compaction,
        // repair and the check must each refuse with FileInUse.
        QCOMPARE(writer.nextLine(), QStringLiteral("ready"));
        const int error = errorOf([&] {
            if (operation == QLatin1String("compact"))
                maintenance::Compaction(path, Password).run();
            else if (operation == QLatin1String("repair"))
                maintenance::Repair(path, Password).run();
            else
                maintenance::Repair(path, Password).check();
        });
        QCOMPARE(error, int(db::err::FileInUse));
        // After the refusal the helper can still commit, and its row is there. The refused run
        // neither discarded nor blocked the other program's write and left no file of its own
        // behind.
        writer.go();
        QCOMPARE(writer.nextLine(), QStringLiteral("committed"));
        QCOMPARE(count(path, QStringLiteral("SELECT count(*) FROM 料理分類 WHERE 料理分類 = "
                                            "'別のプログラム'")),
                 1);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("WQSD13.mdb")});
    }

    void clientOpenDuringCompactionCannotWriteIntoTheOldFile()
    {
        const QString path = copyAs(m_small, folder(), QStringLiteral("WQSD13.mdb"));
        // In sqlite-idle mode the client is connected but has not written when the compaction
        // replaces the file. go then makes it write.
        Holder client(path, QStringLiteral("sqlite-idle"));
        QCOMPARE(client.nextLine(), QStringLiteral("ready"));
        maintenance::Compaction(path, Password).run();
        client.go();
        const QString result = client.nextLine();
        // Its write fails, or it is in the file: never reported done and lost.
        const qint64 rows = count(
            path,
            QStringLiteral("SELECT count(*) FROM 料理分類 WHERE 料理分類 = '別のプログラム'"));
        // Either the write committed and its row is in the file, or it did not commit and no row
        // is there. A committed row that is missing would mean the write went into a file the
        // compaction had already replaced.
        QVERIFY2(result == QLatin1String("committed") ? rows == 1 : rows == 0, qPrintable(result));
    }

    void exclusiveOpenKeepsEverySqliteClientFromWriting()
    {
        const QString path = copyAs(m_small, folder(), QStringLiteral("WQSD13.mdb"));
        {
            // While this exclusive Database object exists, a sqlite-now client's first line must
            // start with "error". After the scope ends, a new client commits.
            auto database = db::DBEngine::instance().OpenDatabase(
                path, true, false, QStringLiteral(";pwd=") + Password);
            Holder client(path, QStringLiteral("sqlite-now"));
            QVERIFY(client.nextLine().startsWith(QLatin1String("error")));
        }
        Holder client(path, QStringLiteral("sqlite-now"));
        QCOMPARE(client.nextLine(), QStringLiteral("committed"));
    }

    void repairKeepsTablesAndColumnsItDoesNotKnow()
    {
        const QString path = copyAs(m_small, folder(), QStringLiteral("WQSD13.mdb"));
        // Through plain SQLite this adds a table with an index, a view and a trigger, plus new
        // columns on two existing tables. None of these are named by the schema the repair knows.
        plainExec(path,
                  QStringLiteral(
                      "CREATE TABLE 献立メモ (ID INTEGER PRIMARY KEY, 本文 TEXT NOT NULL, 点 REAL);"
                      "ALTER TABLE 個人データ ADD COLUMN 身長 REAL;"
                      "UPDATE 個人データ SET 身長 = 150 + rowid;"
                      "ALTER TABLE 摂取食品 ADD COLUMN メモ TEXT DEFAULT '既定';"
                      "CREATE INDEX 献立メモ索引 ON 献立メモ (点);"
                      "CREATE VIEW 高い点 AS SELECT 本文 FROM 献立メモ WHERE 点 > 50;"
                      "CREATE TRIGGER 点の上限 BEFORE INSERT ON 献立メモ "
                      "WHEN NEW.点 > 1000 BEGIN SELECT RAISE(ABORT, 'too high'); END;"));
        // Inserts 300 notes with 点 values from 1/3 to 100 and fills メモ only on rows with even
        // rowids, so the counts taken below tell filled rows from defaulted ones.
        plainExec(path,
                  QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
                                 "n WHERE i < 300) INSERT INTO 献立メモ (本文, 点) SELECT "
                                 "'メモ' || i, i / 3.0 FROM n;"
                                 "UPDATE 摂取食品 SET メモ = 'm' || rowid WHERE rowid % 2 = 0;"));
        const auto before = [&](const QString& sql) { return count(path, sql); };
        const qint64 notes = before(QStringLiteral("SELECT count(*) FROM 献立メモ"));
        const qint64 persons =
            before(QStringLiteral("SELECT count(*) FROM 個人データ WHERE 身長 > 150"));
        const qint64 records = before(QStringLiteral("SELECT count(*) FROM 健康状態管理"));
        const qint64 eaten = before(QStringLiteral("SELECT count(*) FROM 摂取食品"));
        const qint64 eatenNotes =
            before(QStringLiteral("SELECT count(*) FROM 摂取食品 WHERE メモ LIKE 'm%'"));
        QCOMPARE(notes, 300);
        // 身長 is 150 + rowid, so every 個人データ row passes 身長 > 150 and this count is that table's
        // whole row count.
        QCOMPARE(persons, 5);
        damageTable(path, schema::table::Foods);

        const auto report = maintenance::Repair(path, Password).run();
        // Damaging a Foods leaf page makes the repair rebuild the file, so the report is not
        // intact. Every count taken before must still match afterwards.
        QVERIFY(!report.intact);
        QCOMPARE(integrityCheck(path), QStringList{QStringLiteral("ok")});
        QCOMPARE(count(path, QStringLiteral("SELECT count(*) FROM 献立メモ")), notes);
        QCOMPARE(count(path, QStringLiteral("SELECT count(*) FROM 個人データ WHERE 身長 > 150")),
                 persons);
        QCOMPARE(count(path, QStringLiteral("SELECT count(*) FROM 健康状態管理")), records);
        QCOMPARE(count(path, QStringLiteral("SELECT count(*) FROM 摂取食品")), eaten);
        QCOMPARE(count(path, QStringLiteral("SELECT count(*) FROM 摂取食品 WHERE メモ LIKE 'm%'")),
                 eatenNotes);
        QCOMPARE(count(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                            "'献立メモ索引'")),
                 1);
        // Its views and triggers are its own as well; the sqlite3 tool still runs them.
        QCOMPARE(count(path, QStringLiteral("SELECT count(*) FROM 高い点")),
                 count(path, QStringLiteral("SELECT count(*) FROM 献立メモ WHERE 点 > 50")));
        // The trigger must survive under its own name. The count through the view must equal the
        // count of its own query on 献立メモ.
        QCOMPARE(count(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                            "'trigger' AND name = '点の上限'")),
                 1);
        // The report names every table, ours or not.
        bool listed = false;
        for (const auto& t : report.tables) {
            if (t.table == QStringLiteral("献立メモ")) {
                listed = true;
                QCOMPARE(t.recovered, notes);
                // 献立メモ appears in the report with all 300 rows recovered and is marked as a table
                // the schema does not know.
                QVERIFY(!t.known);
            }
        }
        QVERIFY(listed);
        QVERIFY(opensWithPassword(path, Password));
    }

    void badValueBecomesNullAndTheRowStays()
    {
        const QString path = copyAs(m_small, folder(), QStringLiteral("WQSD13.mdb"));
        // With check constraints off, rows with even rowids get the text 'abc' in エネルギー. bad > 10
        // ensures there are enough such values to count.
        plainExec(path,
                  QStringLiteral("PRAGMA ignore_check_constraints = ON;"
                                 "UPDATE 成分表 SET エネルギー = 'abc' WHERE rowid % 2 = 0;"));
        const qint64 foods = count(path, QStringLiteral("SELECT count(*) FROM 成分表"));
        const qint64 bad = count(
            path, QStringLiteral("SELECT count(*) FROM 成分表 WHERE typeof(エネルギー) = 'text'"));
        QVERIFY(bad > 10);
        const qint64 eaten = count(path, QStringLiteral("SELECT count(*) FROM 摂取食品"));
        damageTable(path, schema::table::Recipes);

        const auto report = maintenance::Repair(path, Password).run();
        // The Recipes damage forces a rebuild. Each row of 成分表 must stay, each text エネルギー must
        // become NULL, and the Foods entry of the report must count exactly those nulled values.
        QCOMPARE(count(path, QStringLiteral("SELECT count(*) FROM 成分表")), foods);
        QCOMPARE(
            count(path, QStringLiteral("SELECT count(*) FROM 成分表 WHERE エネルギー IS NULL")),
            bad);
        QCOMPARE(count(path, QStringLiteral("SELECT count(*) FROM 摂取食品")), eaten);
        qint64 nulled = -1;
        for (const auto& t : report.tables) {
            if (t.table == schema::table::Foods)
                nulled = t.nulled;
        }
        QCOMPARE(nulled, bad);
    }

    void longPathsWorkUpToTheSystemsLimit()
    {
        // Some 250 Japanese characters in nested folders: far past SQLite's 512 bytes.
        QString where = folder();
        for (int i = 0; i < 9; ++i)
            where += QStringLiteral("/栄養管理データの保存用フォルダー第%1階層目の長い名前").arg(i);
        QVERIFY(QDir().mkpath(where));
        const QString path = copyAs(m_small, where, QStringLiteral("WQSD13.mdb"));
        // The encoded path passes 700 bytes, well beyond the 512 bytes noted above.
        QVERIFY(QFile::encodeName(path).size() > 700);
        try {
            auto database = db::DBEngine::instance().OpenDatabase(
                path, true, false, QStringLiteral(";pwd=") + Password);
            // A marker row is inserted through the engine so that, after compaction, damage and
            // repair on the long path, the test can show the row came through.
            database->Execute(
                QStringLiteral("INSERT INTO 料理分類 (料理分類) VALUES ('長いパス')"));
            database->Close();
            maintenance::Compaction(path, Password).run();
            QVERIFY(maintenance::Repair(path, Password).check().intact);
            // Plain SQLite cannot take the path: the page to damage is found on a copy.
            const QString shortCopy = copyAs(path, folder(), QStringLiteral("WQSD13.mdb"));
            const int size = pageSize(shortCopy);
            for (const auto& [page, info] : pageMap(shortCopy)) {
                if (info.table == schema::table::Recipes && info.kind == QLatin1String("leaf")) {
                    // The copy is byte-identical to the long-path file, so page numbers found on
                    // the copy point to the same page in the original.
                    wreckPage(path, page, size);
                    break;
                }
            }
            QVERIFY(!maintenance::Repair(path, Password).run().intact);
            auto repaired = db::DBEngine::instance().OpenDatabase(
                path, true, false, QStringLiteral(";pwd=") + Password);
            auto rows = repaired->prepare(
                QStringLiteral("SELECT count(*) FROM 料理分類 WHERE 料理分類 = '長いパス'"));
            QVERIFY(rows.step());
            QCOMPARE(rows.columnInt64(0), 1);
            repaired->Close();
        } catch (const db::Error& e) {
            QFAIL(e.what());
        }
        // No ~wqs work file may be left in the long folder after the compaction and the repair.
        QCOMPARE(QDir(where).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("~wqs")),
                 QStringList());

        // A 4000-character file name goes past the system's limit. Opening, compacting and
        // checking must each throw NotValidPath with a description containing 長すぎます; returning
        // normally fails the test.
        const QString tooLong = where + QLatin1Char('/') + QString(4000, QLatin1Char('x'));
        for (const auto& run : std::vector<std::function<void()>>{
                 [&] { db::DBEngine::instance().OpenDatabase(tooLong); },
                 [&] { maintenance::Compaction(tooLong, Password).run(); },
                 [&] { maintenance::Repair(tooLong, Password).check(); }}) {
            try {
                run();
                QFAIL("a path past the system's limit was taken");
            } catch (const db::Error& e) {
                QCOMPARE(e.number(), int(db::err::NotValidPath));
                QVERIFY2(e.description().contains(QStringLiteral("長すぎます")),
                         qPrintable(e.description()));
            }
        }
    }

    void utf16FileIsRefusedEverywhere_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char* op : {"open", "compact", "check", "repair", "repair damaged"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }

    void utf16FileIsRefusedEverywhere()
    {
        QFETCH(QString, operation);
        const QString path = folder() + QStringLiteral("/WQSD13.mdb");
        plainExec(
            path,
            QStringLiteral(
                "PRAGMA encoding = 'UTF-16le';"
                "PRAGMA application_id = %1;"
                "CREATE TABLE _wqs_meta (key TEXT PRIMARY KEY NOT NULL, value TEXT);"
                "CREATE TABLE USERCHECK (PWCK INTEGER);"
                "INSERT INTO USERCHECK VALUES (1);"
                "CREATE TABLE 成分表 (成分表ID INTEGER PRIMARY KEY, 食品番号 TEXT, 食品名 TEXT);"
                "INSERT INTO 成分表 (食品番号, 食品名) VALUES ('00001-A', 'りんご');")
                .arg(db::ApplicationId));
        // The last case also damages the Foods leaf page, so even a repair that would have to
        // rebuild the file must refuse first.
        if (operation == QLatin1String("repair damaged"))
            damageTable(path, schema::table::Foods);
        const QByteArray before = fileHash(path);
        const int error = errorOf([&] {
            if (operation == QLatin1String("open"))
                db::DBEngine::instance().OpenDatabase(path, true, false, {});
            else if (operation == QLatin1String("compact"))
                maintenance::Compaction(path, Password).run();
            else if (operation == QLatin1String("check"))
                maintenance::Repair(path, Password).check();
            else
                maintenance::Repair(path, Password).run();
        });
        // Every operation must throw UnrecognisedFormat, leave the file's bytes unchanged and
        // create no other file in the folder.
        QCOMPARE(error, int(db::err::UnrecognisedFormat));
        QCOMPARE(fileHash(path), before);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("WQSD13.mdb")});
    }
};

QTEST_GUILESS_MAIN(TestSafety)
#include "tst_safety.moc"
