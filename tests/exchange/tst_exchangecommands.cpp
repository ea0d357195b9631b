/*
 * Runs the built program as a child process and checks its option-file commands by exit code,
 * stdout lines and stderr text. initTestCase must run first. It copies the binary into prog/
 * beside prog/Data/WQSD13.mdb and fills that database with one category, two foods and four
 * dishes, which later cases count against. program starts each run with its settings and runtime
 * folders inside the temporary directory. unprivileged wraps program so that a root run drops to
 * uid 65534. badFile builds option files that are broken in named ways. Cases compare the system
 * dish count before and after a run to show whether a refused command wrote anything.
 */
#include "ExchangeFixture.h"
#include "exchange/OptionFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace exfix;

namespace {

// Outcome of one child run. code stays -1 when the process timed out or crashed, so any comparison
// with 0, 1 or 2 then fails. out holds only the non-empty stdout lines.
struct Run {
    int code = -1;
    QStringList out;
    QString err;
};

} // namespace

// All cases share one program copy and one system database, and they add dishes to it as they go,
// so counts are always taken relative to a fresh before value.
class TestExchangeCommands : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_program;
    QString m_system;
    // Running number that gives each badFile a name of its own, so no data row reuses another
    // row's file.
    int m_case = 0;

    // Access rights mean nothing to root: for these runs a root test runs the
    // program as nobody and gives it its system database and settings.
    Run unprivileged(const QStringList& arguments)
    {
        // Without root the file modes already apply, so the program runs directly.
        if (::geteuid() != 0)
            return program(arguments);
        // Runs chown -R through QProcess::execute and is true only when the tool exits with 0.
        const auto chownAll = [](const QString& path, uid_t owner) {
            return QProcess::execute(QStringLiteral("chown"),
                                     {QStringLiteral("-R"), QString::number(owner), path}) == 0;
        };
        const QString data = m_dir.filePath(QStringLiteral("prog/Data"));
        const QString config = m_dir.filePath(QStringLiteral("config"));
        // The config folder may not exist yet, and chown on a missing path would fail.
        QDir().mkpath(config);
        // The database folder and the settings folder must belong to 65534 so that the dropped
        // process can still use them. On failure an empty Run with code -1 makes the caller's
        // check fail.
        if (!chownAll(data, 65534) || !chownAll(config, 65534))
            return {};
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        // setpriv sets the real and effective uid and gid to 65534, clears the supplementary
        // groups and then starts the program. The option file stays owned by root, so a mode of
        // 0444 really denies writing.
        const Run run =
            program(arguments, {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                                QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                                QStringLiteral("--")});
        // Ownership is handed back to root after the run. If that fails, the run counts as failed
        // even when the program itself succeeded.
        if (!chownAll(data, 0) || !chownAll(config, 0))
            return {};
        return run;
    }

    // prefix, when given, is a launcher command whose arguments come before the program path:
    // launcher, its options, the program, then arguments.
    Run program(const QStringList& arguments, const QStringList& prefix = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program start with no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Settings and runtime files the program reads or writes stay inside the temporary
        // directory.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        p.setProcessEnvironment(env);
        // A bare file name such as ryouri.mdb resolves in the test folder, which
        // aSoundFileGoesOutAndBack relies on when it opens m_dir.filePath(file).
        p.setWorkingDirectory(m_dir.path());
        if (prefix.isEmpty())
            p.start(m_program, arguments);
        else
            p.start(prefix.first(), prefix.mid(1) + QStringList{m_program} + arguments);
        // With stdin closed, a prompt for input sees end of file instead of waiting out the
        // 60-second timeout.
        p.closeWriteChannel();
        Run run;
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
            return run;
        run.code = p.exitCode();
        // SkipEmptyParts drops the empty piece after the last newline, so out.size() counts
        // printed lines.
        run.out = QString::fromUtf8(p.readAllStandardOutput())
                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        run.err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }

    // Returns an empty array when the file cannot be opened. Cases use it to compare a file before
    // and after runs that must not change it.
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Opens the system database afresh on each call, so the count includes whatever the child
    // process committed.
    long systemDishes()
    {
        auto system = openSystem(m_system);
        return count(*system, QStringLiteral("SELECT * FROM 料理名"));
    }

    // An option file below the test folder made by kind, with one dish.
    QString badFile(const QString& kind)
    {
        // The name joins the kind and a running number, for example damaged_3.mdb.
        const QString path = m_dir.filePath(QStringLiteral("%1_%2.mdb").arg(kind).arg(++m_case));
        if (kind == QLatin1String("text")) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("not a database\n");
            return path;
        }
        {
            auto option = newOptionFile(path);
            db::Transaction unit(*option);
            // Damaged files get 300 dishes, so the file is larger than the 4096 bytes overwritten
            // at its end. Every other kind gets one dish.
            for (int i = 0; i < (kind == QLatin1String("damaged") ? 300 : 1); ++i)
                addDish(*option, false, QStringLiteral("主菜"), QStringLiteral("外の料理%1").arg(i),
                        2);
            unit.commit();
        }
        // nomarker drops the 確認 table and othermarker changes its value. view renames 料理名 and puts
        // a view of the same name over it. trigger makes every insert into 料理名 also write a row
        // into 確認.
        const QHash<QString, QString> sql{
            {QStringLiteral("nomarker"), QStringLiteral("DROP TABLE 確認")},
            {QStringLiteral("othermarker"),
             QStringLiteral("UPDATE 確認 SET 確認 = 'SOMETHING ELSE'")},
            {QStringLiteral("view"),
             QStringLiteral("PRAGMA foreign_keys = OFF; ALTER TABLE 料理名 RENAME TO x; "
                            "CREATE VIEW 料理名 AS SELECT * FROM x")},
            {QStringLiteral("trigger"),
             QStringLiteral("CREATE TRIGGER t AFTER INSERT ON 料理名 BEGIN "
                            "INSERT INTO 確認 VALUES ('trigger ran'); END")},
        };
        // Any kind not in this map and not damaged keeps the one-dish file as built.
        if (sql.contains(kind)) {
            rawExec(path, sql.value(kind));
        } else if (kind == QLatin1String("damaged")) {
            QFile f(path);
            f.open(QIODevice::ReadWrite);
            // Fills the last 4096 bytes with one repeated byte value and leaves the start of the
            // file untouched.
            f.seek(f.size() - 4096);
            f.write(QByteArray(4096, '\x5a'));
        }
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // WQS_BIN_DIR must name the build output folder. The copy goes to prog/ with its system
        // database in prog/Data, and no settings file names that database here.
        const QString built = qEnvironmentVariable("WQS_BIN_DIR") + QStringLiteral("/WQS_VU130");
        QVERIFY(QFileInfo::exists(built));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("prog/Data"))));
        m_program = m_dir.filePath(QStringLiteral("prog/WQS_VU130"));
        QVERIFY(QFile::copy(built, m_program));
        m_system = m_dir.filePath(QStringLiteral("prog/Data/WQSD13.mdb"));
        auto system = fixture::createSystemDatabase(m_system);
        // Four dishes. aSoundFileGoesOutAndBack expects export-dishes to copy two of them and to
        // report the other two, one with 再配布が禁止された料理です。 and one mentioning 拡張分の食品.
        const qint64 main = addCategory(*system, QStringLiteral("主菜"));
        const qint64 base = addFood(*system, 0);
        const qint64 own = addFood(*system, 1);
        addDish(*system, true, main, QStringLiteral("肉じゃが"), 1, {base},
                {{1, QStringLiteral("煮る"), QString()}});
        // A name 30 characters long. Its renamed import keeps 27 of them before the (2) suffix, so
        // the result is still 30 long.
        addDish(*system, true, main, QString(30, QChar(u'長')), 2, {base});
        addDish(*system, true, main, QStringLiteral("元からの料理"), 0, {base});
        addDish(*system, true, main, QStringLiteral("自作食品の料理"), 1, {own});
    }

    void aSoundFileGoesOutAndBack()
    {
        const QString file = QStringLiteral("ryouri.mdb");
        Run r = program({QStringLiteral("create-option"), file});
        QCOMPARE(r.code, 0);
        QVERIFY(OptionFile::open(m_dir.filePath(file)));
        // A second create-option on an existing file exits 1 with Error 3204 rather than
        // overwriting the file.
        r = program({QStringLiteral("create-option"), file});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.startsWith(QStringLiteral("Error 3204：")));

        // Four dishes give four lines, and only the two copied ones start with コピー and a tab.
        r = program({QStringLiteral("export-dishes"), file});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.size(), 4);
        QCOMPARE(r.out.filter(QRegularExpression(QStringLiteral("^コピー\t"))).size(), 2);
        QCOMPARE(r.out.filter(QStringLiteral("再配布が禁止された料理です。")).size(), 1);
        QCOMPARE(r.out.filter(QStringLiteral("拡張分の食品")).size(), 1);

        // The option file now holds just the two copied dishes, one line each.
        r = program({QStringLiteral("list-dishes"), file});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.size(), 2);
        QVERIFY(r.out.filter(QStringLiteral("肉じゃが")).first().endsWith(QStringLiteral("\t1")));

        const long before = systemDishes();
        // Without a clash rule both dishes are skipped, because their names are already in the
        // system database, and nothing is added.
        r = program({QStringLiteral("import-dishes"), file});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.filter(QRegularExpression(QStringLiteral("^スキップ\t"))).size(), 2);
        QCOMPARE(systemDishes(), before);

        // Ids 1 and 2 are imported under new names. 99 is not in the file and is reported as 不明
        // with its id, yet the command still exits 0.
        r = program({QStringLiteral("import-dishes"), file, QStringLiteral("--ids"),
                     QStringLiteral("1,2,99"), QStringLiteral("--on-clash"),
                     QStringLiteral("rename")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.filter(QStringLiteral("不明\t99")).size(), 1);
        QCOMPARE(systemDishes(), before + 2);
        auto system = openSystem(m_system);
        // The count before is used as the last key, which holds while the keys in 料理名 run from 1
        // with no gaps.
        QStringList added =
            rows(*system, QStringLiteral("SELECT 料理名 FROM 料理名 WHERE 料理名ID > ?"),
                 {qlonglong(before)});
        added.sort();
        QStringList expected{QStringLiteral("肉じゃが(2)"),
                             QString(27, QChar(u'長')) + QStringLiteral("(2)")};
        expected.sort();
        QCOMPARE(added, expected);
    }

    // Each row gives how the file is broken, the command, and the error number that must open
    // stderr. Both a non-database and an other-marker file give 3343, while a missing marker table
    // and a view both give 3078.
    void badFilesAreRefusedWithoutWriting_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("error");
        QTest::newRow("not a database, list")
            << QStringLiteral("text") << QStringLiteral("list-dishes") << 3343;
        QTest::newRow("not a database, import")
            << QStringLiteral("text") << QStringLiteral("import-dishes") << 3343;
        QTest::newRow("no marker, import")
            << QStringLiteral("nomarker") << QStringLiteral("import-dishes") << 3078;
        QTest::newRow("another marker, import")
            << QStringLiteral("othermarker") << QStringLiteral("import-dishes") << 3343;
        QTest::newRow("another marker, export")
            << QStringLiteral("othermarker") << QStringLiteral("export-dishes") << 3343;
        QTest::newRow("damaged page, list")
            << QStringLiteral("damaged") << QStringLiteral("list-dishes") << 3049;
        QTest::newRow("damaged page, import")
            << QStringLiteral("damaged") << QStringLiteral("import-dishes") << 3049;
        QTest::newRow("a view, import")
            << QStringLiteral("view") << QStringLiteral("import-dishes") << 3078;
    }

    // A refused command must exit 1, print nothing on stdout, leave the system dish count alone
    // and leave the option file byte for byte as it was.
    void badFilesAreRefusedWithoutWriting()
    {
        QFETCH(QString, kind);
        QFETCH(QString, command);
        QFETCH(int, error);
        const QString path = badFile(kind);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        const long before = systemDishes();
        QStringList arguments{command, path};
        // import needs a selection. --all picks every dish, so the refusal cannot come from an
        // empty choice.
        if (command == QLatin1String("import-dishes"))
            arguments << QStringLiteral("--all");
        const Run r = program(arguments);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("Error %1：").arg(error)), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(systemDishes(), before);
        // The file is read again after the run, so the comparison uses its current bytes.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }

    // Exporting into this file inserts into 料理名, whose trigger would add 'trigger ran' to 確認. The
    // export must succeed with 確認 still holding only schema::ExternalMarker.
    void aTriggerInTheFileNeverRuns()
    {
        const QString path = badFile(QStringLiteral("trigger"));
        const Run r = program({QStringLiteral("export-dishes"), path});
        QCOMPARE(r.code, 0);
        QVERIFY(!r.out.filter(QRegularExpression(QStringLiteral("^コピー\t"))).isEmpty());
        auto option = OptionFile::require(path);
        QCOMPARE(rows(*option, QStringLiteral("SELECT 確認 FROM 確認")),
                 QStringList{schema::ExternalMarker});
    }

    // Reading needs no write access: an option file on a read-only drive, or
    // another user's, is listed and copied from; writing into it says why not.
    void aFileThatMayOnlyBeReadIsReadFrom()
    {
        const QString file = m_dir.filePath(QStringLiteral("readonly.mdb"));
        // The file is created and filled with normal rights first, and only then set to 0444.
        QCOMPARE(program({QStringLiteral("create-option"), file}).code, 0);
        QCOMPARE(program({QStringLiteral("export-dishes"), file}).code, 0);
        const QStringList listed = program({QStringLiteral("list-dishes"), file}).out;
        // listed holds at least the two copied dishes, and its size is also the number of dishes
        // --all imports below.
        QVERIFY(listed.size() >= 2);
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0444) == 0);
        const QByteArray bytes = fileBytes(file);

        Run r = unprivileged({QStringLiteral("list-dishes"), file});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, listed);
        r = unprivileged({QStringLiteral("list-foods"), file});
        QCOMPARE(r.code, 0);
        const long before = systemDishes();
        r = unprivileged({QStringLiteral("import-dishes"), file, QStringLiteral("--all"),
                          QStringLiteral("--on-clash"), QStringLiteral("rename")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Each listed dish is imported once under rename, so the count grows by exactly
        // listed.size().
        QCOMPARE(systemDishes(), before + listed.size());
        r = unprivileged({QStringLiteral("import-foods"), file, QStringLiteral("--all")});
        QVERIFY2(r.code == 0, qPrintable(r.err));

        for (const QString& command :
             {QStringLiteral("export-dishes"), QStringLiteral("export-foods")}) {
            // Exporting into the file would need writing. Both commands must exit 1 with exactly
            // this message, which names the native path.
            r = unprivileged({command, file, QStringLiteral("--all-allowed")});
            QCOMPARE(r.code, 1);
            QCOMPARE(r.err, QStringLiteral("Error 3051：ファイル '%1' を開けません。"
                                           "読み取り専用のファイルです。\n")
                                .arg(QDir::toNativeSeparators(file)));
        }
        // None of the runs changed the file. Its mode goes back to 0644 afterwards.
        QCOMPARE(fileBytes(file), bytes);
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    }

    // Usage errors. a.mdb does not exist, yet exit code 2 with 使い方 in stderr, rather than a file
    // error, shows that the arguments are checked first.
    void unusableArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no file") << QStringList{QStringLiteral("list-dishes")};
        QTest::newRow("unknown clash rule")
            << QStringList{QStringLiteral("import-dishes"), QStringLiteral("a.mdb"),
                           QStringLiteral("--on-clash"), QStringLiteral("merge")};
        QTest::newRow("ids that are none")
            << QStringList{QStringLiteral("export-dishes"), QStringLiteral("a.mdb"),
                           QStringLiteral("--ids"), QStringLiteral("1,x")};
        // --all is the import selection, and export-dishes rejects it as a usage error.
        QTest::newRow("import's selection on export") << QStringList{
            QStringLiteral("export-dishes"), QStringLiteral("a.mdb"), QStringLiteral("--all")};
    }

    void unusableArguments()
    {
        QFETCH(QStringList, arguments);
        const Run r = program(arguments);
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.contains(QStringLiteral("使い方")));
    }
};

QTEST_GUILESS_MAIN(TestExchangeCommands)
#include "tst_exchangecommands.moc"
