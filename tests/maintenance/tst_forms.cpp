/*
 * Drives the compaction screen (Form_UT3), the repair screen (Form_UT4) and the menu that opens
 * them against copies of a generated system database. A ScriptedMessageService records each
 * message box and answers it. initTestCase builds one pristine file and snapshots its rows once.
 * Each test takes a fresh copy through openCopy, which opens it as SysDB the way the menu leaves
 * it, and cleanup closes it again. Outcomes are judged by file hashes, row snapshots, the folder's
 * file list and whether SysDB comes back open shared; a helper process plays another program
 * holding the file.
 */
#include "MaintenanceFixture.h"
#include "maintenance/Repair.h"
#include "maintenance/screens/Form_UT3.h"
#include "maintenance/screens/Form_UT4.h"
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ModalSeam.h"
#include "platform/desktop/Twips.h"
#include "schema/Schema.h"
#include "schema/Session.h"
#include "shell/Form_UT0.h"
#include "shell/Screens.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace maintfix;
using Answer = MessageService::Answer;

namespace {

// The exact confirmation and completion texts of both screens. The tests compare messages.texts()
// against them, so any change in the screens' wording has to be made here too. Done4 is checked
// only as the start of the repair completion text, which goes on with a per-table report.
const QString Question3 = QStringLiteral("データベースを最適化します。よろしいですか。");
const QString Done3 = QStringLiteral("データベースは最適化されました。");
const QString Question4 = QStringLiteral("データベースを修復を試みます。よろしいですか。");
const QString Done4 = QStringLiteral("処理が完了しました。データの確認をしてください。");

// Another process with the file open until it is destroyed.
class Holder {
public:
    // Starts the wqs-dbholder helper with the path, the mode and the system password. The holder
    // counts as ready only if its first output within 10 seconds starts with "ready"; a timeout or
    // any other text leaves m_ready false, so the callers' QVERIFY(ready()) fails instead of
    // testing a file nobody holds.
    explicit Holder(const QString& path, const char* mode)
    {
        m_process.start(binary(QStringLiteral("wqs-dbholder")),
                        {path, QString::fromLatin1(mode), schema::SystemDatabasePassword});
        m_ready = m_process.waitForReadyRead(10000) && m_process.readAll().startsWith("ready");
    }
    // Closes the helper's input and waits up to 10 seconds for it to exit, so the file stays held
    // for exactly the scope of the Holder object.
    ~Holder()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }
    bool ready() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

} // namespace

class TestMaintenanceForms : public QObject {
    Q_OBJECT

    Session m_session;
    // Holds the pristine file and one numbered folder per openCopy call, all removed with the test
    // object.
    QTemporaryDir m_dir;
    QString m_pristine;
    Rows m_rows;
    // Numbers the openCopy folders case1, case2 and so on, so every copy lives alone in its
    // folder.
    int m_case = 0;

    // A fresh copy at DBPath, open as SysDB the way the menu leaves it.
    QString openCopy(bool exclusive = true)
    {
        // A folder of its own per case matters because tests assert the folder's complete file
        // list; files left over from an earlier case would break those checks.
        const QString folder = m_dir.filePath(QStringLiteral("case%1").arg(++m_case));
        QDir().mkpath(folder);
        m_session.DBPath = folder + QStringLiteral("/WQSD13.mdb");
        copyFile(m_pristine, m_session.DBPath);
        // Opens exclusively by default, as the menu does. The failure test passes false to start
        // from a file already reopened shared.
        m_session.SysDB = db::DBEngine::instance().OpenDatabase(m_session.DBPath, exclusive, false,
                                                                m_session.systemConnect());
        return m_session.DBPath;
    }

    // Overwrites the Foods table's root page with one page of random bytes. The fixed seed 5 makes
    // every run damage it the same way. Pages are numbered from 1, so root page 3 with 4096-byte
    // pages is written at offset 2 * 4096 = 8192. The file must not be open as SysDB while this
    // runs. A failing QVERIFY here returns from damage only, not from the calling test.
    static void damage(const QString& path)
    {
        const int size = pageSize(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes(size, '\0');
        QRandomGenerator(5).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        QVERIFY(f.seek(qint64(rootPage(path, schema::table::Foods) - 1) * size));
        f.write(bytes);
    }

    // Presses 実行.
    static void run(const QDialog& screen)
    {
        // The screens run their whole job inside click(), which is why the tests inspect the
        // recorded message boxes as soon as run returns.
        screen.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    }

    // Lists the plain files beside the database. Tests use it to prove that no work, journal or
    // backup file is left apart from the expected names.
    static QStringList folderFiles(const QString& path)
    {
        return QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);
    }

private Q_SLOTS:
    // Each rebuilt table's rows kept and lost; a count the damage hid is not a loss of 0.
    void repairCompletionNamesEachTablesLoss_data()
    {
        // A before count of -1 marks a count the damage made unreadable. The expected line then
        // gives no lost number, while 10 before and 7 recovered gives 3 lost.
        QTest::addColumn<qint64>("before");
        QTest::addColumn<qint64>("recovered");
        QTest::addColumn<QString>("line");
        QTest::newRow("some lost")
            << qint64(10) << qint64(7) << QStringLiteral("成分表: 7 件を復旧、3 件を失いました");
        QTest::newRow("none lost")
            << qint64(4) << qint64(4) << QStringLiteral("成分表: 4 件を復旧、0 件を失いました");
        QTest::newRow("count unknown")
            << qint64(-1) << qint64(5) << QStringLiteral("成分表: 5 件を復旧、失った件数は不明");
    }
    // Builds a report with a single table and checks that completionText contains that table's
    // line. It also checks that the last line ends with the kept damaged copy's path in native
    // separators.
    void repairCompletionNamesEachTablesLoss()
    {
        QFETCH(qint64, before);
        QFETCH(qint64, recovered);
        QFETCH(QString, line);
        maintenance::RepairReport report;
        report.damagedCopy = QStringLiteral("/d/WQSD13.mdb.damaged-20261213-010203");
        maintenance::RepairReport::Table table;
        table.table = QStringLiteral("成分表");
        table.before = before;
        table.recovered = recovered;
        report.tables.push_back(table);
        const QStringList lines = Form_UT4::completionText(report).split(QLatin1Char('\n'));
        // On failure, the whole text joined with '|' is shown, so the missing line can be compared
        // by eye.
        QVERIFY2(lines.contains(line), qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY(lines.last().endsWith(QDir::toNativeSeparators(report.damagedCopy)));
    }

    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        look::applyToApplication(); // the fonts the program shows
        m_pristine = m_dir.filePath(QStringLiteral("pristine.mdb"));
        // The pristine file is built once; every test copies it and never changes it, so m_rows
        // stays the reference for every later readRows comparison.
        makeSystemDatabase(m_pristine, {120, 20, 10});
        m_rows = readRows(m_pristine);
        m_session.DBPassword = schema::SystemDatabasePassword;
        // Registers the repair with the database engine once for the whole run, before any screen
        // opens a file.
        maintenance::Repair::installAsEngineHandler(m_session.DBPassword);
    }

    void cleanup()
    {
        m_session.closeSysDB();
        // Each screen must restore the cursor on every path, failures included; a leftover
        // override cursor fails the test that caused it.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void menuButtonsOpenTheScreens_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("topic");
        // Menu buttons 2 and 3 must open the compaction and repair screens with help topics 6 and
        // 7.
        QTest::newRow("compaction") << 2 << QStringLiteral("Form_UT3") << 6;
        QTest::newRow("repair") << 3 << QStringLiteral("Form_UT4") << 7;
    }

    void menuButtonsOpenTheScreens()
    {
        QFETCH(int, button);
        QFETCH(QString, screen);
        QFETCH(int, topic);
        Form_UT0 menu(m_session, programScreens());
        QString shown;
        int shownTopic = 0;
        bool labelFits = false;
        // Replaces the modal run of any dialog. It records the dialog's name and help topic and
        // whether Label1's text fits its current height, then rejects the dialog so that click()
        // returns. The qInfo line logs the needed and available pixels, so a failed fit shows by
        // how much it missed.
        ModalSeam::ScopedHook hook([&](QDialog& dialog) {
            shown = dialog.objectName();
            shownTopic = HelpLauncher::helpTopic(&dialog);
            // The whole explanation is readable in the label's box.
            auto* label = dialog.findChild<QLabel*>(QStringLiteral("Label1"));
            labelFits = label && label->heightForWidth(label->width()) <= label->height();
            if (label)
                qInfo("%s: text needs %d of %d pixels", qPrintable(shown),
                      label->heightForWidth(label->width()), label->height());
            dialog.reject();
        });
        menu.findChild<QPushButton*>(QStringLiteral("Command1_%1").arg(button))->click();
        // Exactly one modal dialog may open per menu button.
        QCOMPARE(hook.count(), 1);
        QCOMPARE(shown, screen);
        QCOMPARE(shownTopic, topic);
        QVERIFY(labelFits);
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<int>("form");
        QTest::newRow("compaction") << 3;
        QTest::newRow("repair") << 4;
    }

    void cancelChangesNothing()
    {
        QFETCH(int, form);
        const QString path = openCopy();
        // For the repair, the file is damaged first so that a repair would surely change it. The
        // file has to be closed while it is damaged and is then reopened exclusively, as the menu
        // leaves it.
        if (form == 4) {
            m_session.closeSysDB();
            damage(path); // something a repair would change
            m_session.SysDB = db::DBEngine::instance().OpenDatabase(m_session.DBPath, true, false,
                                                                    m_session.systemConnect());
        }
        // The hash is taken while SysDB is open. Answering Cancel must leave even that open file
        // untouched byte for byte.
        const QByteArray before = fileHash(path);
        db::Database* const open = m_session.SysDB.get();
        ScriptedMessageService messages;
        messages.answerNext(Answer::Cancel);
        if (form == 3)
            run(Form_UT3(m_session));
        else
            run(Form_UT4(m_session));
        // Only the question box may appear: an OK/Cancel information box titled 確認. After Cancel
        // the same Database object must still be open exclusively, and no extra file may appear in
        // the folder.
        QCOMPARE(messages.texts(), QStringList{form == 3 ? Question3 : Question4});
        QCOMPARE(messages.boxes().front().title, QStringLiteral("確認"));
        QCOMPARE(messages.boxes().front().buttons, MessageService::Buttons::OkCancel);
        QCOMPARE(messages.boxes().front().icon, MessageService::Icon::Information);
        QCOMPARE(m_session.SysDB.get(), open);
        QVERIFY(m_session.SysDB->isOpen() && m_session.SysDB->isExclusive());
        m_session.closeSysDB();
        QCOMPARE(fileHash(path), before);
        QCOMPARE(folderFiles(path), QStringList{QStringLiteral("WQSD13.mdb")});
    }

    void compactionSucceedsAndReopensShared()
    {
        const QString path = openCopy();
        const QDir folder = QFileInfo(path).absoluteDir();
        // A work file left by an interrupted run goes first; a user's file of
        // the old fixed work name stays as it is.
        const QString leftover =
            folder.filePath(QStringLiteral("WQSD13.mdb.~wqs-00112233aabbccdd"));
        // The leftover work file and its journal sit beside NewDB.mdb. The run must remove the
        // former and leave NewDB.mdb byte-identical, which the final file-list and hash checks
        // confirm.
        copyFile(m_pristine, leftover);
        copyFile(m_pristine, leftover + QStringLiteral("-journal"));
        const QString users = folder.filePath(QStringLiteral("NewDB.mdb"));
        copyFile(m_pristine, users);
        const QByteArray usersHash = fileHash(users);
        const qint64 before = QFileInfo(path).size();
        ScriptedMessageService messages;
        run(Form_UT3(m_session));
        QCOMPARE(messages.texts(), (QStringList{Question3, Done3}));
        QCOMPARE(messages.boxes().back().title, QStringLiteral("確認"));
        QVERIFY(m_session.sysDBOpen());
        // After a successful run SysDB is reopened shared, not exclusively. The Holder below
        // proves another process can then open the file.
        QVERIFY(!m_session.SysDB->isExclusive());
        {
            Holder other(path, "shared"); // shared now: another program may open it too
            QVERIFY(other.ready());
        }
        m_session.closeSysDB();
        // The compacted file must be smaller than the copy, and readRows shows no row was lost in
        // shrinking it.
        QVERIFY(QFileInfo(path).size() < before);
        QCOMPARE(readRows(path), m_rows);
        QCOMPARE(folderFiles(path),
                 (QStringList{QStringLiteral("NewDB.mdb"), QStringLiteral("WQSD13.mdb")}));
        QCOMPARE(fileHash(users), usersHash);
    }

    void repairSucceedsAndReopensShared()
    {
        const QString path = openCopy();
        m_session.closeSysDB();
        damage(path);
        // The damaged file is reopened exclusively, as the menu leaves it, before the repair
        // screen runs.
        m_session.SysDB = db::DBEngine::instance().OpenDatabase(m_session.DBPath, true, false,
                                                                m_session.systemConnect());
        ScriptedMessageService messages;
        run(Form_UT4(m_session));
        QCOMPARE(messages.texts().size(), 2);
        QCOMPARE(messages.texts()[0], Question4);
        // The rebuilt file is reported table by table, with the kept original.
        const QString done = messages.texts()[1];
        // The completion text is Done4, a blank line, then one line per rebuilt table. The Foods
        // line must report every original Foods row recovered and none lost.
        QVERIFY2(done.startsWith(Done4 + QStringLiteral("\n\n")), qPrintable(done));
        QVERIFY2(done.contains(QStringLiteral("成分表: %1 件を復旧、0 件を失いました")
                                   .arg(m_rows.at(QStringLiteral("成分表")).size())),
                 qPrintable(done));
        QVERIFY(m_session.sysDBOpen());
        QVERIFY(!m_session.SysDB->isExclusive());
        m_session.closeSysDB();
        QCOMPARE(integrityCheck(path), QStringList{QStringLiteral("ok")});
        QCOMPARE(readRows(path), m_rows); // the root page held no rows
        // Exactly one damaged copy is kept beside the rebuilt file, and the completion text must
        // name it.
        const QStringList kept = folderFiles(path).filter(QStringLiteral("WQSD13.mdb.damaged-"));
        QCOMPARE(kept.size(), 1);
        QVERIFY2(done.contains(kept.first()), qPrintable(done));
    }

    void failureShowsTheErrorFormAndReopens_data()
    {
        QTest::addColumn<int>("form");
        QTest::newRow("compaction") << 3;
        QTest::newRow("repair") << 4;
    }

    void failureShowsTheErrorFormAndReopens()
    {
        QFETCH(int, form);
        // Open shared, as after an earlier run, with another program in it too.
        const QString path = openCopy(false);
        Holder other(path, "shared");
        QVERIFY(other.ready());
        const QByteArray before = fileHash(path);
        ScriptedMessageService messages;
        if (form == 3)
            run(Form_UT3(m_session));
        else
            run(Form_UT4(m_session));
        // Two boxes appear: the question, then the error box titled エラー with the exclamation icon
        // and text starting "Error 3045：". SysDB must still be open afterwards, and the file and
        // folder must be unchanged.
        QCOMPARE(messages.boxes().size(), size_t(2));
        const auto& error = messages.boxes().back();
        QCOMPARE(error.title, QStringLiteral("エラー"));
        QCOMPARE(error.icon, MessageService::Icon::Exclamation);
        QVERIFY2(error.text.startsWith(QStringLiteral("Error 3045：")), qPrintable(error.text));
        QVERIFY(m_session.sysDBOpen());
        m_session.closeSysDB();
        QCOMPARE(fileHash(path), before);
        QCOMPARE(folderFiles(path), QStringList{QStringLiteral("WQSD13.mdb")});
    }

    void failureBeforeClosingLeavesSysDBAlone()
    {
        const QString path = openCopy();
        // The file at DBPath went away under the open database: the run fails
        // before it closes anything.
        const QString kept = m_session.DBPath;
        // DBPath now names a file that does not exist, while SysDB stays open on the real copy.
        m_session.DBPath = QFileInfo(path).absoluteDir().filePath(QStringLiteral("gone.mdb"));
        db::Database* const open = m_session.SysDB.get();
        ScriptedMessageService messages;
        run(Form_UT3(m_session));
        // DBPath is restored before the checks, so a check that fails and returns early leaves the
        // session as openCopy set it.
        m_session.DBPath = kept;
        QCOMPARE(messages.boxes().size(), size_t(2));
        QVERIFY2(messages.boxes().back().text.startsWith(QStringLiteral("Error 3024：")),
                 qPrintable(messages.boxes().back().text));
        // The run failed with "Error 3024：" before closing anything, so the very same Database
        // object must still be open exclusively.
        QCOMPARE(m_session.SysDB.get(), open);
        QVERIFY(m_session.SysDB->isExclusive());
    }
};

QTEST_MAIN(TestMaintenanceForms)
#include "tst_forms.moc"
