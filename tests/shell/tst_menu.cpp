/*
 * Checks the Form_UT0 menu window: start-up under each state of the system database, which buttons
 * and actions are enabled, the repair route for a damaged file, the layout in twips, tab order,
 * the progress bar, status-line writes on hover, opening screens with the wait cursor, and exit,
 * close and help. init gives every test a fresh temporary folder with a prog subfolder, settings
 * and single-instance lock folders, a ScriptedMessageService that records message boxes, and an
 * empty Session. makeMenu builds the menu on that program folder with an ender that only counts
 * calls. cleanup destroys the menu first, then closes the database and restores the current
 * directory before the folders go.
 */
#include "ShellTestSupport.h"
#include "maintenance/Repair.h"
#include "platform/db/DbError.h"
#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ModalSeam.h"
#include "platform/desktop/Progress.h"
#include "platform/desktop/Settings.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/desktop/StatusLine.h"
#include "platform/desktop/Twips.h"
#include "schema/FieldNames.h"
#include "schema/Session.h"
#include "shell/Form_UT0.h"
#include "shell/ScreenOpeners.h"
#include "shell/Screens.h"
#include "shell/StartUp.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using shelltest::control;
using shelltest::menuButton;
using shelltest::UserCheck;

namespace {

// The second line that every error box shown at start-up must carry.
const QString Advice = QStringLiteral(
    "同時に起動しているルテナ関連のプログラムを閉じてから再度実行してみてください。");

// The state of the database file prepared before Form_Load in startUp; only Opened is expected to
// leave the database open.
enum class Situation {
    NoDatabase,
    ProtectionOn,
    HeldShared,
    HeldExclusive,
    WrongPassword,
    NoUserCheckTable,
    EmptyUserCheck,
    NullPwck,
    NotADatabase,
    Opened,
};

} // namespace

// Lets Situation be a QTest data column.
Q_DECLARE_METATYPE(Situation)

class TestMenu : public QObject {
    Q_OBJECT

    Session m_session;
    // Temporary folder holding prog, config, db and the lock files; reset last in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Settings::ScopedFolder> m_settings;
    // Keeps single-instance locks inside the test's folder, so only locks taken by this test
    // count.
    std::unique_ptr<SingleInstance::ScopedFolder> m_locks;
    // Records each message box instead of showing it; recreated per test so boxes never carry
    // over.
    std::unique_ptr<ScriptedMessageService> m_messages;
    // The menu under test, destroyed first in cleanup while the session and folders still exist.
    std::unique_ptr<Form_UT0> m_menu;
    // Start-up makes the program folder the current directory, as startUp checks, so init saves
    // the old one and cleanup restores it.
    QString m_previousCurrent;
    // Counts calls of the menu's program ender, which stands in for ending the program.
    int m_ended = 0;

    // Kept in a db subfolder so it is apart from the program folder.
    QString databasePath() const { return m_dir->filePath(QStringLiteral("db/WQSD13.mdb")); }

    // Stores the path under the program's name, section StUp, key DBPath, where start-up finds it.
    void storeDatabasePath(const QString& path)
    {
        QVERIFY(Settings::save(Settings::programName(), QStringLiteral("StUp"),
                               QStringLiteral("DBPath"), path));
    }

    // A menu window that starts in the test's program folder and counts the
    // program's ends instead of ending it.
    void makeMenu(ScreenOpeners screens = {})
    {
        // Screens default to none, so buttons open nothing unless a test hands openers in.
        m_menu = std::make_unique<Form_UT0>(m_session, std::move(screens));
        m_menu->setProgramFolder(m_dir->filePath(QStringLiteral("prog")));
        m_menu->setProgramEnder([this] { ++m_ended; });
    }

    // A menu window after start-up on a good database.
    void startOnGoodDatabase(ScreenOpeners screens = {})
    {
        // Requires a start-up with no message box, so later checks start from an open database.
        shelltest::makeSystemDatabase(databasePath());
        storeDatabasePath(databasePath());
        makeMenu(std::move(screens));
        QVERIFY(m_menu->Form_Load());
        QVERIFY(m_messages->boxes().empty());
    }

    // Index as used by Form_UT0, which is not the top-to-bottom order; see layout_data.
    QPushButton* button(int index) const { return menuButton(*m_menu, index); }
    QAction* action(const char* name) const
    {
        return control<QAction>(*m_menu, QString::fromLatin1(name));
    }
    StatusLine* statusLine() const { return control<StatusLine>(*m_menu, QStringLiteral("StBar")); }

    // Active as well as exposed, so focus, Tab and keyboard shortcuts reach the menu.
    void showMenu()
    {
        m_menu->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_menu.get()));
        m_menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_menu.get()));
    }

    // States in the order of Form_UT0::DataButtons, the order every expected list below uses.
    QList<bool> dataButtonsEnabled() const
    {
        QList<bool> states;
        for (int index : Form_UT0::DataButtons)
            states << button(index)->isEnabled();
        return states;
    }

    // Five copies, matching the five data-button states it is compared with.
    static QList<bool> all(bool state) { return QList<bool>(5, state); }

private Q_SLOTS:
    void initTestCase()
    {
        look::applyToApplication();
        HelpLauncher::install();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("prog")));
        m_settings =
            std::make_unique<Settings::ScopedFolder>(m_dir->filePath(QStringLiteral("config")));
        m_locks = std::make_unique<SingleInstance::ScopedFolder>(m_dir->path());
        m_previousCurrent = QDir::currentPath();
        m_ended = 0;
        m_messages = std::make_unique<ScriptedMessageService>();
        m_session = Session{};
    }

    void cleanup()
    {
        m_menu.reset();
        m_session.closeSysDB();
        // Restored because start-up changed the current directory.
        QDir::setCurrent(m_previousCurrent);
        m_messages.reset();
        m_locks.reset();
        m_settings.reset();
        m_dir.reset();
    }

    // One row per database state, giving the title, the message box if any, and which controls end
    // up enabled.
    void startUp_data()
    {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<QString>("title");
        // For error rows only the start of the box's first line is compared; "%P" is replaced by
        // the native database path in startUp.
        QTest::addColumn<QString>("boxTitle"); // empty: no message
        QTest::addColumn<QString>("boxText");  // the notice, or the error's first line
        QTest::addColumn<bool>("buttonsEnabled");
        QTest::addColumn<bool>("dbChoiceEnabled");
        QTest::addColumn<bool>("opened");

        // The designed title appears only when no database is found; every other row expects the
        // version title.
        const QString designed = QStringLiteral("ルテナVer1.3用　　ユーティリティ");
        const QString version = QStringLiteral("ルテナ　　ユーティリティ　Ver 1.3");
        const QString path = QStringLiteral("%P");
        QTest::newRow("no database anywhere")
            << Situation::NoDatabase << designed << QStringLiteral("確認")
            << QStringLiteral("ルテナのデータベースが見つかりません。\n"
                              "メニューバーの「設定」でデータベースを指定してください。")
            << false << true << false;
        QTest::newRow("password protection on")
            << Situation::ProtectionOn << version << QStringLiteral("確認")
            << QStringLiteral("ルテナのパスワードを解除してください。") << false << false << false;
        QTest::newRow("held shared by another process")
            << Situation::HeldShared << version << QStringLiteral("エラー")
            << db::describe(db::err::FileInUse, path) << false << true << false;
        QTest::newRow("held exclusively by another process")
            << Situation::HeldExclusive << version << QStringLiteral("エラー")
            << db::describe(db::err::FileInUse, path) << false << true << false;
        QTest::newRow("wrong password")
            << Situation::WrongPassword << version << QStringLiteral("エラー")
            << db::describe(db::err::NotValidPassword) << false << true << false;
        QTest::newRow("no USERCHECK table")
            << Situation::NoUserCheckTable << version << QStringLiteral("エラー")
            << db::describe(db::err::NoSuchTable, QStringLiteral("USERCHECK")) << false << true
            << false;
        QTest::newRow("empty USERCHECK")
            << Situation::EmptyUserCheck << version << QStringLiteral("エラー")
            << db::describe(db::err::NoCurrentRecord) << false << true << false;
        QTest::newRow("null PWCK")
            << Situation::NullPwck << version << QStringLiteral("エラー")
            << db::describe(db::err::InvalidUseOfNull) << false << true << false;
        QTest::newRow("not a database")
            << Situation::NotADatabase << version << QStringLiteral("エラー")
            << db::describe(db::err::UnrecognisedFormat, path) << false << true << false;
        QTest::newRow("database opened")
            << Situation::Opened << version << QString() << QString() << true << true << true;
    }
    void startUp()
    {
        QFETCH(Situation, situation);
        QFETCH(QString, title);
        QFETCH(QString, boxTitle);
        QFETCH(QString, boxText);
        QFETCH(bool, buttonsEnabled);
        QFETCH(bool, dbChoiceEnabled);
        QFETCH(bool, opened);

        const QString path = databasePath();
        // Keeps the database open in another process for the held rows and lets go of it when
        // startUp returns.
        shelltest::DbHolder holder;
        switch (situation) {
        case Situation::NoDatabase:
            break;
        case Situation::ProtectionOn:
            // The 0 prepares the password-protection case; the other rows pass 1 or leave the
            // default.
            shelltest::makeSystemDatabase(path, 0);
            break;
        case Situation::HeldShared:
        case Situation::HeldExclusive:
            shelltest::makeSystemDatabase(path);
            QVERIFY(holder.start(path, situation == Situation::HeldShared
                                           ? QStringLiteral("shared")
                                           : QStringLiteral("exclusive")));
            break;
        case Situation::WrongPassword:
            shelltest::makeSystemDatabase(path, 1, QStringLiteral("another"));
            break;
        case Situation::NoUserCheckTable:
            shelltest::makeSystemDatabase(path, 1, schema::SystemDatabasePassword,
                                          UserCheck::NoTable);
            break;
        case Situation::EmptyUserCheck:
            shelltest::makeSystemDatabase(path, 1, schema::SystemDatabasePassword,
                                          UserCheck::EmptyTable);
            break;
        case Situation::NullPwck:
            shelltest::makeSystemDatabase(path, 1, schema::SystemDatabasePassword,
                                          UserCheck::NullValue);
            break;
        case Situation::NotADatabase:
            // 3000 bytes of repeated marker text in place of a real database file.
            QVERIFY(shelltest::writeFile(path, QByteArray("Standard Jet DB").repeated(200)));
            break;
        case Situation::Opened:
            shelltest::makeSystemDatabase(path);
            break;
        }
        // The no-database row stores no path, so start-up has nothing to open.
        if (situation != Situation::NoDatabase)
            storeDatabasePath(path);

        makeMenu();
        QVERIFY(m_menu->Form_Load());

        QCOMPARE(m_menu->windowTitle(), title);
        if (boxTitle.isEmpty()) {
            QCOMPARE(m_messages->texts(), QStringList{});
        } else {
            QCOMPARE(m_messages->boxes().size(), std::size_t(1));
            const ScriptedMessageService::Box& box = m_messages->boxes()[0];
            QCOMPARE(box.title, boxTitle);
            QCOMPARE(box.icon, MessageService::Icon::Information);
            QCOMPARE(box.buttons, MessageService::Buttons::Ok);
            // replace changes boxText in place and returns it, giving the text the box must start
            // with, path included.
            const QString first =
                boxText.replace(QStringLiteral("%P"), QDir::toNativeSeparators(path));
            // Error boxes have exactly two lines, the described error followed by Advice; notice
            // boxes are compared whole.
            if (boxTitle == QStringLiteral("エラー")) {
                const QStringList lines = box.text.split(QLatin1Char('\n'));
                QCOMPARE(lines.size(), 2);
                QVERIFY2(lines[0].startsWith(first), qPrintable(lines[0]));
                QCOMPARE(lines[1], Advice);
            } else {
                QCOMPARE(box.text, first);
            }
        }
        // Either all five data buttons are on or all are off, while exit and the two menu actions
        // stay enabled in every row.
        QCOMPARE(dataButtonsEnabled(), all(buttonsEnabled));
        QVERIFY(button(Form_UT0::ExitButton)->isEnabled());
        QCOMPARE(action("stDB")->isEnabled(), dbChoiceEnabled);
        QVERIFY(action("mnSetu")->isEnabled());
        QVERIFY(action("mnTojiru")->isEnabled());
        QCOMPARE(m_session.sysDBOpen(), opened);
        QCOMPARE(m_session.DBOpenFlg, opened);
        // A good start-up holds the database exclusively.
        if (opened)
            QVERIFY(m_session.SysDB->isExclusive());

        // What start-up always does, whatever it found.
        QCOMPARE(m_session.DBPassword, schema::SystemDatabasePassword);
        // The first and fiftieth field names are filled in even when the open failed.
        QCOMPARE(m_session.FieldNames[0], QStringLiteral("成分表ID"));
        QCOMPARE(m_session.FieldNames[49], QStringLiteral("配布元"));
        QCOMPARE(statusLine()->text(), Form_UT0::generalDescription());
        // Canonical paths are compared, so a symlinked temporary folder still matches.
        QCOMPARE(QDir::currentPath(),
                 QDir(m_dir->filePath(QStringLiteral("prog"))).canonicalPath());
    }

    // A damaged file leaves データベースの復旧 usable, says so, and the repair
    // brings the other buttons back.
    void damagedDatabaseCanBeRepairedFromTheMenu_data()
    {
        // Two kinds of damage: the table list spoiled by the helper, or the first 100 bytes of the
        // file zeroed.
        QTest::addColumn<bool>("header");
        QTest::newRow("table list") << false;
        QTest::newRow("header") << true;
    }
    void damagedDatabaseCanBeRepairedFromTheMenu()
    {
        QFETCH(bool, header);
        // Installed so that a failed open can be met with a repair that uses the system password.
        maintenance::Repair::installAsEngineHandler(schema::SystemDatabasePassword);
        shelltest::makeSystemDatabase(databasePath());
        if (header) {
            QFile file(databasePath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QCOMPARE(file.write(QByteArray(100, '\0')), qint64(100));
        } else {
            QVERIFY(shelltest::damageTableList(databasePath()));
        }
        storeDatabasePath(databasePath());
        // The program's real screens, so the repair button opens Form_UT4.
        makeMenu(programScreens());
        QVERIFY(m_menu->Form_Load());

        QCOMPARE(m_messages->boxes().size(), std::size_t(1));
        const QStringList lines = m_messages->boxes()[0].text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(db::describe(db::err::CannotOpenDatabase,
                                                  QDir::toNativeSeparators(databasePath()))),
                 qPrintable(lines[0]));
        QVERIFY(lines[1].contains(QStringLiteral("「データベースの復旧」")));
        // Only the fourth data button, the repair, stays enabled.
        QCOMPARE(dataButtonsEnabled(), (QList<bool>{false, false, false, true, false}));
        QVERIFY(action("stDB")->isEnabled());
        QVERIFY(!m_session.sysDBOpen());

        // ＤＢ指定's way of reporting a failed open keeps the repair too.
        m_menu->ButtonOnOff(false);
        QVERIFY(button(Form_UT0::RepairButton)->isEnabled());

        m_messages->clear();
        QString shown;
        // Stands in for showing the screen modally: records its name, presses Command1 to run the
        // repair, then rejects so the click returns.
        ModalSeam::ScopedHook hook([&shown](QDialog& screen) {
            shown = screen.objectName();
            control<QPushButton>(screen, QStringLiteral("Command1"))->click();
            screen.reject();
        });
        button(Form_UT0::RepairButton)->click();
        QCOMPARE(shown, QStringLiteral("Form_UT4"));
        // One confirmation and one completion message; the completion names the backup, which
        // keeps the damaged file under a ".damaged-" name.
        QCOMPARE(m_messages->texts().size(), 2);
        QCOMPARE(m_messages->texts()[0],
                 QStringLiteral("データベースを修復を試みます。よろしいですか。"));
        QVERIFY(m_messages->texts()[1].startsWith(
            QStringLiteral("処理が完了しました。データの確認をしてください。\n\n")));
        QVERIFY(m_messages->texts()[1].contains(QStringLiteral("WQSD13.mdb.damaged-")));
        QCOMPARE(dataButtonsEnabled(), all(true));
        QVERIFY(m_session.sysDBOpen());
        QVERIFY(m_session.SysDB->isExclusive());
        QVERIFY(m_session.DBOpenFlg);
        // The damaged original stays beside the repaired file.
        QCOMPARE(QDir(m_dir->filePath(QStringLiteral("db")))
                     .entryList({QStringLiteral("WQSD13.mdb.damaged-*")}, QDir::Files)
                     .size(),
                 1);
    }

    // A sound file that fails to open for another reason keeps the repair
    // out of reach again.
    void aLaterFailureOfAnotherKindTakesTheRepairAway()
    {
        shelltest::makeSystemDatabase(databasePath());
        QVERIFY(shelltest::damageTableList(databasePath()));
        storeDatabasePath(databasePath());
        makeMenu();
        QVERIFY(m_menu->Form_Load());
        QVERIFY(button(Form_UT0::RepairButton)->isEnabled());
        // A missing file fails in a different way from damage, so afterwards the repair is off
        // with the others.
        m_session.DBPath = m_dir->filePath(QStringLiteral("missing/WQSD13.mdb"));
        QVERIFY(!m_menu->DB_Open());
        m_menu->ButtonOnOff(false);
        QCOMPARE(dataButtonsEnabled(), all(false));
    }

    void startUpFindsTheRelativeDatabaseInTheProgramFolder()
    {
        // No path is stored, so start-up has to look in the program folder, where the file has a
        // different letter case.
        shelltest::makeSystemDatabase(m_dir->filePath(QStringLiteral("prog/data/wqsd13.MDB")));
        makeMenu();
        QVERIFY(m_menu->Form_Load());
        // The path is kept relative to the program folder, in the case of the file that was found.
        QCOMPARE(m_session.DBPath, QStringLiteral("data/wqsd13.MDB"));
        QVERIFY(m_session.sysDBOpen());
        QCOMPARE(dataButtonsEnabled(), all(true));
    }

    void startUpErrorsShowTheCommonForm()
    {
        makeMenu();
        // A program folder that does not exist: Form_Load still returns true, but shows one
        // exclamation box and keeps the designed title.
        m_menu->setProgramFolder(m_dir->filePath(QStringLiteral("no such folder")));
        QVERIFY(m_menu->Form_Load());
        QCOMPARE(m_messages->boxes().size(), std::size_t(1));
        QCOMPARE(m_messages->boxes()[0].title, QStringLiteral("エラー"));
        QCOMPARE(m_messages->boxes()[0].icon, MessageService::Icon::Exclamation);
        QCOMPARE(m_messages->boxes()[0].text, QStringLiteral("Error 76：パスが見つかりません。"));
        QCOMPARE(m_menu->windowTitle(), Form_UT0::designedTitle());
    }

    void secondInstanceEndsBeforeAnythingIsShown()
    {
        startOnGoodDatabase();
        // Closed so that the check below shows the second menu did not open it.
        m_session.closeSysDB();
        Form_UT0 second(m_session);
        second.setProgramFolder(m_dir->filePath(QStringLiteral("prog")));
        // The first menu holds the instance lock, so the second start-up stops without a box and
        // without being shown.
        QVERIFY(!second.Form_Load());
        QVERIFY(m_messages->boxes().empty());
        QVERIFY(!second.isVisible());
        QVERIFY(!m_session.sysDBOpen());
    }

    // A failed open leaves the buttons, ＤＢ指定 and the flag as they were.
    void failedOpenChangesNothing_data()
    {
        QTest::addColumn<bool>("enabledBefore");
        QTest::newRow("enabled before") << true;
        QTest::newRow("disabled before") << false;
    }
    void failedOpenChangesNothing()
    {
        QFETCH(bool, enabledBefore);
        makeMenu();
        // Sets the state under test by hand instead of through start-up.
        m_menu->ButtonOnOff(enabledBefore);
        action("stDB")->setEnabled(enabledBefore);
        m_session.DBOpenFlg = enabledBefore;
        m_session.DBPassword = schema::SystemDatabasePassword;
        m_session.DBPath = m_dir->filePath(QStringLiteral("missing.mdb"));

        // The missing file must fail with one message box and leave the buttons, ＤＢ指定 and the flag
        // as they were.
        QVERIFY(!m_menu->DB_Open());
        QCOMPARE(m_messages->boxes().size(), std::size_t(1));
        QCOMPARE(dataButtonsEnabled(), all(enabledBefore));
        QCOMPARE(action("stDB")->isEnabled(), enabledBefore);
        QCOMPARE(m_session.DBOpenFlg, enabledBefore);
        QVERIFY(!m_session.sysDBOpen());
    }

    void dbOpenAfterARefusalEnablesEverythingAgain()
    {
        // Protection is on, so start-up leaves ＤＢ指定 disabled; a later good DB_Open enables it
        // again with the data buttons.
        shelltest::makeSystemDatabase(databasePath(), 0);
        storeDatabasePath(databasePath());
        makeMenu();
        QVERIFY(m_menu->Form_Load());
        QVERIFY(!action("stDB")->isEnabled());

        const QString other = m_dir->filePath(QStringLiteral("other/WQSD13.mdb"));
        shelltest::makeSystemDatabase(other);
        m_session.DBPath = other;
        QVERIFY(m_menu->DB_Open());
        QCOMPARE(dataButtonsEnabled(), all(true));
        QVERIFY(action("stDB")->isEnabled());
        QVERIFY(m_session.DBOpenFlg);
    }

    void buttonOnOffLeavesExitAndMenusAlone_data()
    {
        QTest::addColumn<bool>("OnSw");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void buttonOnOffLeavesExitAndMenusAlone()
    {
        QFETCH(bool, OnSw);
        makeMenu();
        // Starts from the opposite state so the call under test really changes the buttons, and
        // disables ＤＢ指定 first to show that ButtonOnOff leaves it alone.
        m_menu->ButtonOnOff(!OnSw);
        action("stDB")->setEnabled(false);
        m_menu->ButtonOnOff(OnSw);
        QCOMPARE(dataButtonsEnabled(), all(OnSw));
        QVERIFY(button(Form_UT0::ExitButton)->isEnabled());
        QVERIFY(!action("stDB")->isEnabled());
    }

    void layout_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("top");
        QTest::addColumn<QString>("caption");
        // Rows run from top to bottom; button 5 sits between 1 and 2, so index order is not screen
        // order.
        QTest::newRow("0") << 0 << 120 << QStringLiteral("料理の取込み・取出し");
        QTest::newRow("1") << 1 << 960 << QStringLiteral("食品（成分表）の編集");
        QTest::newRow("5") << 5 << 1800 << QStringLiteral("食品（成分表）の取込み・取出し");
        QTest::newRow("2") << 2 << 2655 << QStringLiteral("データベースの最適化");
        QTest::newRow("3") << 3 << 3495 << QStringLiteral("データベースの復旧");
        QTest::newRow("4") << 4 << 4335 << QStringLiteral("終　　　了");
    }
    void layout()
    {
        QFETCH(int, index);
        QFETCH(int, top);
        QFETCH(QString, caption);
        makeMenu();
        m_menu->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_menu.get()));

        QPushButton* shown = button(index);
        QCOMPARE(shown->text(), caption);
        // Each button is 720 twips from the left, 4455 wide and 675 high, at its row's top.
        QCOMPARE(shown->geometry(), twips::rect(720, top, 4455, 675));
        QCOMPARE(QFontInfo(shown->font()).family(), QStringLiteral("IPAPGothic"));
        QCOMPARE(shown->font().pointSize(), 12);
        QVERIFY(shown->font().bold());
        QCOMPARE(shown->palette().color(QPalette::Button), QColor(0, 192, 192));

        QWidget* client = m_menu->centralWidget();
        QCOMPARE(client->palette().color(QPalette::Window), QColor(192, 255, 192));
        // The client area plus the status line make up 5745 twips in height; the width is 5955.
        QCOMPARE(client->size().height() + statusLine()->height(), twips::toPixels(5745));
        QCOMPARE(client->width(), twips::toPixels(5955));
        QCOMPARE(control<QProgressBar>(*m_menu, QStringLiteral("ProgressBar1"))->geometry(),
                 twips::rect(0, 5250, 5955, 240));
        QCOMPARE(statusLine()->height(), twips::toPixels(255));
        // Fixed single border.
        QCOMPARE(m_menu->minimumSize(), m_menu->maximumSize());
        // Each button row checks that its own button has help topic 1.
        QCOMPARE(HelpLauncher::helpTopic(shown), 1);
    }

    void windowIsCentred()
    {
        makeMenu();
        m_menu->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_menu.get()));
        const QPoint centre = m_menu->screen()->availableGeometry().center();
        // The frame centre must be within one pixel of the screen's centre on each axis.
        QVERIFY(qAbs(m_menu->frameGeometry().center().x() - centre.x()) <= 1);
        QVERIFY(qAbs(m_menu->frameGeometry().center().y() - centre.y()) <= 1);
    }

    void tabOrderFollowsTheButtonsFromTopToBottom()
    {
        startOnGoodDatabase();
        showMenu();
        button(0)->setFocus();
        QList<int> order{0};
        // Five Tabs from button 0; after each one the focused button's index is added, so landing
        // on a non-button leaves the list short.
        for (int step = 0; step < 5; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            for (int index = 0; index < Form_UT0::ButtonCount; ++index) {
                if (QApplication::focusWidget() == button(index))
                    order << index;
            }
        }
        QCOMPARE(order, (QList<int>{0, 1, 5, 2, 3, 4}));
    }

    // The screens load with the menu's progress: it shows while a load reports
    // and hides again when the load is over.
    void progressBarShowsWhatALoadReports()
    {
        makeMenu();
        m_menu->show();
        QProgressBar* bar = control<QProgressBar>(*m_menu, QStringLiteral("ProgressBar1"));
        // The bar stays hidden until a load reports and covers 0 to 100.
        QVERIFY(bar->isHidden());
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        m_menu->progress().setPercent(40);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->value(), 40);
        m_menu->progress().finish();
        QVERIFY(bar->isHidden());
    }

    // -1 stands for the window background between the buttons.
    void statusLineIsWrittenOncePerEntry_data()
    {
        // Each path entry is a button index, or -1 for the client background.
        QTest::addColumn<QList<int>>("path");
        QTest::addColumn<QList<int>>("written"); // what each write showed, -1 the general text
        QTest::newRow("background only") << QList<int>{-1, -1, -1} << QList<int>{};
        QTest::newRow("moving within one button") << QList<int>{-1, 0, 0, 0, 0} << QList<int>{0};
        QTest::newRow("in and out twice")
            << QList<int>{1, 1, -1, -1, 1, 1, -1} << QList<int>{1, -1, 1, -1};
        QTest::newRow("straight from one button to the next")
            << QList<int>{5, 5, 2, 2, 3} << QList<int>{5, 2, 3};
        QTest::newRow("exit button") << QList<int>{4, -1} << QList<int>{4, -1};
    }
    void statusLineIsWrittenOncePerEntry()
    {
        QFETCH(QList<int>, path);
        QFETCH(QList<int>, written);
        startOnGoodDatabase();
        showMenu();
        QWidget* client = m_menu->centralWidget();
        // Puts the mouse on the background before the spy starts, so that first write is not
        // counted.
        QTest::mouseMove(client, QPoint(2, 2));
        QSignalSpy writes(statusLine(), &StatusLine::written);

        int step = 0;
        for (int target : path) {
            // A different spot each time, so every step is a real movement.
            const int offset = 3 + (step++ % 3) * 4;
            if (target < 0)
                QTest::mouseMove(client, QPoint(offset, 2 + offset));
            else
                QTest::mouseMove(button(target), QPoint(10 + offset, 10 + offset));
        }
        QStringList expected;
        for (int index : written)
            expected << (index < 0 ? Form_UT0::generalDescription()
                                   : Form_UT0::buttonDescription(index));
        QStringList actual;
        // The first argument of each written signal is the text shown.
        for (const QList<QVariant>& write : writes)
            actual << write.at(0).toString();
        QCOMPARE(actual, expected);
    }

    void buttonOpensItsScreenWithTheHourglass()
    {
        QList<int> opened;
        Qt::CursorShape during = Qt::ArrowCursor;
        ScreenOpeners screens;
        for (int index : Form_UT0::DataButtons) {
            // Each opener records its index and the cursor during the call, then shows a dialog
            // through ModalSeam, which the hook accepts at once.
            screens.setButton(index, [&opened, &during, index](Form_UT0& menu) {
                opened << index;
                during = menu.cursor().shape();
                QDialog screen(&menu);
                ModalSeam::showModal(screen);
            });
        }
        startOnGoodDatabase(std::move(screens));
        int dialogs = 0;
        ModalSeam::ScopedHook hook([&dialogs](QDialog& screen) {
            ++dialogs;
            screen.accept();
        });
        // During each opener the cursor is the hourglass; after the click it is the arrow again.
        for (int index : {5, 0, 3}) {
            button(index)->click();
            QCOMPARE(during, Qt::WaitCursor);
            QCOMPARE(m_menu->cursor().shape(), Qt::ArrowCursor);
        }
        QCOMPARE(opened, (QList<int>{5, 0, 3}));
        QCOMPARE(dialogs, 3);
        // Opening screens never ends the program.
        QCOMPARE(m_ended, 0);
    }

    void buttonWithoutAScreenDoesNothing()
    {
        ScreenOpeners screens;
        screens.setButton(2, [](Form_UT0&) { QFAIL("not connected"); });
        // An empty function replaces the earlier one, so button 2 has no screen and its click does
        // nothing.
        screens.setButton(2, {});
        // The exit button opens no screen, whatever is handed in for it.
        screens.setButton(Form_UT0::ExitButton, [](Form_UT0&) { QFAIL("exit opened a screen"); });
        startOnGoodDatabase(std::move(screens));
        button(2)->click();
        QVERIFY(m_messages->boxes().empty());
        QCOMPARE(m_menu->cursor().shape(), Qt::ArrowCursor);
        button(Form_UT0::ExitButton)->click();
        // Exit still ends the program once and never calls the opener handed in for it.
        QCOMPARE(m_ended, 1);
    }

    void screenErrorThatEscapesIsShownAndTheHourglassGoes()
    {
        // setButton returns the openers, so the call can be passed on directly.
        startOnGoodDatabase(ScreenOpeners().setButton(
            1, [](Form_UT0&) { db::raise(db::err::NoSuchTable, QStringLiteral("成分表")); }));
        button(1)->click();
        // The escaped error appears as one box, its text prefixed with "Error 3078：", and the
        // hourglass is gone afterwards.
        QCOMPARE(m_messages->texts(),
                 QStringList{QStringLiteral("Error 3078：") +
                             db::describe(db::err::NoSuchTable, QStringLiteral("成分表"))});
        QCOMPARE(m_menu->cursor().shape(), Qt::ArrowCursor);
    }

    void dbChoiceOpensTheFileSelection()
    {
        int opened = 0;
        startOnGoodDatabase(ScreenOpeners().setFileSel([&opened](Form_UT0&) { ++opened; }));
        showMenu();
        // Ctrl+D and the ＤＢ指定 action each open the file selection once, for two in all.
        QTest::keyClick(m_menu.get(), Qt::Key_D, Qt::ControlModifier);
        action("stDB")->trigger();
        QCOMPARE(opened, 2);
    }

    // Exit, 閉じる and Ctrl+Q end the program without the close-request handler.
    void exitEndsTheProgramAtOnce_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("exit button") << 0;
        QTest::newRow("閉じる") << 1;
        QTest::newRow("Ctrl+Q") << 2;
    }
    void exitEndsTheProgramAtOnce()
    {
        QFETCH(int, way);
        startOnGoodDatabase();
        showMenu();
        // Row values 0, 1 and 2 stand for the exit button, 閉じる and Ctrl+Q.
        if (way == 0)
            button(Form_UT0::ExitButton)->click();
        else if (way == 1)
            action("mnTojiru")->trigger();
        else
            QTest::keyClick(m_menu.get(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(m_ended, 1);
        QVERIFY(m_messages->boxes().empty());
        // The ender here only counts, so nothing else closes the database.
        QVERIFY(m_session.sysDBOpen());
    }

    void closingTheWindowClosesTheDatabase_data()
    {
        QTest::addColumn<bool>("alreadyClosed");
        QTest::newRow("open") << false;
        QTest::newRow("already closed by a failed compaction") << true;
    }
    void closingTheWindowClosesTheDatabase()
    {
        QFETCH(bool, alreadyClosed);
        startOnGoodDatabase();
        showMenu();
        // The second row closes the database first, so closing the window must cope with one that
        // is already closed.
        if (alreadyClosed)
            m_session.SysDB->Close();
        // close must succeed without calling the ender or showing a box.
        QVERIFY(m_menu->close());
        QVERIFY(!m_session.sysDBOpen());
        QVERIFY(m_messages->boxes().empty());
        QCOMPARE(m_ended, 0);
        // The file is free again for anybody.
        auto again = db::DBEngine::instance().OpenDatabase(databasePath(), true, false,
                                                           m_session.systemConnect());
        QVERIFY(again->isOpen());
    }

    void helpMenuOpensTheMenusTopic()
    {
        startOnGoodDatabase();
        showMenu();
        QStringList started;
        // Prepares the CHM viewer setup as in the help tests; the recording starter keeps only
        // each start's first argument.
        HelpLauncher::ScopedHelpFolder helpFolder(m_dir->path());
        QVERIFY(shelltest::writeFile(m_dir->filePath(QStringLiteral("WQSUHelp.chm")), "x"));
        const QByteArray path = qgetenv("PATH");
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("bin")));
        QFile viewer(m_dir->filePath(QStringLiteral("bin/xchm")));
        QVERIFY(viewer.open(QIODevice::WriteOnly));
        viewer.close();
        QVERIFY(viewer.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        qputenv("PATH", QFile::encodeName(m_dir->filePath(QStringLiteral("bin"))));
        HelpLauncher::ScopedStarters starters(
            [&started](const QString&, const QStringList& args) {
                started << args.first();
                return true;
            },
            [](const QUrl&) { return false; });

        // Ctrl+H with focus on a button, F1 on another button, and the mnSetu action each start
        // the viewer.
        button(1)->setFocus();
        QTest::keyClick(m_menu.get(), Qt::Key_H, Qt::ControlModifier);
        QTest::keyClick(button(2), Qt::Key_F1);
        action("mnSetu")->trigger();

        // PATH is restored before comparing, since a failed QCOMPARE returns at once and would
        // leave it changed.
        qputenv("PATH", path);
        // Three starts, each at the menu's topic 1.
        QCOMPARE(started, QStringList(3, QStringLiteral("--contextid=1")));
        QVERIFY(m_messages->boxes().empty());
    }
};

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
