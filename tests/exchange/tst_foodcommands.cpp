/*
 * Runs the built program's food commands (export-foods, import-foods and list-foods) in child
 * processes and checks their exit codes, stdout lines and stderr. initTestCase copies the binary
 * into prog/, creates WQSD13.mdb outside that folder with four foods whose 配布元 is 0 to 3, and
 * stores its path as DBPath in the settings under the config folder. program passes that same
 * folder as XDG_CONFIG_HOME. optionFile builds a fresh option file on each call. openSystem opens
 * the system database directly, so a case can count or look up foods after a run.
 */
#include "FoodExchangeFixture.h"
#include "platform/desktop/Settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// code stays -1 after a timeout or a crash.
struct Run {
    int code = -1;
    QStringList out;
    QString err;
};

} // namespace

// The food commands of the program, run as a user runs them: a copy of the
// program in a folder of its own, which finds the system database through its
// stored path.
class TestFoodCommands : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A separate temporary folder, used as XDG_RUNTIME_DIR.
    QTemporaryDir m_runtime;
    QString m_program;
    QString m_system;
    // Running number that keeps every option file name distinct.
    int m_files = 0;

    QString config() const { return m_dir.filePath(QStringLiteral("config")); }

    Run program(const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path());
        p.start(m_program, arguments);
        // With stdin closed, a prompt for input ends at once instead of waiting out the timeout.
        p.closeWriteChannel();
        Run run;
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
            return run;
        run.code = p.exitCode();
        run.out = QString::fromUtf8(p.readAllStandardOutput())
                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        run.err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }

    // A new option file with these foods (name, sub-division, 配布元).
    QString optionFile(const QList<std::tuple<QString, QString, int>>& foods)
    {
        // Successive calls make opt1.mdb, opt2.mdb and so on.
        const QString path = m_dir.filePath(QStringLiteral("opt%1.mdb").arg(++m_files));
        // Each tuple gives foodex::food its name, sub-division and 配布元, in that order.
        CreateExternalDB(path);
        auto database = db::DBEngine::instance().defaultWorkspace().OpenDatabase(path);
        for (const auto& [name, subdivision, source] : foods)
            foodex::insertFood(*database, foodex::food(name, subdivision, source));
        return path;
    }

    std::unique_ptr<db::Database> openSystem()
    {
        // Each call returns a new handle, so lookups see what the child process committed.
        return db::DBEngine::instance().OpenDatabase(m_system, true, false,
                                                     fixture::systemConnect());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid() && m_runtime.isValid());
        const QString built = qEnvironmentVariable("WQS_BIN_DIR") + QStringLiteral("/WQS_VU130");
        QVERIFY(QFileInfo::exists(built));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("prog"))));
        m_program = m_dir.filePath(QStringLiteral("prog/WQS_VU130"));
        QVERIFY(QFile::copy(built, m_program));
        // The system database sits in the test folder rather than in prog/Data, so only the stored
        // DBPath leads the program to it.
        m_system = m_dir.filePath(QStringLiteral("WQSD13.mdb"));
        {
            auto system = fixture::createSystemDatabase(m_system);
            // Keys 1 to 4 in this order, with 配布元 0, 1, 2 and 3.
            foodex::insertFood(*system,
                               foodex::food(QStringLiteral("初期"), QStringLiteral("生"), 0));
            foodex::insertFood(*system,
                               foodex::food(QStringLiteral("自作"), QStringLiteral("生"), 1));
            foodex::insertFood(*system,
                               foodex::food(QStringLiteral("配布可"), QStringLiteral("生"), 2));
            foodex::insertFood(*system,
                               foodex::food(QStringLiteral("禁止"), QStringLiteral("生"), 3));
        }
        {
            // While settings is alive, save writes under config(), the folder the child later gets
            // as XDG_CONFIG_HOME.
            const Settings::ScopedFolder settings(config());
            QVERIFY(Settings::save(QStringLiteral("WQS_VU130"), QStringLiteral("StUp"),
                                   QStringLiteral("DBPath"), m_system));
        }
    }

    void exportTakesOnlyWhatMayGoOut_data()
    {
        QTest::addColumn<QStringList>("selection");
        QTest::newRow("all allowed") << QStringList{QStringLiteral("--all-allowed")};
        // An empty selection must behave exactly like --all-allowed.
        QTest::newRow("none given: all allowed") << QStringList{};
    }
    void exportTakesOnlyWhatMayGoOut()
    {
        QFETCH(QStringList, selection);
        // The file already holds 自作/生. Of the system foods only 自作 (key 2, 配布元 1) and 配布可 (key 3,
        // 配布元 2) are offered. 自作 clashes and is reported with the clash message, while 配布可 is
        // copied and becomes key 2 in the file, shown after →.
        const QString file = optionFile({{QStringLiteral("自作"), QStringLiteral("生"), 1}});
        const Run run = program(QStringList{QStringLiteral("export-foods"), file} + selection);
        QCOMPARE(run.code, 0);
        QCOMPARE(run.err, QString());
        QCOMPARE(
            run.out,
            (QStringList{QStringLiteral(
                             "スキップ\t2\t穀類\t自作\t生\t1\t同じ食品名、細分が存在しています。"),
                         QStringLiteral("コピー\t3\t穀類\t配布可\t生\t2\t→ 2\t配布可\t生")}));

        // 4 has 配布元 3 and 1 has 配布元 0, so both are refused, and 9 does not exist. The lines come
        // out in key order (1, 4, 9), not in the order given.
        const Run named = program({QStringLiteral("export-foods"), file, QStringLiteral("--ids"),
                                   QStringLiteral("4,1,9")});
        QCOMPARE(named.code, 0);
        QCOMPARE(named.out.size(), 3);
        QVERIFY(named.out.at(0).startsWith(QStringLiteral("拒否\t1\t")));
        QVERIFY(named.out.at(1).startsWith(QStringLiteral("拒否\t4\t")));
        QCOMPARE(named.out.at(2), QStringLiteral("不明\t9\tこの成分表IDの食品はありません。"));
        auto option = db::DBEngine::instance().defaultWorkspace().OpenDatabase(file);
        // Two foods: the file's own 自作 and 配布可 from the first run.
        QCOMPARE(foodex::foods(*option), 2L); // nothing more from the refused run
    }

    void importRenamesOnRequest()
    {
        // 自作/生 clashes with the system food and is renamed to 生(2), while 新顔/ゆで goes in unchanged.
        const QString file = optionFile({{QStringLiteral("自作"), QStringLiteral("生"), 2},
                                         {QStringLiteral("新顔"), QStringLiteral("ゆで"), 2}});
        const Run run = program({QStringLiteral("import-foods"), file, QStringLiteral("--all"),
                                 QStringLiteral("--on-clash"), QStringLiteral("rename")});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out.size(), 2);
        QVERIFY(run.out.at(0).endsWith(QStringLiteral("\t自作\t生(2)")));
        QVERIFY(run.out.at(1).endsWith(QStringLiteral("\t新顔\tゆで")));
        auto system = openSystem();
        const qint32 renamed =
            foodex::idOf(*system, QStringLiteral("自作"), QStringLiteral("生(2)"));
        QVERIFY(renamed > 0);
        // The renamed food is found by its new sub-division and gets 00001-A as its number. エネルギーＪ
        // is Null because no energy was given.
        QCOMPARE(foodex::field(*system, renamed, QStringLiteral("食品番号")).toString(),
                 QStringLiteral("00001-A"));
        QCOMPARE(foodex::field(*system, renamed, QStringLiteral("エネルギーＪ")), QVariant());
    }

    void listShowsTheOptionFile()
    {
        const QString file = optionFile({{QStringLiteral("甲"), QStringLiteral("生"), 2},
                                         {QStringLiteral("乙"), QStringLiteral("焼き"), 3}});
        const Run run = program({QStringLiteral("list-foods"), file});
        QCOMPARE(run.code, 0);
        // Columns are key, 食品群, name, sub-division and 配布元. Foods of every 配布元, including 3, are
        // listed.
        QCOMPARE(run.out, (QStringList{QStringLiteral("1\t穀類\t甲\t生\t2"),
                                       QStringLiteral("2\t穀類\t乙\t焼き\t3")}));
    }

    void badFilesAndArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        // Exit 2 means a usage error and 1 a file error. Only the start of stderr is checked,
        // except for the other marker row, whose whole message is given.
        QTest::newRow("no file") << QStringList{"import-foods", "--all"} << 2 << "使い方: ";
        QTest::newRow("two selections")
            << QStringList{"import-foods", "x.mdb", "--all", "--ids", "1"} << 2 << "使い方: ";
        QTest::newRow("bad clash rule")
            << QStringList{"import-foods", "x.mdb", "--all", "--on-clash", "merge"} << 2
            << "使い方: ";
        // nothing.mdb is never created.
        QTest::newRow("missing file")
            << QStringList{"list-foods", "nothing.mdb"} << 1 << "Error 3024：";
        QTest::newRow("not a database")
            << QStringList{"import-foods", "garbage.mdb", "--all"} << 1 << "Error 3343：";
        QTest::newRow("other marker")
            << QStringList{"import-foods", "marker.mdb", "--all"} << 1
            << "Error 3343：選択したファイルは、外部料理ファイルでありません。";
    }

    void badFilesAndArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, error);
        {
            // garbage.mdb is rewritten with 8192 bytes of one value for every row.
            QFile garbage(m_dir.filePath(QStringLiteral("garbage.mdb")));
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray(8192, '\x7f'));
        }
        const QString marker = m_dir.filePath(QStringLiteral("marker.mdb"));
        // marker.mdb is built once, with a different value in 確認 and one otherwise valid food, and
        // later rows reuse it.
        if (!QFileInfo::exists(marker)) {
            CreateExternalDB(marker);
            auto database = db::DBEngine::instance().defaultWorkspace().OpenDatabase(marker);
            database->Execute(QStringLiteral("UPDATE 確認 SET 確認 = 'x'"));
            foodex::insertFood(*database,
                               foodex::food(QStringLiteral("偽"), QStringLiteral("生"), 2));
        }
        const QString sound = m_dir.filePath(QStringLiteral("sound.mdb"));
        if (!QFileInfo::exists(sound))
            CreateExternalDB(sound);
        // Every row, whether it fails on usage or on the file, must leave the system food count
        // unchanged.
        long before = 0;
        {
            auto system = openSystem();
            before = foodex::foods(*system);
        }
        const Run run = program(arguments);
        QCOMPARE(run.code, code);
        QVERIFY2(run.err.startsWith(error), qPrintable(run.err));
        auto system = openSystem();
        QCOMPARE(foodex::foods(*system), before);
    }

    void refusesWhileTheProgramHoldsTheDatabase()
    {
        const QString file = optionFile({{QStringLiteral("待ち"), QStringLiteral("生"), 2}});
        // held keeps the system database open in this process during the run. The import must exit
        // 1 with 3045, and idOf returning 0 shows that 待ち was not added.
        auto held = openSystem();
        const Run run = program({QStringLiteral("import-foods"), file, QStringLiteral("--all")});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.startsWith(QStringLiteral("Error 3045：")), qPrintable(run.err));
        QCOMPARE(foodex::idOf(*held, QStringLiteral("待ち"), QStringLiteral("生")), 0);
    }
};

QTEST_GUILESS_MAIN(TestFoodCommands)
#include "tst_foodcommands.moc"
