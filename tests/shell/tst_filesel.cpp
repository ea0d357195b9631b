/*
 * Tests the database-selection dialog F_FileSel, driven from a Form_UT0 menu that shares one
 * Session with it. init gives each test a fresh temporary folder, and points at it the settings
 * store, the single-instance lock folder and the working directory (its "prog" subfolder). It also
 * sets up a ScriptedMessageService that captures message boxes, and a new session holding the
 * system password. cleanup undoes this in reverse order. The tests pick a folder and name through
 * the dialog's file box, press its select button, and then check the message boxes, the dialog
 * result, the session's open database, the stored DBPath setting and which menu buttons are
 * enabled.
 */
#include "ShellTestSupport.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/Settings.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/desktop/StatusLine.h"
#include "schema/Session.h"
#include "shell/F_FileSel.h"
#include "shell/Form_UT0.h"

#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using shelltest::control;
using shelltest::menuButton;

class TestFileSel : public QObject {
    Q_OBJECT

    Session m_session;
    // These fields are held by unique_ptr so that init can build them afresh and cleanup can
    // destroy them, once per test.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Settings::ScopedFolder> m_settings;
    std::unique_ptr<SingleInstance::ScopedFolder> m_locks;
    std::unique_ptr<ScriptedMessageService> m_messages;
    std::unique_ptr<Form_UT0> m_menu;
    QString m_previousCurrent;

    // The path the dialog saves, read from the "StUp"/"DBPath" setting under this program's name.
    QString storedPath() const
    {
        return Settings::get(Settings::programName(), QStringLiteral("StUp"),
                             QStringLiteral("DBPath"));
    }

    // The enabled state of each menu data button, in the order of Form_UT0::DataButtons. The tests
    // compare it against five-element lists.
    QList<bool> dataButtons() const
    {
        QList<bool> states;
        for (int index : Form_UT0::DataButtons)
            states << menuButton(*m_menu, index)->isEnabled();
        return states;
    }

    // Uses findChild without the fatal check that control() does, so a test can QVERIFY that the
    // file box exists.
    static QWidget* fileBox(const F_FileSel& window)
    {
        return window.findChild<QWidget*>(QStringLiteral("MyCtrl_FileBox1"));
    }
    static QPushButton* button(const F_FileSel& window, const char* name)
    {
        return control<QPushButton>(window, QString::fromLatin1(name));
    }
    QAction* stDB() const { return control<QAction>(*m_menu, QStringLiteral("stDB")); }

    // Chooses folder + name in the window and presses 選　択.
    void choose(F_FileSel& window, const QString& folder, const QString& name)
    {
        // QVERIFY in this helper only returns from the helper. The caller goes on and its own
        // checks then fail.
        QVERIFY(fileBox(window));
        fileBox(window)->setProperty("mn_Path", folder);
        fileBox(window)->setProperty("mn_FileName", name);
        button(window, "Command2")->click();
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("prog")));
        m_settings =
            std::make_unique<Settings::ScopedFolder>(m_dir->filePath(QStringLiteral("config")));
        m_locks = std::make_unique<SingleInstance::ScopedFolder>(m_dir->path());
        m_previousCurrent = QDir::currentPath();
        // The working directory is the program's folder, which is where the dialog falls back to
        // when no stored file exists.
        QDir::setCurrent(m_dir->filePath(QStringLiteral("prog")));
        m_messages = std::make_unique<ScriptedMessageService>();
        m_session = Session{};
        m_session.DBPassword = schema::SystemDatabasePassword;
        m_session.DBOpenFlg = false;
        m_menu = std::make_unique<Form_UT0>(m_session);
    }

    void cleanup()
    {
        // The system database is closed before the menu and the temporary folder go away. The
        // working directory is put back before the folder is deleted, and m_dir is reset last
        // because the settings and lock folders lie inside it.
        m_session.closeSysDB();
        m_menu.reset();
        m_messages.reset();
        QDir::setCurrent(m_previousCurrent);
        m_locks.reset();
        m_settings.reset();
        m_dir.reset();
    }

    void opensOnTheStoredFolderOrTheProgramsOwn()
    {
        const QString db = m_dir->filePath(QStringLiteral("data/WQSD13.mdb"));
        shelltest::makeSystemDatabase(db);
        Settings::save(Settings::programName(), QStringLiteral("StUp"), QStringLiteral("DBPath"),
                       db);
        {
            // The dialog is opened in its own scope so it is closed before the stored file is
            // removed.
            F_FileSel window(*m_menu);
            QCOMPARE(window.windowTitle(), QStringLiteral("ルテナ－システム設定"));
            auto* bar = control<StatusLine>(window, QStringLiteral("StBar1"));
            QCOMPARE(bar->text(), QStringLiteral("ルテナデータベースファイルを指定してください。"));
            const QImage drawn = bar->grab().toImage();
            // Samples the drawn status bar 4 pixels in from its right edge, at mid height, to
            // check the background colour it is painted with.
            QCOMPARE(drawn.pixelColor(drawn.width() - 4, drawn.height() / 2),
                     look::statusBarColour());
            QVERIFY(fileBox(window));
            QCOMPARE(fileBox(window)->property("Pattern").toString(), QStringLiteral("*.mdb"));
            // The folder is shown with a trailing '/', and the name is offered in upper case even
            // though the file on disk is "WQSD13.mdb".
            QCOMPARE(fileBox(window)->property("mn_Path").toString(),
                     m_dir->filePath(QStringLiteral("data")) + QLatin1Char('/'));
            QCOMPARE(fileBox(window)->property("mn_FileName").toString(),
                     QStringLiteral("WQSD13.MDB"));
        }
        // With the stored file gone, the dialog falls back to the program's folder (the working
        // directory) and still offers the same name.
        QVERIFY(QFile::remove(db));
        F_FileSel window(*m_menu);
        QCOMPARE(fileBox(window)->property("mn_Path").toString(),
                 m_dir->filePath(QStringLiteral("prog")) + QLatin1Char('/'));
        QCOMPARE(fileBox(window)->property("mn_FileName").toString(), QStringLiteral("WQSD13.MDB"));
        QVERIFY(m_messages->boxes().empty());
    }

    void onlyTheSystemFileNameIsAccepted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString specify = QStringLiteral("ＤＢファイルを指定してください。");
        const QString select =
            QStringLiteral("ルテナのＤＢファイル（WQSD13.mdb）を選択してください。");
        // An empty name gets its own message. Any other name, even one that only adds to or
        // changes part of the system file name, gets the "select" message.
        QTest::newRow("no name") << QString() << specify;
        QTest::newRow("other name") << QStringLiteral("Ryouri.mdb") << select;
        QTest::newRow("other extension") << QStringLiteral("WQSD13.bak") << select;
        QTest::newRow("longer") << QStringLiteral("WQSD13.mdb.old") << select;
        QTest::newRow("system file of the other program")
            << QStringLiteral("WQSD130.mdb") << select;
    }
    void onlyTheSystemFileNameIsAccepted()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        F_FileSel window(*m_menu);
        m_messages->clear();
        choose(window, m_dir->path(), name);
        QCOMPARE(m_messages->texts(), QStringList{message});
        QCOMPARE(m_messages->boxes()[0].title, QStringLiteral("確認"));
        // A refused name leaves the dialog rejected, with no path in the session or in the
        // settings.
        QCOMPARE(window.result(), int(QDialog::Rejected));
        QVERIFY(m_session.DBPath.isEmpty());
        QVERIFY(storedPath().isEmpty());
    }

    void anyLetterCaseOpensTheFileAndEnablesTheButtons_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("as on disk") << QStringLiteral("WQSD13.mdb");
        QTest::newRow("upper case") << QStringLiteral("WQSD13.MDB");
        QTest::newRow("lower case") << QStringLiteral("wqsd13.mdb");
    }
    void anyLetterCaseOpensTheFileAndEnablesTheButtons()
    {
        QFETCH(QString, typed);
        const QString db = m_dir->filePath(QStringLiteral("other/WQSD13.mdb"));
        shelltest::makeSystemDatabase(db);
        // The buttons are switched off first, so turning them on can only come from the successful
        // choice.
        m_menu->ButtonOnOff(false);
        F_FileSel window(*m_menu);
        m_messages->clear();
        choose(window, m_dir->filePath(QStringLiteral("other")), typed);
        QVERIFY2(m_messages->boxes().empty(), qPrintable(m_messages->texts().join(u'|')));
        QCOMPARE(window.result(), int(QDialog::Accepted));
        // The session keeps the path as it is on disk, not as it was typed.
        QCOMPARE(m_session.DBPath, db);
        QVERIFY(m_session.sysDBOpen());
        QVERIFY(m_session.SysDB->isExclusive());
        QVERIFY(m_session.DBOpenFlg);
        QCOMPARE(dataButtons(), QList<bool>(5, true));
        QVERIFY(stDB()->isEnabled());
        QCOMPARE(storedPath(), db);
    }

    void aFailedOpenStillStoresThePathAndDisablesTheButtons()
    {
        const QString good = m_dir->filePath(QStringLiteral("good/WQSD13.mdb"));
        shelltest::makeSystemDatabase(good);
        m_session.DBPath = good;
        // A good database is opened first, so the buttons start enabled and there is a database
        // that the failed choice has to close.
        QVERIFY(m_menu->DB_Open());
        QCOMPARE(dataButtons(), QList<bool>(5, true));

        const QString held = m_dir->filePath(QStringLiteral("held/WQSD13.mdb"));
        shelltest::makeSystemDatabase(held);
        shelltest::DbHolder holder;
        // A separate process holds the chosen file open exclusively, so opening it from the dialog
        // fails.
        QVERIFY(holder.start(held, QStringLiteral("exclusive")));
        F_FileSel window(*m_menu);
        m_messages->clear();
        choose(window, m_dir->filePath(QStringLiteral("held")), QStringLiteral("WQSD13.mdb"));
        QCOMPARE(m_messages->boxes().size(), size_t(1));
        QCOMPARE(m_messages->boxes()[0].title, QStringLiteral("エラー"));
        QVERIFY(m_messages->boxes()[0].text.endsWith(QStringLiteral(
            "同時に起動しているルテナ関連のプログラムを閉じてから再度実行してみてください。")));
        // The dialog still closes as accepted, and the path is saved even though the open failed.
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(storedPath(), held);
        QCOMPARE(dataButtons(), QList<bool>(5, false));
        QVERIFY(stDB()->isEnabled());
        // The database that was open before is closed, so nothing holds it now.
        QVERIFY(!m_session.sysDBOpen());
        // Reopening the earlier file succeeds, which shows that nothing in this process still
        // holds it.
        auto reopened = db::DBEngine::instance().OpenDatabase(good, true, false, fixtureConnect());
        QVERIFY(reopened->isOpen());
    }

    // A damaged file chosen here leaves the repair within reach, as at start-up.
    void aDamagedFileLeavesTheRepairButton()
    {
        const QString damaged = m_dir->filePath(QStringLiteral("damaged/WQSD13.mdb"));
        shelltest::makeSystemDatabase(damaged);
        // damageTableList overwrites the page that lists the tables, so the engine rejects the
        // file when it is opened.
        QVERIFY(shelltest::damageTableList(damaged));
        F_FileSel window(*m_menu);
        m_messages->clear();
        choose(window, m_dir->filePath(QStringLiteral("damaged")), QStringLiteral("WQSD13.mdb"));
        QCOMPARE(m_messages->boxes().size(), size_t(1));
        QCOMPARE(m_messages->boxes()[0].title, QStringLiteral("エラー"));
        QVERIFY(m_messages->boxes()[0].text.contains(QStringLiteral("「データベースの復旧」")));
        // Only the fourth data button is left enabled.
        QCOMPARE(dataButtons(), (QList<bool>{false, false, false, true, false}));
        QCOMPARE(storedPath(), damaged);
        QVERIFY(!m_session.sysDBOpen());
    }

    void closeChangesNothing()
    {
        F_FileSel window(*m_menu);
        // Command1 closes the dialog as rejected, without saving a path or showing any message.
        button(window, "Command1")->click();
        QCOMPARE(window.result(), int(QDialog::Rejected));
        QVERIFY(storedPath().isEmpty());
        QVERIFY(m_messages->boxes().empty());
    }

private:
    static QString fixtureConnect()
    {
        // The connect string that gives the system password when a database is opened directly.
        return QStringLiteral(";pwd=") + schema::SystemDatabasePassword;
    }
};

QTEST_MAIN(TestFileSel)
#include "tst_filesel.moc"
