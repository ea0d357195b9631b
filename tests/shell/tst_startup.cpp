/*
 * Drives StartUp without a window and checks both the Outcome it returns and what it leaves in the
 * Session. init gives each test and data row a fresh temporary folder, with settings and
 * single-instance locks scoped into it. cleanup closes the system database and restores the
 * working folder, then tears those down in reverse order. In the run table, each row pairs a
 * Situation, which run() builds on disk or in process before StartUp runs, with the expected
 * state, control requests, title and message box. openDatabaseAfterStartUp calls openDatabase
 * alone, on a session that already looks opened.
 */
#include "ShellTestSupport.h"
#include "platform/db/DbError.h"
#include "platform/desktop/Settings.h"
#include "platform/desktop/SingleInstance.h"
#include "schema/Session.h"
#include "shell/StartUp.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using shelltest::UserCheck;
using State = StartUp::State;

namespace {

// Each value names a condition run() prepares before StartUp runs; the switch in run() handles
// every value, and each one is used by exactly one row of run_data.
enum class Situation {
    NoDatabase,
    ProtectionOn,
    HeldExclusive,
    WrongPassword,
    NoUserCheckTable,
    NotADatabase,
    Damaged,
    HeaderDamaged,
    Opened,
    NoProgramFolder,
    SecondInstance,
};

// What an outcome asks of the window, written as text so a table can hold it:
// "on", "off" or "-" for unchanged.
QString tri(const std::optional<bool>& value)
{
    // An empty optional means the outcome leaves the control as it was, so "-" must stay distinct
    // from "off": tri(false) gives "off", tri(std::nullopt) gives "-".
    return value ? (*value ? QStringLiteral("on") : QStringLiteral("off")) : QStringLiteral("-");
}

} // namespace

// Registered so QTest::addColumn and QFETCH can carry these enums through the data table.
Q_DECLARE_METATYPE(Situation)
Q_DECLARE_METATYPE(StartUp::State)

// Start-up without a window: every situation it can meet, and what it asks the
// menu window to show and enable.
class TestStartUp : public QObject {
    Q_OBJECT

    Session m_session;
    // Held by pointer so init can build new ones for every row and cleanup can destroy them in a
    // fixed order, the folder last because the settings and lock scopes are given paths inside it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Settings::ScopedFolder> m_settings;
    std::unique_ptr<SingleInstance::ScopedFolder> m_locks;
    // Restored in cleanup because every state except Failed and SecondInstance leaves the current
    // folder at the program folder, as run checks.
    QString m_previousCurrent;

    // init creates only the prog subfolder, so this path exists only when a situation writes it.
    QString databasePath() const { return m_dir->filePath(QStringLiteral("db/WQSD13.mdb")); }
    QString programFolder() const { return m_dir->filePath(QStringLiteral("prog")); }

private Q_SLOTS:
    void init()
    {
        // A new temporary folder per row keeps files, saved settings and locks of one row from
        // reaching the next.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("prog")));
        // Given the config subfolder of this row's temporary folder and kept until cleanup, which
        // covers the DBPath saved in run.
        m_settings =
            std::make_unique<Settings::ScopedFolder>(m_dir->filePath(QStringLiteral("config")));
        m_locks = std::make_unique<SingleInstance::ScopedFolder>(m_dir->path());
        m_previousCurrent = QDir::currentPath();
        // Resets fields such as DBPath, DBPassword and FieldNames, which run checks and which a
        // previous row may have filled.
        m_session = Session{};
    }

    void cleanup()
    {
        // Closes the database before the folder holding it is removed.
        m_session.closeSysDB();
        QDir::setCurrent(m_previousCurrent);
        m_locks.reset();
        m_settings.reset();
        m_dir.reset();
    }

    // Each row gives the Situation to build and everything the Outcome should report: the state,
    // both control requests as tri() text, whether repair is reachable, whether the title carries
    // the version, and the message box.
    void run_data()
    {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("dataButtons");
        QTest::addColumn<QString>("dbChoice");
        QTest::addColumn<bool>("repairReachable");
        QTest::addColumn<bool>("versionTitle");
        QTest::addColumn<QString>("boxTitle"); // empty: no message
        QTest::addColumn<int>("boxIcon");
        QTest::addColumn<QString>("boxText"); // the notice, or the error's first line
        QTest::addColumn<QString>("advice");  // the error's second line

        // %P marks where the database path appears; the real path is known only in run, which
        // swaps in the native form of databasePath() before comparing.
        const QString path = QStringLiteral("%P");
        const int info = int(MessageService::Icon::Information);
        const int exclamation = int(MessageService::Icon::Exclamation);
        // Second message line for open failures other than damage; the damage rows expect
        // repairAdvice instead.
        const QString closeOthers = StartUp::closeOthersAdvice();
        const QString on = QStringLiteral("on");
        const QString off = QStringLiteral("off");
        const QString same = QStringLiteral("-");
        QTest::newRow("no database anywhere")
            << Situation::NoDatabase << State::NoDatabase << off << same << false << false
            << QStringLiteral("確認") << info
            << QStringLiteral("ルテナのデータベースが見つかりません。\n"
                              "メニューバーの「設定」でデータベースを指定してください。")
            << QString();
        // The database is built with 0 as the second argument instead of the default; StartUp
        // refuses it, turns the database choice off too, and shows a notice rather than an error.
        QTest::newRow("password protection on")
            << Situation::ProtectionOn << State::Refused << off << off << false << true
            << QStringLiteral("確認") << info
            << QStringLiteral("ルテナのパスワードを解除してください。") << QString();
        // The open failures share one shape: state OpenFailed, data buttons off, database choice
        // untouched, an error titled box whose first line is the engine's description and whose
        // second is closeOthers.
        QTest::newRow("held by another process")
            << Situation::HeldExclusive << State::OpenFailed << off << same << false << true
            << QStringLiteral("エラー") << info << db::describe(db::err::FileInUse, path)
            << closeOthers;
        QTest::newRow("wrong password") << Situation::WrongPassword << State::OpenFailed << off
                                        << same << false << true << QStringLiteral("エラー") << info
                                        << db::describe(db::err::NotValidPassword) << closeOthers;
        QTest::newRow("no USERCHECK table")
            << Situation::NoUserCheckTable << State::OpenFailed << off << same << false << true
            << QStringLiteral("エラー") << info
            << db::describe(db::err::NoSuchTable, QStringLiteral("USERCHECK")) << closeOthers;
        QTest::newRow("not a database")
            << Situation::NotADatabase << State::OpenFailed << off << same << false << true
            << QStringLiteral("エラー") << info << db::describe(db::err::UnrecognisedFormat, path)
            << closeOthers;
        // Both damage rows expect the same CannotOpenDatabase description as the other failures
        // but repairAdvice as second line and repairReachable true.
        QTest::newRow("damaged database: the repair stays within reach")
            << Situation::Damaged << State::Damaged << off << same << true << true
            << QStringLiteral("エラー") << info << db::describe(db::err::CannotOpenDatabase, path)
            << StartUp::repairAdvice();
        QTest::newRow("header damaged: the repair stays within reach")
            << Situation::HeaderDamaged << State::Damaged << off << same << true << true
            << QStringLiteral("エラー") << info << db::describe(db::err::CannotOpenDatabase, path)
            << StartUp::repairAdvice();
        // A successful open turns both controls on and shows no box; boxIcon is ignored whenever
        // boxTitle is empty.
        QTest::newRow("database opened") << Situation::Opened << State::Open << on << on << false
                                         << true << QString() << info << QString() << QString();
        // A missing program folder gives state Failed with the exclamation icon and no version
        // title; run then also expects no describeProgram and an empty DBPath.
        QTest::newRow("program folder missing: the common error form")
            << Situation::NoProgramFolder << State::Failed << same << same << false << false
            << QStringLiteral("エラー") << exclamation
            << QStringLiteral("Error 76：パスが見つかりません。") << QString();
        // A second instance leaves every control untouched, sets no title and shows nothing.
        QTest::newRow("second instance: nothing at all")
            << Situation::SecondInstance << State::SecondInstance << same << same << false << false
            << QString() << info << QString() << QString();
    }
    void run()
    {
        QFETCH(Situation, situation);
        QFETCH(State, state);
        QFETCH(QString, dataButtons);
        QFETCH(QString, dbChoice);
        QFETCH(bool, repairReachable);
        QFETCH(bool, versionTitle);
        QFETCH(QString, boxTitle);
        QFETCH(int, boxIcon);
        QFETCH(QString, boxText);
        QFETCH(QString, advice);

        const QString path = databasePath();
        // holder and first live until run returns, so the exclusive hold and the first instance
        // last while StartUp runs.
        shelltest::DbHolder holder;
        std::optional<SingleInstance> first;
        // Every situation uses the created program folder except NoProgramFolder, which replaces
        // it below.
        QString folder = programFolder();
        switch (situation) {
        case Situation::NoDatabase:
            break;
        case Situation::ProtectionOn:
            shelltest::makeSystemDatabase(path, 0);
            break;
        case Situation::HeldExclusive:
            shelltest::makeSystemDatabase(path);
            // A separate holder opens the file exclusively, so StartUp's own open meets it in use.
            QVERIFY(holder.start(path, QStringLiteral("exclusive")));
            break;
        case Situation::WrongPassword:
            // Built with a password other than schema::SystemDatabasePassword.
            shelltest::makeSystemDatabase(path, 1, QStringLiteral("another"));
            break;
        case Situation::NoUserCheckTable:
            shelltest::makeSystemDatabase(path, 1, schema::SystemDatabasePassword,
                                          UserCheck::NoTable);
            break;
        case Situation::NotADatabase:
            // 200 copies of a 15-byte text, 3000 bytes: a file that exists but is not a database.
            QVERIFY(shelltest::writeFile(path, QByteArray("Standard Jet DB").repeated(200)));
            break;
        case Situation::Damaged:
            shelltest::makeSystemDatabase(path);
            // A valid database whose table list is then damaged.
            QVERIFY(shelltest::damageTableList(path));
            break;
        // The braces give QFile its own scope, so the file is closed before StartUp opens it.
        case Situation::HeaderDamaged: {
            shelltest::makeSystemDatabase(path);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Overwrites the first 100 bytes with zeros and leaves the rest; the full write is
            // checked so the row really tests a damaged header.
            QCOMPARE(file.write(QByteArray(100, '\0')), qint64(100));
            break;
        }
        case Situation::Opened:
            shelltest::makeSystemDatabase(path);
            break;
        case Situation::NoProgramFolder:
            // A folder init never created.
            folder = m_dir->filePath(QStringLiteral("no such folder"));
            break;
        case Situation::SecondInstance:
            shelltest::makeSystemDatabase(path);
            // Holding a SingleInstance under the program's name makes StartUp see another
            // instance; the check confirms this holder itself found none running.
            first.emplace(Settings::programName());
            QVERIFY(!first->anotherIsRunning());
            break;
        }
        // StartUp finds the database through this saved setting; for NoDatabase and
        // NoProgramFolder no file exists, so nothing is saved.
        if (QFileInfo::exists(path))
            QVERIFY(Settings::save(Settings::programName(), QStringLiteral("StUp"),
                                   QStringLiteral("DBPath"), path));

        StartUp startUp(m_session);
        startUp.setProgramFolder(folder);
        const StartUp::Outcome outcome = startUp.run();

        QCOMPARE(outcome.state, state);
        // Compared as text so an untouched control ("-") fails a row that expects "off" and the
        // other way round.
        QCOMPARE(tri(outcome.dataButtons), dataButtons);
        QCOMPARE(tri(outcome.dbChoice), dbChoice);
        QCOMPARE(outcome.repairReachable, repairReachable);
        QCOMPARE(outcome.title,
                 versionTitle ? QStringLiteral("ルテナ　　ユーティリティ　Ver 1.3") : QString());
        if (boxTitle.isEmpty()) {
            QVERIFY(!outcome.message);
        } else {
            QVERIFY(outcome.message);
            QCOMPARE(outcome.message->title, boxTitle);
            QCOMPARE(int(outcome.message->icon), boxIcon);
            // replace changes boxText in place; %P becomes the path with native separators, so on
            // Windows backslashes.
            const QString first =
                boxText.replace(QStringLiteral("%P"), QDir::toNativeSeparators(path));
            if (advice.isEmpty()) {
                QCOMPARE(outcome.message->text, first);
            } else {
                // With advice the text must be exactly two lines; the first need only start with
                // the description, so engine detail after it does not matter.
                const QStringList lines = outcome.message->text.split(QLatin1Char('\n'));
                QCOMPARE(lines.size(), 2);
                QVERIFY2(lines[0].startsWith(first), qPrintable(lines[0]));
                QCOMPARE(lines[1], advice);
            }
        }
        // Only State::Open leaves the system database open and DBOpenFlg set; every other row
        // expects both off.
        const bool opened = state == State::Open;
        QCOMPARE(m_session.sysDBOpen(), opened);
        QCOMPARE(m_session.DBOpenFlg, opened);
        // For these two states nothing about the program is described and DBPath stays empty;
        // every other state, even a refused or failed open, has set the password, the field names
        // and the working folder.
        if (state == State::SecondInstance || state == State::Failed) {
            QVERIFY(!outcome.describeProgram);
            QVERIFY(m_session.DBPath.isEmpty());
        } else {
            QVERIFY(outcome.describeProgram);
            QCOMPARE(m_session.DBPassword, schema::SystemDatabasePassword);
            // Spot checks at indexes 0 and 49 of FieldNames.
            QCOMPARE(m_session.FieldNames[0], QStringLiteral("成分表ID"));
            QCOMPARE(m_session.FieldNames[49], QStringLiteral("配布元"));
            QCOMPARE(QDir::currentPath(), QDir(programFolder()).canonicalPath());
        }
    }

    // The damage advice goes only with the engine's number for a damaged file.
    void repairAdviceNamesTheRepairButton()
    {
        // The repair advice must name the repair command by its bracketed label, and the
        // close-others advice must not mention repair, so the two cannot be confused.
        QVERIFY(StartUp::repairAdvice().contains(QStringLiteral("「データベースの復旧」")));
        QVERIFY(!StartUp::closeOthersAdvice().contains(QStringLiteral("復旧")));
    }

    // DB_Open on its own: a failure leaves buttons and flag as they were, but a
    // damaged file still brings the repair within reach.
    void openDatabaseAfterStartUp_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("missing file") << false;
        QTest::newRow("damaged file") << true;
    }
    void openDatabaseAfterStartUp()
    {
        QFETCH(bool, damaged);
        // The session starts as if a database were already open: password set, DBOpenFlg true and
        // DBPath pointing at a file that is missing or damaged.
        m_session.DBPassword = schema::SystemDatabasePassword;
        m_session.DBOpenFlg = true;
        m_session.DBPath = databasePath();
        if (damaged) {
            shelltest::makeSystemDatabase(databasePath());
            QVERIFY(shelltest::damageTableList(databasePath()));
        }
        StartUp startUp(m_session);
        const StartUp::Outcome outcome = startUp.openDatabase();
        // A missing file gives OpenFailed, a damaged one Damaged; neither sets a title.
        QCOMPARE(outcome.state, damaged ? State::Damaged : State::OpenFailed);
        // Both optionals empty: openDatabase alone asks nothing of the controls.
        QVERIFY(!outcome.dataButtons);
        QVERIFY(!outcome.dbChoice);
        QCOMPARE(outcome.repairReachable, damaged);
        QVERIFY(outcome.title.isEmpty());
        QVERIFY(m_session.DBOpenFlg);
        QVERIFY(!m_session.sysDBOpen());
    }
};

// Runs with a core application only, since StartUp is tested without a window.
QTEST_GUILESS_MAIN(TestStartUp)
#include "tst_startup.moc"
