/*
 * Checks what F1 does on each program window. With no CHM present it opens the program's own
 * HelpWindow at a bundled qrc page. With WQSUHelp.chm in the help folder and an executable named
 * xchm on PATH, it starts that viewer at the window's topic instead. It also checks that the
 * bundled pages link together and that the command-line page names each command. init builds a
 * fresh temporary folder, settings folder, help folder and system database for every row, and
 * cleanup releases them in reverse and puts PATH back. The launcher's starters are replaced, so a
 * viewer start is only recorded in m_started and opening a URL reports failure.
 */
#include "ShellTestSupport.h"
#include "exchange/screens/Form_Input.h"
#include "exchange/screens/Form_Input_2.h"
#include "exchange/screens/Form_UT1.h"
#include "exchange/screens/Form_UT1_File.h"
#include "exchange/screens/Form_UT1_New.h"
#include "exchange/screens/Form_UT5.h"
#include "foods/FoodUsage.h"
#include "foods/screens/Form_UT2.h"
#include "foods/screens/Form_UT2_Kakunin.h"
#include "foods/screens/Form_UT2_Tuika.h"
#include "maintenance/screens/Form_UT3.h"
#include "maintenance/screens/Form_UT4.h"
#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/HelpWindow.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/Settings.h"
#include "platform/desktop/SingleInstance.h"
#include "schema/Session.h"
#include "shell/F_FileSel.h"
#include "shell/Form_UT0.h"

#include <QDialog>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// F1 on every window: the program's own page for that window, or the CHM file
// at the window's topic where one lies beside the program.
class TestHelp : public QObject {
    Q_OBJECT

    Session m_session;
    // Holds the config folder, the database, and the CHM and bin folder when a row uses them; it
    // is reset last in cleanup so it outlives everything that points into it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Held for one row so settings go to the row's config folder; released in cleanup before the
    // folder itself.
    std::unique_ptr<Settings::ScopedFolder> m_settings;
    // Makes the temporary folder the place the launcher looks for WQSUHelp.chm.
    std::unique_ptr<HelpLauncher::ScopedHelpFolder> m_helpFolder;
    // Replaces the launcher's program and URL starters for one row; released in cleanup.
    std::unique_ptr<HelpLauncher::ScopedStarters> m_starters;
    // One entry per program start, made of the program's file name and its arguments joined by
    // spaces, e.g. "xchm --contextid=2 <dir>/WQSUHelp.chm".
    QStringList m_started;
    // PATH as it was when the test case began; CHM rows overwrite it, so cleanup restores it from
    // here.
    QByteArray m_path;

    // The windows a window needs as its parent, gone before the menu.
    struct Parents {
        // Food list that the Tuika and Kakunin windows take as parent; made only when one of them
        // is asked for.
        std::unique_ptr<Form_UT2> list;
        // Exchange screen that parents the chooser; made for Form_UT1_File and Form_UT1_New.
        std::unique_ptr<Form_UT1> exchange;
        // Kept only for Form_UT1_New, which is built on the chooser and must not outlive it.
        std::unique_ptr<Form_UT1_File> chooser;
    };

    // The window of that name, made as the program makes it.
    std::unique_ptr<QWidget> makeWindow(const QString& name, Form_UT0& menu, Parents& parents)
    {
        // Makes the food list on first use and hands back the same one after that.
        auto foodList = [&]() -> Form_UT2& {
            if (!parents.list)
                parents.list = std::make_unique<Form_UT2>(m_session, &menu.progress(), &menu);
            return *parents.list;
        };
        // The menu is already built by the caller, so an empty pointer tells it to test the menu
        // itself.
        if (name == QLatin1String("Form_UT0"))
            return {};
        if (name == QLatin1String("F_FileSel"))
            return std::make_unique<F_FileSel>(menu);
        if (name == QLatin1String("Form_UT2"))
            return std::unique_ptr<QWidget>(new Form_UT2(m_session, &menu.progress(), &menu));
        if (name == QLatin1String("Form_UT2_Tuika"))
            return std::make_unique<Form_UT2_Tuika>(m_session, Form_UT2_Tuika::Request{},
                                                    &foodList());
        if (name == QLatin1String("Form_UT2_Kakunin"))
            return std::make_unique<Form_UT2_Kakunin>(QStringLiteral("こめ"), QStringLiteral("生"),
                                                      FoodUsage{}, &foodList());
        if (name == QLatin1String("Form_UT3"))
            return std::make_unique<Form_UT3>(m_session, &menu);
        if (name == QLatin1String("Form_UT4"))
            return std::make_unique<Form_UT4>(m_session, &menu);
        if (name == QLatin1String("Form_UT1"))
            return std::make_unique<Form_UT1>(m_session, &menu.progress(), &menu);
        if (name == QLatin1String("Form_UT5"))
            return std::make_unique<Form_UT5>(m_session, &menu.progress(), &menu);
        if (name == QLatin1String("Form_Input"))
            return std::make_unique<Form_Input>(&menu);
        if (name == QLatin1String("Form_Input_2"))
            return std::make_unique<Form_Input_2>(FoodNames{}, &menu);
        // The chooser and the new-file window belong to an exchange screen.
        parents.exchange = std::make_unique<Form_UT1>(m_session, &menu.progress(), &menu);
        // The exchange screen is passed both as the chooser's first argument and as its parent.
        auto chooser =
            std::make_unique<Form_UT1_File>(parents.exchange.get(), parents.exchange.get());
        // Any name not matched above reaches this point, so every name other than Form_UT1_File
        // gets a Form_UT1_New.
        if (name == QLatin1String("Form_UT1_File"))
            return chooser;
        // Moved into parents because Form_UT1_New takes the chooser by reference and needs it to
        // stay alive.
        parents.chooser = std::move(chooser);
        return std::make_unique<Form_UT1_New>(*parents.chooser);
    }

private Q_SLOTS:
    void initTestCase()
    {
        look::applyToApplication();
        HelpLauncher::install();
        // Saved once so each CHM row can replace PATH and cleanup can put this value back.
        m_path = qgetenv("PATH");
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_settings =
            std::make_unique<Settings::ScopedFolder>(m_dir->filePath(QStringLiteral("config")));
        m_helpFolder = std::make_unique<HelpLauncher::ScopedHelpFolder>(m_dir->path());
        m_started.clear();
        // The first starter stands in for running a program and reports success; the second stands
        // in for opening a URL and reports failure.
        m_starters = std::make_unique<HelpLauncher::ScopedStarters>(
            [this](const QString& program, const QStringList& args) {
                // For program "/x/bin/xchm" with args {"--contextid=3", "/t/WQSUHelp.chm"} this
                // stores "xchm --contextid=3 /t/WQSUHelp.chm".
                m_started
                    << (QStringList{QFileInfo(program).fileName()} + args).join(QLatin1Char(' '));
                return true;
            },
            [](const QUrl&) { return false; });
        // A fresh Session each row so nothing carries over from the row before, pointed at a newly
        // made system database in the row's folder.
        m_session = Session{};
        m_session.DBPassword = schema::SystemDatabasePassword;
        m_session.DBPath = m_dir->filePath(QStringLiteral("WQSD13.mdb"));
        shelltest::makeSystemDatabase(m_session.DBPath);
        m_session.openSysDB(true);
    }

    void cleanup()
    {
        // PATH goes back first, and the database is closed before the starters, folders and
        // directory are released.
        qputenv("PATH", m_path);
        m_session.closeSysDB();
        m_starters.reset();
        m_helpFolder.reset();
        m_settings.reset();
        m_dir.reset();
    }

    // One row per window without a CHM, expecting the qrc page from the table, then CHM rows for
    // five of the windows.
    void f1OnEachWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("topic");
        QTest::addColumn<bool>("chm"); // a WQSUHelp.chm beside the program
        QTest::addColumn<QString>("page");

        const struct {
            const char* window;
            int topic;
            const char* page;
        } windows[] = {
            {"Form_UT0", 1, "Form_UT0"},
            {"F_FileSel", 1, "F_FileSel"},
            {"Form_UT2", 3, "Form_UT2"},
            {"Form_UT2_Tuika", 4, "Form_UT2_Tuika"},
            {"Form_UT2_Kakunin", 0, "Form_UT2_Kakunin"},
            {"Form_UT3", 6, "Form_UT3"},
            {"Form_UT4", 7, "Form_UT4"},
            {"Form_UT1", 2, "Form_UT1"},
            {"Form_UT5", 5, "Form_UT5"},
            {"Form_UT1_File", 8, "Form_UT1_File"},
            // Windows without a page of their own open their topic's.
            {"Form_UT1_New", 8, "Form_UT1_File"},
            {"Form_Input", 5, "Form_UT5"},
            {"Form_Input_2", 2, "Form_UT1"},
        };
        // For example the Form_Input row expects topic 5 and the page qrc:/help/Form_UT5.html.
        for (const auto& w : windows) {
            QTest::addRow("%s", w.window)
                << QString::fromLatin1(w.window) << w.topic << false
                << QStringLiteral("qrc:/help/%1.html").arg(QLatin1String(w.page));
        }
        // Each CHM row copies its topic from the table above, so "Form_UT2 with a CHM" expects
        // topic 3; its page stays empty because no HelpWindow is opened.
        for (const char* name : {"Form_UT0", "F_FileSel", "Form_UT2", "Form_UT4", "Form_UT1"}) {
            int topic = 0;
            for (const auto& w : windows) {
                if (qstrcmp(w.window, name) == 0)
                    topic = w.topic;
            }
            QTest::addRow("%s with a CHM", name)
                << QString::fromLatin1(name) << topic << true << QString();
        }
    }
    void f1OnEachWindow()
    {
        QFETCH(QString, window);
        QFETCH(int, topic);
        QFETCH(bool, chm);
        QFETCH(QString, page);

        if (chm) {
            // Prepares the CHM case: the CHM file beside the program and an empty owner-executable
            // xchm in bin. PATH is set to just that bin folder, so that is where xchm is found;
            // the recording starter means it is never run.
            QVERIFY(shelltest::writeFile(m_dir->filePath(QStringLiteral("WQSUHelp.chm")), "x"));
            QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("bin")));
            QFile viewer(m_dir->filePath(QStringLiteral("bin/xchm")));
            QVERIFY(viewer.open(QIODevice::WriteOnly));
            viewer.close();
            QVERIFY(viewer.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
            qputenv("PATH", QFile::encodeName(m_dir->filePath(QStringLiteral("bin"))));
        }
        ScriptedMessageService messages;
        Form_UT0 menu(m_session);
        Parents parents;
        std::unique_ptr<QWidget> made = makeWindow(window, menu, parents);
        // An empty pointer from makeWindow means the row tests the menu itself.
        QWidget* shown = made ? made.get() : &menu;
        // Proves the right window was built and that its help topic matches the table before F1 is
        // pressed.
        QCOMPARE(shown->objectName(), window);
        QCOMPARE(HelpLauncher::helpTopic(shown), topic);
        shown->show();
        // The window must be exposed so the key click reaches it.
        QVERIFY(QTest::qWaitForWindowExposed(shown));

        QTest::keyClick(shown, Qt::Key_F1);

        auto* help = shown->findChild<HelpWindow*>();
        if (chm) {
            // Expects exactly one start, e.g. "xchm --contextid=2 <dir>/WQSUHelp.chm" for
            // Form_UT1; a topic of 0 would drop the --contextid part, though no CHM row has topic
            // 0.
            QVERIFY(!help);
            QCOMPARE(
                m_started,
                QStringList{QStringLiteral("xchm ") +
                            (topic > 0 ? QStringLiteral("--contextid=%1 ").arg(topic) : QString()) +
                            m_dir->filePath(QStringLiteral("WQSUHelp.chm"))});
        } else {
            QVERIFY(help);
            QVERIFY(help->isVisible());
            QCOMPARE(help->page().toString(), page);
            // More than 100 characters of text shows that a real page loaded rather than an empty
            // one.
            QVERIFY(help->pageText().size() > 100);
            QVERIFY(m_started.isEmpty());
            // A second F1 uses the same help window.
            QTest::keyClick(shown, Qt::Key_F1);
            // Still one HelpWindow child after the second F1.
            QCOMPARE(shown->findChildren<HelpWindow*>().size(), 1);
            // F1 in the help window shows the contents there.
            QTest::keyClick(help, Qt::Key_F1);
            // F1 inside the help window switches it to the contents page and opens no second
            // window.
            QCOMPARE(help->page().toString(), QStringLiteral("qrc:/help/index.html"));
            QCOMPARE(shown->findChildren<HelpWindow*>().size(), 1);
        }
        // No message box may appear on any path; on failure the texts are printed joined by "|".
        QVERIFY2(messages.boxes().empty(), qPrintable(messages.texts().join(u'|')));
    }

    // Every page has a title, every link leads to a page that exists, and every
    // page can be reached from the contents.
    void pagesHangTogether()
    {
        QStringList pages;
        QDirIterator it(QStringLiteral(":/help"), {QStringLiteral("*.html")});
        while (it.hasNext())
            pages << QFileInfo(it.next()).fileName();
        // index.html and commandline.html must both be bundled.
        QVERIFY(pages.contains(QStringLiteral("index.html")));
        QVERIFY(pages.contains(QStringLiteral("commandline.html")));
        // index.html counts as reached from the start; any other page counts once any page links
        // to it.
        QSet<QString> reached{QStringLiteral("index.html")};
        // Captures each href target, which must be a bundled file name exactly, so a target with
        // an anchor or a folder part fails the check.
        const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
        for (const QString& name : pages) {
            QFile file(QStringLiteral(":/help/") + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("<title>[^<]+</title>"))),
                     qPrintable(name));
            // Each link is checked and also marks its target as reached.
            for (const auto& match : link.globalMatch(text)) {
                QVERIFY2(pages.contains(match.captured(1)),
                         qPrintable(name + QStringLiteral(" → ") + match.captured(1)));
                reached << match.captured(1);
            }
        }
        // Runs after every page has been read, so a page linked from any page passes.
        for (const QString& name : pages)
            QVERIFY2(reached.contains(name), qPrintable(name));
    }

    // Each command must appear in the page written as "WQS_VU130 " followed by the command.
    void commandLinePageNamesEveryCommand()
    {
        QFile file(QStringLiteral(":/help/commandline.html"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const char* command :
             {"compact", "repair", "check", "create-option", "export-dishes", "import-dishes",
              "list-dishes", "export-foods", "import-foods", "list-foods", "import-legacy"})
            QVERIFY2(text.contains(QStringLiteral("WQS_VU130 ") + QLatin1String(command)), command);
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
