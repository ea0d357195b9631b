/*
 * Exercises the desktop helpers in one GUI test. HelpLauncher must choose between a CHM viewer
 * found on PATH, the desktop's handler for the file and its own HelpWindow page. Further tests
 * cover ModalSeam hooks that drive modal dialogs while showModal blocks, SingleInstance locks, the
 * application font and nested hourglass cursors. init gives each test a fresh temporary tree, a
 * PATH holding only its viewers folder, a scoped help folder and scoped starters that record
 * program starts and URL opens instead of performing them. cleanup restores PATH and drops the
 * scopes before the folder they point into.
 */
#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/HelpWindow.h"
#include "platform/desktop/HourglassCursor.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ModalSeam.h"
#include "platform/desktop/SingleInstance.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A small dialog with a text box and OK/Cancel, as the screens' dialogs are.
class NameDialog : public QDialog {
public:
    // The object name is what the hook tests record and what ModalSeam names in its warning when a
    // dialog is left open.
    explicit NameDialog(QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("NameDialog"));
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        ok = new QPushButton(QStringLiteral("OK"), this);
        cancel = new QPushButton(QStringLiteral("キャンセル"), this);
        layout->addWidget(edit);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        // OK accepts and the other button rejects, so a hook steers showModal's result by clicking
        // one of them.
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    // Public so that hooks, after casting the shown QDialog, can type into the box and click the
    // buttons.
    QLineEdit* edit;
    QPushButton* ok;
    QPushButton* cancel;
};

// Makes a file that a PATH search will take for a program: a shell stub with owner read, write and
// execute rights. The scoped starter only records it.
bool makeExecutable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n") < 0)
        return false;
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class TestShellPlatform : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<HelpLauncher::ScopedHelpFolder> m_helpFolder;
    std::unique_ptr<HelpLauncher::ScopedStarters> m_starters;
    // PATH as it was when the test run began, put back after every test.
    QByteArray m_path;
    QStringList m_started; // program followed by its arguments, per start
    QList<QUrl> m_urls;
    // What the recording URL opener reports, so a row can act out a desktop with no handler for
    // the file.
    bool m_urlResult = true;

    // Help files live under prog, the folder the scoped help folder points at.
    QString help(const QString& name = QStringLiteral("WQSUHelp.chm")) const
    {
        return m_dir->filePath(QStringLiteral("prog/") + name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Done once for the whole run; the font test relies on the application font set here.
        look::applyToApplication();
        HelpLauncher::install();
        m_path = qgetenv("PATH");
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QDir(m_dir->path()).mkpath(QStringLiteral("prog"));
        QDir(m_dir->path()).mkpath(QStringLiteral("viewers"));
        // Only the viewers the test puts there are found.
        qputenv("PATH", QFile::encodeName(m_dir->filePath(QStringLiteral("viewers"))));
        m_helpFolder = std::make_unique<HelpLauncher::ScopedHelpFolder>(
            m_dir->filePath(QStringLiteral("prog")));
        m_started.clear();
        m_urls.clear();
        m_urlResult = true;
        m_starters = std::make_unique<HelpLauncher::ScopedStarters>(
            [this](const QString& program, const QStringList& args) {
                // Each start becomes one string of the program followed by its arguments, joined
                // by spaces, e.g. .../viewers/xchm --contextid=4 .../prog/WQSUHelp.chm.
                m_started << (QStringList{program} + args).join(QLatin1Char(' '));
                return true;
            },
            [this](const QUrl& url) {
                m_urls << url;
                return m_urlResult;
            });
    }

    void cleanup()
    {
        qputenv("PATH", m_path);
        m_starters.reset();
        m_helpFolder.reset();
        m_dir.reset();
    }

    // Each row states which of these must happen: a viewer start, a file URL, a notice and the
    // program's own page. %V and %H in started are replaced with real paths below.
    void helpOpensTheTopicWithWhatTheDesktopHas_data()
    {
        QTest::addColumn<QString>("helpFile");    // empty: none
        QTest::addColumn<QStringList>("viewers"); // programs on PATH
        QTest::addColumn<bool>("urlOpens");
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("started"); // %H help file, %V viewers folder
        QTest::addColumn<bool>("urlOpened");
        QTest::addColumn<QString>("notice");  // empty: none
        QTest::addColumn<QString>("ownPage"); // the program's own help page; empty: none

        const QString noViewer = QStringLiteral("ヘルプを表示するプログラムが見つかりません。\n"
                                                "CHM 形式のヘルプを表示できるプログラムを"
                                                "インストールしてください。");
        const QStringList both{QStringLiteral("xchm"), QStringLiteral("kchmviewer")};

        // With both viewers present, xchm is taken and the topic is passed to it as --contextid.
        QTest::newRow("xchm at the topic")
            << QStringLiteral("WQSUHelp.chm") << both << true << 4
            << QStringLiteral("%V/xchm --contextid=4 %H") << false << QString() << QString();
        // The file is found whatever the case of its name, and the viewer gets the name as it is
        // on disk.
        QTest::newRow("help file name in other case")
            << QStringLiteral("wqsuhelp.CHM") << both << true << 2
            << QStringLiteral("%V/xchm --contextid=2 %H") << false << QString() << QString();
        QTest::newRow("window without a topic opens the start")
            << QStringLiteral("WQSUHelp.chm") << both << true << 0 << QStringLiteral("%V/xchm %H")
            << false << QString() << QString();
        // kchmviewer is given only the file: topic 3 is set but not passed.
        QTest::newRow("other viewer, at the start")
            << QStringLiteral("WQSUHelp.chm") << QStringList{QStringLiteral("kchmviewer")} << true
            << 3 << QStringLiteral("%V/kchmviewer %H") << false << QString() << QString();
        // No viewer on PATH, so the file URL goes to the desktop, which opens it, and no notice is
        // shown.
        QTest::newRow("no viewer: the desktop's handler")
            << QStringLiteral("WQSUHelp.chm") << QStringList{} << true << 1 << QString() << true
            << QString() << QString();
        // The desktop fails too: the URL is still tried, and then one information box shows the
        // noViewer text.
        QTest::newRow("nothing shows it")
            << QStringLiteral("WQSUHelp.chm") << QStringList{} << false << 1 << QString() << true
            << noViewer << QString();
        // Without a help file nothing is started or opened. Instead a HelpWindow shows a built-in
        // qrc page chosen by the topic.
        QTest::newRow("no help file: the program's own page at the topic")
            << QString() << both << true << 4 << QString() << false << QString()
            << QStringLiteral("qrc:/help/Form_UT2_Tuika.html");
        QTest::newRow("no help file, no topic: the contents")
            << QString() << both << true << 0 << QString() << false << QString()
            << QStringLiteral("qrc:/help/index.html");
    }
    void helpOpensTheTopicWithWhatTheDesktopHas()
    {
        QFETCH(QString, helpFile);
        QFETCH(QStringList, viewers);
        QFETCH(bool, urlOpens);
        QFETCH(int, topic);
        QFETCH(QString, started);
        QFETCH(bool, urlOpened);
        QFETCH(QString, notice);
        QFETCH(QString, ownPage);

        if (!helpFile.isEmpty()) {
            QFile file(help(helpFile));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        for (const QString& viewer : viewers)
            QVERIFY(makeExecutable(m_dir->filePath(QStringLiteral("viewers/") + viewer)));
        m_urlResult = urlOpens;

        QWidget window;
        auto* field = new QLineEdit(&window);
        // Rows with topic 0 leave the window with no topic at all.
        if (topic > 0)
            HelpLauncher::setHelpTopic(&window, topic);
        ScriptedMessageService messages;
        // Called with the child field while the topic sits on its parent window, so the topic has
        // to be found by climbing from the widget.
        HelpLauncher::showHelp(field);

        const QString expected =
            QString(started)
                .replace(QStringLiteral("%V"), m_dir->filePath(QStringLiteral("viewers")))
                .replace(QStringLiteral("%H"), help(helpFile));
        // At most one start is expected per row.
        QCOMPARE(m_started, started.isEmpty() ? QStringList{} : QStringList{expected});
        QCOMPARE(m_urls,
                 urlOpened ? QList<QUrl>{QUrl::fromLocalFile(help(helpFile))} : QList<QUrl>{});
        if (notice.isEmpty()) {
            QVERIFY(messages.boxes().empty());
        } else {
            QCOMPARE(messages.boxes().size(), std::size_t(1));
            QCOMPARE(messages.boxes()[0].title, QStringLiteral("確認"));
            QCOMPARE(messages.boxes()[0].icon, MessageService::Icon::Information);
            QCOMPARE(messages.boxes()[0].text, notice);
        }
        // The own help window is made as a child of window; in the other rows there is none, and
        // its page compares as empty.
        auto* own = window.findChild<HelpWindow*>();
        QCOMPARE(own ? own->page().toString() : QString(), ownPage);
        if (own) {
            QVERIFY(own->isVisible());
            QVERIFY(!own->pageText().isEmpty());
        }
    }

    // F1 reaches the help from inside a modal dialog, at the dialog's own topic;
    // a dialog without one does not borrow its owner's.
    void f1InAModalDialog_data()
    {
        QTest::addColumn<int>("dialogTopic");
        QTest::addColumn<QString>("arguments");
        QTest::newRow("dialog with a topic") << 4 << QStringLiteral("--contextid=4 %H");
        QTest::newRow("dialog without one") << 0 << QStringLiteral("%H");
    }
    void f1InAModalDialog()
    {
        QFETCH(int, dialogTopic);
        QFETCH(QString, arguments);
        QFile file(help());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(makeExecutable(m_dir->filePath(QStringLiteral("viewers/xchm"))));

        QWidget owner;
        // The owner's topic 3 must not reach the viewer when the dialog has none, as the second
        // row's plain %H shows.
        HelpLauncher::setHelpTopic(&owner, 3);
        NameDialog dialog(&owner);
        if (dialogTopic > 0)
            HelpLauncher::setHelpTopic(&dialog, dialogTopic);
        // Runs once the dialog is shown modally. F1 in the text box starts help, then the cancel
        // button closes the dialog so showModal returns.
        ModalSeam::ScopedHook hook([](QDialog& shown) {
            auto& d = static_cast<NameDialog&>(shown);
            QTest::keyClick(d.edit, Qt::Key_F1);
            d.cancel->click();
        });
        QCOMPARE(showModal(dialog), int(QDialog::Rejected));
        // The hook ran once, for this one dialog.
        QCOMPARE(hook.count(), 1);
        QCOMPARE(m_started,
                 QStringList{m_dir->filePath(QStringLiteral("viewers/xchm")) + QLatin1Char(' ') +
                             QString(arguments).replace(QStringLiteral("%H"), help())});
    }

    // The hook must see the dialog already visible and modal while showModal has not yet returned;
    // callerResumed stays false until it does.
    void modalHookDrivesTheDialogWhileTheCallerWaits()
    {
        NameDialog dialog;
        bool callerResumed = false;
        bool wasVisibleAndModal = false;
        bool callerWasWaiting = false;
        ModalSeam::ScopedHook hook([&](QDialog& shown) {
            wasVisibleAndModal = shown.isVisible() && shown.isModal();
            callerWasWaiting = !callerResumed;
            auto& d = static_cast<NameDialog&>(shown);
            QTest::keyClicks(d.edit, QStringLiteral("new name"));
            d.ok->click();
        });
        const int result = showModal(dialog);
        callerResumed = true;
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(wasVisibleAndModal);
        QVERIFY(callerWasWaiting);
        QCOMPARE(dialog.edit->text(), QStringLiteral("new name"));
    }

    void modalHookReachesNestedDialogs()
    {
        NameDialog outer;
        NameDialog inner(&outer);
        inner.setObjectName(QStringLiteral("inner"));
        int innerResult = -1;
        // Clicking OK on outer opens inner modally from inside outer's hook, so the hook must fire
        // again for the nested dialog before outer is accepted.
        QObject::connect(outer.ok, &QPushButton::clicked, &outer, [&] {
            innerResult = showModal(inner);
            outer.accept();
        });
        QStringList order;
        ModalSeam::ScopedHook hook([&](QDialog& shown) {
            order << shown.objectName();
            auto& d = static_cast<NameDialog&>(shown);
            (shown.objectName() == QLatin1String("inner") ? d.cancel : d.ok)->click();
        });
        QCOMPARE(showModal(outer), int(QDialog::Accepted));
        QCOMPARE(innerResult, int(QDialog::Rejected));
        QCOMPARE(order, (QStringList{QStringLiteral("NameDialog"), QStringLiteral("inner")}));
    }

    void modalHookThatLeavesTheDialogOpenDoesNotHang()
    {
        NameDialog dialog;
        // A hook that closes nothing; ModalSeam then rejects the dialog itself and warns.
        ModalSeam::ScopedHook hook([](QDialog&) {});
        // Declared before showModal so the exact warning is expected; QTest fails the test if it
        // never comes.
        QTest::ignoreMessage(QtWarningMsg,
                             "ModalSeam: the test left NameDialog open; rejecting it");
        QCOMPARE(showModal(dialog), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }

    void singleInstanceWithinOneUser()
    {
        SingleInstance::ScopedFolder locks(m_dir->path());
        {
            auto first = std::make_unique<SingleInstance>(QStringLiteral("WQS_VU130"));
            QVERIFY(!first->anotherIsRunning());
            // A second object with the same name sees the first, and one with a different name
            // does not. Releasing the first frees the name.
            QVERIFY(SingleInstance(QStringLiteral("WQS_VU130")).anotherIsRunning());
            QVERIFY(!SingleInstance(QStringLiteral("Renamed")).anotherIsRunning());
            first.reset();
            QVERIFY(!SingleInstance(QStringLiteral("WQS_VU130")).anotherIsRunning());
        }
        // Where no lock can be made nothing is known, and the program runs.
        SingleInstance::ScopedFolder blocked(m_dir->filePath(QStringLiteral("no/such/folder")));
        // A file named no makes the lock folder's path impossible to create.
        QFile blocker(m_dir->filePath(QStringLiteral("no")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!SingleInstance(QStringLiteral("WQS_VU130")).anotherIsRunning());
    }

    void windowFontIsTheSubstitutedGothic()
    {
        QPushButton button;
        // Size 12, bold. The family must resolve to IPAPGothic, so the check depends on the font
        // system providing that font.
        button.setFont(look::font(12, true));
        const QFontInfo info(button.font());
        QCOMPARE(info.family(), QStringLiteral("IPAPGothic"));
        QVERIFY(info.bold());
        // The application-wide font set by look::applyToApplication in initTestCase.
        QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("IPAPGothic"));
    }

    void hourglassLastsAsLongAsItsScope()
    {
        QVERIFY(!QApplication::overrideCursor());
        {
            HourglassCursor outer;
            {
                // Ending the inner scope must not clear the wait cursor the outer one still holds.
                HourglassCursor inner;
            }
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QVERIFY(!QApplication::overrideCursor());
    }
};

// QTEST_MAIN, unlike the other two tests, makes a QApplication, which the widgets here need.
QTEST_MAIN(TestShellPlatform)
#include "tst_shellplatform.moc"
