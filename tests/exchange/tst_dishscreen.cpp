/*
 * Drives the dish exchange screens through their widgets, as a user would, against a fresh system
 * database and a fresh folder of option files for each case. init numbers the case, builds the
 * system database with one category and one food, and installs a ScriptedMessageService that
 * records every message box and answers it; cleanup drops both and checks that no override cursor
 * was left behind. Files are picked through Form_UT1_File, ticks are set by mouse clicks on grid
 * cells, and modal dialogs are answered through ModalSeam hooks scoped to the click that opens
 * them. Results are checked on the grids, the counters and labels, and on the rows of the files
 * themselves.
 */
#include "ExchangeFixture.h"
#include "exchange/OptionFile.h"
#include "exchange/screens/Form_Input.h"
#include "exchange/screens/Form_UT1.h"
#include "exchange/screens/Form_UT1_File.h"
#include "exchange/screens/Form_UT1_New.h"
#include "platform/desktop/FileListBox.h"
#include "platform/desktop/FolderListBox.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ModalSeam.h"
#include "platform/desktop/Progress.h"
#include "platform/desktop/Settings.h"
#include "platform/desktop/StatusLine.h"
#include "platform/grid/FlexGrid.h"
#include "schema/Session.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace exfix;

namespace {

// The click goes to whatever child widget covers the cell's centre, with the point mapped into
// that child's coordinates, otherwise to the grid itself; an empty rectangle returns false, so a
// missing cell fails the QVERIFY around the call.
bool clickCell(FlexGrid& grid, int row, int col)
{
    const QRect rect = grid.cellRect(row, col);
    if (rect.isEmpty())
        return false;
    QWidget* child = grid.childAt(rect.center());
    QWidget* target = child ? child : &grid;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&grid, rect.center()));
    return true;
}

// Row 0 is the header, so the search starts at row 1; -1 means no row has that name.
int rowOf(const FlexGrid& grid, const QString& name)
{
    for (int row = 1; row < grid.rows(); ++row) {
        if (grid.textMatrix(row, Form_UT1::ColName) == name)
            return row;
    }
    return -1;
}

// An unreadable file hashes as an empty array; comparing a hash from before with one from after
// shows whether any byte of the file changed.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Skips the header row, so the list holds only data cells, top to bottom.
QStringList column(const FlexGrid& grid, int col)
{
    QStringList cells;
    for (int row = 1; row < grid.rows(); ++row)
        cells << grid.textMatrix(row, col);
    return cells;
}

// Keeps every percent in call order and counts finish() calls, so a case can check that the values
// rise from 0 to 100 and finish comes once.
class RecordedProgress : public Progress {
public:
    QList<int> percents;
    int finished = 0;
    void setPercent(int percent) override { percents << percent; }
    void finish() override { ++finished; }
};

} // namespace

class TestDishScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Settings are redirected to a config folder inside the temporary directory for the whole run.
    std::unique_ptr<Settings::ScopedFolder> m_settings;
    // Numbers each case, so its folder and system database are new: the first case uses case1 and
    // WQSD13_1.mdb.
    int m_case = 0;
    Session m_session;
    // The 料理分類ID and 成分表ID made in init; every dish added here, in either file, refers to m_food.
    qint64 m_category = 0;
    qint64 m_food = 0;
    QString m_folder; // this case's folder of option files
    std::unique_ptr<ScriptedMessageService> m_messages;

    QString optionPath(const QString& name) const { return QDir(m_folder).filePath(name); }

    // An option file of this case with these dishes (name, 配布元).
    QString makeOption(const QString& name, const QList<std::pair<QString, int>>& dishes)
    {
        // One transaction holds all the dishes; each gets the category name 主菜, since option files
        // store the name, with the one food and a single step.
        auto option = newOptionFile(optionPath(name));
        db::Transaction unit(*option);
        for (const auto& [dish, source] : dishes)
            addDish(*option, false, QStringLiteral("主菜"), dish, source, {m_food},
                    {{1, QStringLiteral("煮る"), QString()}});
        unit.commit();
        return optionPath(name);
    }

    // Chooses a file through the chooser, as a user would; true when it closed.
    bool choose(ExchangeScreen& screen, const QString& name)
    {
        // Built on the stack with the screen as parent and owner, so it goes when the call
        // returns; an empty name selects nothing, which is how the nothing-selected refusal is
        // reached.
        Form_UT1_File chooser(&screen, &screen);
        chooser.OyaForm = 1;
        chooser.Dir1->setPath(m_folder);
        if (!name.isEmpty() && !chooser.File1->selectFile(name))
            return false;
        // Only when the screen accepts the file does the chooser end Accepted; a refusal leaves it
        // open, and the call returns false.
        chooser.SelectExternalFile();
        return chooser.result() == QDialog::Accepted;
    }

    // System dishes refer to the category by key, option dishes by name.
    qint64 systemDish(const QString& name, int source)
    {
        return addDish(*m_session.SysDB, true, m_category, name, source, {m_food});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Set once here, before any case, so no case reads or writes settings outside the
        // temporary folder.
        m_settings =
            std::make_unique<Settings::ScopedFolder>(m_dir.filePath(QStringLiteral("config")));
    }

    void init()
    {
        ++m_case;
        m_folder = m_dir.filePath(QStringLiteral("case%1").arg(m_case));
        QVERIFY(QDir().mkpath(m_folder));
        // A new system database per case, so rows left by one case never reach the next.
        m_session.SysDB = fixture::createSystemDatabase(
            m_dir.filePath(QStringLiteral("WQSD13_%1.mdb").arg(m_case)));
        m_category = addCategory(*m_session.SysDB, QStringLiteral("主菜"));
        m_food = addFood(*m_session.SysDB, 0);
        m_messages = std::make_unique<ScriptedMessageService>();
    }

    void cleanup()
    {
        // Messages go first, then the database; the cursor check catches an hourglass left by any
        // failed step.
        m_messages.reset();
        m_session.closeSysDB();
        QVERIFY(!QApplication::overrideCursor());
    }

    // Each 配布元 value with whether a system dish of that value may be ticked; only 1 and 2 may.
    void ticksFollowTheDistributionSource_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("mayTakeOut");
        QTest::newRow("0 initial data") << 0 << false;
        QTest::newRow("1 user's own") << 1 << true;
        QTest::newRow("2 redistributable") << 2 << true;
        QTest::newRow("3 forbidden") << 3 << false;
        QTest::newRow("4 unknown") << 4 << false;
        QTest::newRow("255 unknown") << 255 << false;
    }

    // A click on the name cell ticks the dish in column 1; a refused tick leaves the counter at 0
    // and shows the refusal message once.
    void ticksFollowTheDistributionSource()
    {
        QFETCH(int, source);
        QFETCH(bool, mayTakeOut);
        systemDish(QStringLiteral("煮物"), source);
        makeOption(QStringLiteral("a.mdb"), {{QStringLiteral("煮物"), source}});
        Form_UT1 screen(m_session, nullptr);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(choose(screen, QStringLiteral("a.mdb")));

        QVERIFY(clickCell(*screen.vsGrid1, 1, Form_UT1::ColName));
        QCOMPARE(screen.vsGrid1->cellChecked(1, 1), mayTakeOut);
        QCOMPARE(screen.SelCnt1, mayTakeOut ? 1 : 0);
        // The label follows the counter whichever way the click went.
        QCOMPARE(screen.Label3->text(), ExchangeScreen::counterText(screen.SelCnt1));
        QCOMPARE(m_messages->texts(),
                 mayTakeOut
                     ? QStringList{}
                     : QStringList{QStringLiteral("再配布が禁止された料理です。取り出すことは、"
                                                  "できません。（赤、黄）")});
        // The option side takes every row; a second click takes the tick back.
        QVERIFY(clickCell(*screen.vsGrid2, 1, Form_UT1::ColCategory));
        QCOMPARE(screen.SelCnt2, 1);
        QVERIFY(clickCell(*screen.vsGrid2, 1, Form_UT1::ColCategory));
        QCOMPARE(screen.SelCnt2, 0);
        QCOMPARE(screen.Label4->text(), ExchangeScreen::counterText(0));
    }

    // The left list loads in ascending name order, the right one in insertion order.
    void headerClicksSortEachListItsOwnWay()
    {
        for (const char16_t* name : {u"あじ", u"いか", u"うに"})
            systemDish(QString::fromUtf16(name), 1);
        makeOption(QStringLiteral("a.mdb"), {{QStringLiteral("い"), 2}, {QStringLiteral("あ"), 2}});
        Form_UT1 screen(m_session, nullptr);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(choose(screen, QStringLiteral("a.mdb")));
        const QStringList ascending{QStringLiteral("あじ"), QStringLiteral("いか"),
                                    QStringLiteral("うに")};
        QCOMPARE(column(*screen.vsGrid1, Form_UT1::ColName), ascending);
        // A click on the header of column 0 leaves the order as it was.
        QVERIFY(clickCell(*screen.vsGrid1, 0, 0));
        QCOMPARE(column(*screen.vsGrid1, Form_UT1::ColName), ascending);
        // The first click on the name header of the already ascending list turns it descending.
        QVERIFY(clickCell(*screen.vsGrid1, 0, Form_UT1::ColName));
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(column(*screen.vsGrid1, Form_UT1::ColName), descending);
        // The right list's first click sorts descending too.
        QVERIFY(clickCell(*screen.vsGrid2, 0, Form_UT1::ColName));
        QCOMPARE(column(*screen.vsGrid2, Form_UT1::ColName),
                 (QStringList{QStringLiteral("い"), QStringLiteral("あ")}));
        // After a sort on the category, a click on the name sorts descending again rather than
        // ascending.
        QVERIFY(clickCell(*screen.vsGrid1, 0, Form_UT1::ColCategory));
        QVERIFY(clickCell(*screen.vsGrid1, 0, Form_UT1::ColName));
        QCOMPARE(column(*screen.vsGrid1, Form_UT1::ColName), descending);
    }

    // Each row gives the file to choose and the start of the one message expected.
    void aRefusedChoiceLeavesTheScreenOnItsFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing selected")
            << QString() << QStringLiteral("ファイルを選択してください。");
        // A copy of a good option file, refused only for its name.
        QTest::newRow("the system file")
            << QStringLiteral("WQSD13.mdb")
            << QStringLiteral("WQSD13.mdbは、システムファイルなので選択できません。");
        QTest::newRow("another marker")
            << QStringLiteral("other.mdb") << OptionFile::notOptionFileText();
        QTest::newRow("no marker table")
            << QStringLiteral("nomarker.mdb") << QStringLiteral("Error 3078：");
        QTest::newRow("marker table empty")
            << QStringLiteral("empty.mdb") << QStringLiteral("Error 3021：");
        QTest::newRow("a view posing as a table")
            << QStringLiteral("view.mdb") << QStringLiteral("Error 3078：");
        QTest::newRow("not a database")
            << QStringLiteral("text.mdb") << QStringLiteral("Error 3343：");
        QTest::newRow("damaged") << QStringLiteral("damaged.mdb") << QStringLiteral("Error 3049：");
    }

    // good.mdb is chosen first; each refused choice must leave its path, label, buttons and list
    // exactly as they were, with one message box shown.
    void aRefusedChoiceLeavesTheScreenOnItsFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString good = makeOption(QStringLiteral("good.mdb"), {{QStringLiteral("鍋"), 2}});
        if (!kind.isEmpty()) {
            const QString path = optionPath(kind);
            if (kind == QLatin1String("text.mdb")) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("これはデータベースではありません。\n");
            } else if (kind == QLatin1String("WQSD13.mdb")) {
                // The copy is a valid option file, so only the name can refuse it.
                QVERIFY(QFile::copy(good, path));
            } else {
                QList<std::pair<QString, int>> many;
                // damaged.mdb gets 300 dishes, each other file one.
                for (int i = 0; i < (kind == QLatin1String("damaged.mdb") ? 300 : 1); ++i)
                    many.append({QStringLiteral("料理%1").arg(i), 2});
                makeOption(kind, many);
                // Each file is first made valid, then spoilt in one way: a changed marker value, a
                // dropped marker table, an emptied marker table, or the dish table replaced by a
                // view of the same name.
                const QHash<QString, QString> sql{
                    {QStringLiteral("other.mdb"),
                     QStringLiteral("UPDATE 確認 SET 確認 = 'WQSGAIBU･RYOURI･KAKUNIN･12'")},
                    {QStringLiteral("nomarker.mdb"), QStringLiteral("DROP TABLE 確認")},
                    {QStringLiteral("empty.mdb"), QStringLiteral("DELETE FROM 確認")},
                    {QStringLiteral("view.mdb"),
                     QStringLiteral(
                         "PRAGMA foreign_keys = OFF; ALTER TABLE 料理名 RENAME TO 料理名_x; "
                         "CREATE VIEW 料理名 AS SELECT * FROM 料理名_x")},
                };
                if (sql.contains(kind)) {
                    // Written through a plain SQLite connection, since the engine would not write
                    // these changes.
                    QVERIFY(rawExec(path, sql.value(kind)));
                } else {
                    // Garbage over the last page, a leaf of the dish rows.
                    QFile f(path);
                    QVERIFY(f.open(QIODevice::ReadWrite));
                    // Overwrites the last 4096 bytes of the file with one repeated byte.
                    QVERIFY(f.seek(f.size() - 4096));
                    f.write(QByteArray(4096, '\x5a'));
                }
            }
        }
        Form_UT1 screen(m_session, nullptr);
        QVERIFY(choose(screen, QStringLiteral("good.mdb")));
        // The label and the message list are taken after the good choice, so only the refused
        // choice's message is counted.
        const QString label = screen.Label2->text();
        m_messages->clear();

        QVERIFY(!choose(screen, kind));
        QCOMPARE(m_messages->boxes().size(), size_t(1));
        QVERIFY2(m_messages->texts().first().startsWith(message),
                 qPrintable(m_messages->texts().first()));
        QCOMPARE(screen.optionPath(), good);
        QCOMPARE(screen.Label2->text(), label);
        QVERIFY(screen.Command1->isEnabled() && screen.Command2->isEnabled() &&
                screen.Command3->isEnabled());
        QCOMPARE(column(*screen.vsGrid2, Form_UT1::ColName), QStringList{QStringLiteral("鍋")});
    }

    void theStatusBarIsTheSystemsColour()
    {
        Form_UT1 screen(m_session, nullptr);
        // The status line is found by its object name.
        auto* bar = screen.findChild<StatusLine*>(QStringLiteral("StBar"));
        QVERIFY(bar);
        const QImage drawn = bar->grab().toImage();
        // The pixel sampled is near the right end, halfway down, away from any text on the left.
        QCOMPARE(drawn.pixelColor(drawn.width() - 4, drawn.height() / 2), look::statusBarColour());
        // Guards the comparison above: if the two colours were equal, a bar painted like the
        // window would also pass.
        QVERIFY(look::statusBarColour() != look::WindowBackground);
    }

    void aChoiceLoadsTheListAndResetsItsCounter()
    {
        makeOption(QStringLiteral("Ryouri.mdb"),
                   {{QStringLiteral("鍋"), 2}, {QStringLiteral("汁"), 1}});
        Form_UT1 screen(m_session, nullptr);
        // Before any choice, export stays disabled and the label shows the unselected text.
        QVERIFY(!screen.Command1->isEnabled());
        QCOMPARE(screen.Label2->text(), QStringLiteral("外部DB( 未選択 )"));
        QVERIFY(choose(screen, QStringLiteral("Ryouri.mdb")));
        QCOMPARE(screen.Label2->text(), QStringLiteral("外部DB(Ryouri.mdb)"));
        QVERIFY(screen.Command1->isEnabled() && screen.Command3->isEnabled());
        // One header row plus the two dishes.
        QCOMPARE(screen.vsGrid2->rows(), 3);
        QCOMPARE(screen.vsGrid2->cellColor(1, 1), QColor(0, 255, 0));
        // The folder of the chosen file is remembered for the next chooser.
        QCOMPARE(QDir::fromNativeSeparators(Form_UT1_File::lastFolder()),
                 QDir(m_folder).absolutePath());
        // A tick and count set by hand, to see that choosing again clears them.
        screen.vsGrid2->setCellChecked(1, 1, true);
        screen.SelCnt2 = 1;
        QVERIFY(choose(screen, QStringLiteral("Ryouri.mdb")));
        QCOMPARE(screen.SelCnt2, 0);
        QCOMPARE(screen.Label4->text(), ExchangeScreen::counterText(0));
    }

    // The remembered folder, or the default "data", found in any letter case.
    void theChooserOpensOnItsFolderInAnyLetterCase_data()
    {
        QTest::addColumn<QString>("remembered"); // empty: none, the default "data"
        QTest::addColumn<QString>("onDisk");
        QTest::newRow("default") << QString() << QStringLiteral("data");
        QTest::newRow("default, capitalised on disk") << QString() << QStringLiteral("Data");
        QTest::newRow("remembered, other case")
            << QStringLiteral("OPT/Sub") << QStringLiteral("opt/sub");
    }
    // The program folder is made current, because the default "data" folder is looked for relative
    // to it; a remembered folder is saved as a native path under StUp/GRDBPath.
    void theChooserOpensOnItsFolderInAnyLetterCase()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, onDisk);
        const QString program = QDir(m_folder).filePath(QStringLiteral("program"));
        QVERIFY(QDir(program).mkpath(onDisk));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(program));
        // Scoped to this case's config folder, so the saved path goes away with the case.
        const Settings::ScopedFolder settings(QDir(m_folder).filePath(QStringLiteral("config")));
        if (!remembered.isEmpty())
            QVERIFY(Settings::save(Settings::programName(), QStringLiteral("StUp"),
                                   QStringLiteral("GRDBPath"),
                                   QDir::toNativeSeparators(QDir(program).filePath(remembered))));
        Form_UT1 screen(m_session, nullptr);
        Form_UT1_File chooser(&screen, &screen);
        // The path is resolved while the program folder is still current.
        const QString shown = QFileInfo(chooser.Dir1->path()).canonicalFilePath();
        // The old current folder is restored before the comparison, so a failing comparison does
        // not leave it changed.
        QVERIFY(QDir::setCurrent(before));
        // Both sides are resolved with canonicalFilePath, so they are compared as the same
        // resolved form.
        QCOMPARE(shown, QFileInfo(QDir(program).filePath(onDisk)).canonicalFilePath());
    }

    void newFileNamesAreCompleted_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("bare") << QStringLiteral("ryouri") << QStringLiteral("ryouri.mdb");
        QTest::newRow("upper-case ending")
            << QStringLiteral("Ryouri.MDB") << QStringLiteral("Ryouri.MDB");
        QTest::newRow("mixed-case ending")
            << QStringLiteral("a.Mdb") << QStringLiteral("a.Mdb.mdb");
        QTest::newRow("blanks around") << QStringLiteral("  x  ") << QStringLiteral("x.mdb");
        QTest::newRow("blank") << QStringLiteral("   ") << QString();
    }

    // ".mdb" is appended unless the trimmed name already ends in ".mdb" or ".MDB"; "a.Mdb" becomes
    // "a.Mdb.mdb", and blanks alone give an empty name.
    void newFileNamesAreCompleted()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QCOMPARE(Form_UT1_New::completeName(typed), name);
    }

    void aNewFileIsMadeWhereTheFolderListShows_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("blocker"); // a file of that name already there
        QTest::addColumn<QString>("message");
        QTest::newRow("new") << QStringLiteral("ryouri") << QString() << QString();
        // A blocker file of this name is written, so the new file must be refused.
        QTest::newRow("name taken")
            << QStringLiteral("taken") << QStringLiteral("taken.mdb")
            << QStringLiteral("同じ名前のファイルが存在しています。名前を変えてください。");
        QTest::newRow("name taken in another letter case")
            << QStringLiteral("Taken") << QStringLiteral("taken.MDB")
            << QStringLiteral("同じ名前のファイルが存在しています。名前を変えてください。");
        // A hidden file counts as taken, and entryList counts it through QDir::Hidden.
        QTest::newRow("hidden file")
            << QStringLiteral(".hidden") << QStringLiteral(".hidden.mdb")
            << QStringLiteral("同じ名前のファイルが存在しています。名前を変えてください。");
        QTest::newRow("no name") << QStringLiteral("  ") << QString()
                                 << QStringLiteral("ファイル名を入力してください。");
        QTest::newRow("a path, not a name")
            << QStringLiteral("../elsewhere") << QString() << QStringLiteral("Error 3044：");
    }

    // The file is made in the folder the new-file window's list shows, which starts at the
    // chooser's folder and is then moved to sub; the chooser follows to sub, lists the new file
    // without selecting it, and remembers the folder.
    void aNewFileIsMadeWhereTheFolderListShows()
    {
        QFETCH(QString, typed);
        QFETCH(QString, blocker);
        QFETCH(QString, message);
        const QString sub = QDir(m_folder).filePath(QStringLiteral("new"));
        QVERIFY(QDir().mkpath(sub));
        if (!blocker.isEmpty()) {
            QFile f(QDir(sub).filePath(blocker));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("user data");
            f.close();
            // Made read-only, and its content is checked on refusal, so a refused name leaves the
            // existing file untouched.
            f.setPermissions(QFileDevice::ReadOwner);
        }
        Form_UT1 screen(m_session, nullptr);
        Form_UT1_File chooser(&screen, &screen);
        chooser.Dir1->setPath(m_folder);
        Form_UT1_New window(chooser);
        QCOMPARE(window.Dir1->path(), chooser.Dir1->path());
        QVERIFY(window.Text1->text().isEmpty());
        QVERIFY(window.Dir1->setPath(sub));
        window.Text1->setText(typed);
        window.Command1_Click();
        if (message.isEmpty()) {
            QVERIFY(m_messages->texts().isEmpty());
            QCOMPARE(window.result(), int(QDialog::Accepted));
            // The made file has to open as an option file.
            auto created = OptionFile::open(QDir(sub).filePath(QStringLiteral("ryouri.mdb")));
            QVERIFY(created);
            QCOMPARE(chooser.Dir1->path(), sub);
            QVERIFY(
                chooser.File1->findItems(QStringLiteral("ryouri.mdb"), Qt::MatchExactly).size() ==
                1);
            QVERIFY(chooser.File1->fileName().isEmpty());
            QCOMPARE(QDir::fromNativeSeparators(Form_UT1_File::lastFolder()), sub);
        } else {
            QCOMPARE(m_messages->boxes().size(), size_t(1));
            QVERIFY(m_messages->texts().first().startsWith(message));
            QVERIFY(window.result() != int(QDialog::Accepted));
            // On refusal the folder holds only the blocker, or nothing.
            QCOMPARE(QDir(sub).entryList(QDir::Files | QDir::Hidden).size(),
                     blocker.isEmpty() ? 0 : 1);
            if (!blocker.isEmpty()) {
                QFile f(QDir(sub).filePath(blocker));
                QVERIFY(f.open(QIODevice::ReadOnly));
                QCOMPARE(f.readAll(), QByteArray("user data"));
            }
        }
    }

    // The folder is removed after the window has been set to it, so making the file fails once the
    // window has accepted the folder.
    void theHourglassGoesWhenCreationFails()
    {
        const QString gone = QDir(m_folder).filePath(QStringLiteral("gone"));
        QVERIFY(QDir().mkpath(gone));
        Form_UT1 screen(m_session, nullptr);
        Form_UT1_File chooser(&screen, &screen);
        Form_UT1_New window(chooser);
        QVERIFY(window.Dir1->setPath(gone));
        QVERIFY(QDir(gone).removeRecursively());
        window.Text1->setText(QStringLiteral("ryouri"));
        window.Command1_Click();
        QCOMPARE(m_messages->boxes().size(), size_t(1));
        QVERIFY(m_messages->texts().first().startsWith(QStringLiteral("Error ")));
        // The hourglass must be gone after the failure message.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(window.result() != int(QDialog::Accepted));
    }

    // The limit counts characters, not UTF-16 units.
    void theRenameDialogTakesOneToFifteenCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("name");
        QTest::newRow("15 full-width")
            << QString(15, QChar(u'鍋')) << true << QString(15, QChar(u'鍋'));
        QTest::newRow("16 full-width") << QString(16, QChar(u'鍋')) << false << QString();
        QTest::newRow("blanks only") << QStringLiteral("    ") << false << QString();
        QTest::newRow("blanks around")
            << QStringLiteral("  鍋２  ") << true << QStringLiteral("鍋２");
        // 14 plus one character beyond the BMP: 15 characters in 16 UTF-16 units, accepted.
        QTest::newRow("15 with a character beyond the BMP")
            << QString(14, QChar(u'鍋')) + QStringLiteral("𩸽") << true
            << QString(14, QChar(u'鍋')) + QStringLiteral("𩸽");
    }

    // Form_Load puts DishName into the text box; OK takes the trimmed text, and any refusal,
    // blanks included, shows tooLongText; Cancel clears Result.
    void theRenameDialogTakesOneToFifteenCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, name);
        Form_Input dialog;
        dialog.DishName = QStringLiteral("鍋");
        dialog.Form_Load();
        QCOMPARE(dialog.Text1->text(), QStringLiteral("鍋"));
        dialog.Text1->setText(typed);
        dialog.Command1_Click();
        QCOMPARE(dialog.Result, accepted);
        QCOMPARE(m_messages->texts(),
                 accepted ? QStringList{} : QStringList{Form_Input::tooLongText()});
        if (accepted)
            QCOMPARE(dialog.DishName, name);
        dialog.Command2_Click();
        QVERIFY(!dialog.Result);
    }

    // The system has 鍋 (配布元 1), 汁 (2) and 飯 (0); the option file already has 鍋.
    void dishesGoOutAndComeBackThroughTheScreen()
    {
        systemDish(QStringLiteral("鍋"), 1);
        systemDish(QStringLiteral("汁"), 2);
        systemDish(QStringLiteral("飯"), 0);
        makeOption(QStringLiteral("a.mdb"), {{QStringLiteral("鍋"), 2}});
        RecordedProgress progress;
        Form_UT1 screen(m_session, &progress);
        QVERIFY(choose(screen, QStringLiteral("a.mdb")));
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // The rows are located by name, so the case does not rest on the list's order.
        const int first = std::min(rowOf(*screen.vsGrid1, QStringLiteral("汁")),
                                   rowOf(*screen.vsGrid1, QStringLiteral("鍋")));
        const int second = std::max(rowOf(*screen.vsGrid1, QStringLiteral("汁")),
                                    rowOf(*screen.vsGrid1, QStringLiteral("鍋")));
        const QString firstName = screen.vsGrid1->textMatrix(first, Form_UT1::ColName);
        // Column 3 clicks tick the two takeable dishes; 飯 is left alone.
        QVERIFY(clickCell(*screen.vsGrid1, first, 3));
        QVERIFY(clickCell(*screen.vsGrid1, second, 3));
        QCOMPARE(screen.SelCnt1, 2);
        QStringList asked;
        {
            // The hook answers each modal dialog the click opens; only 鍋 clashes with a name in
            // the file, so exactly one rename is asked, showing the current name, and 鍋２ is given.
            ModalSeam::ScopedHook hook([&](QDialog& d) {
                auto* input = qobject_cast<Form_Input*>(&d);
                QVERIFY(input);
                QCOMPARE(input->windowTitle(), Form_Input::captionText());
                QCOMPARE(input->Label1->text(), Form_Input::messageText());
                asked << input->Text1->text();
                input->Text1->setText(QStringLiteral("鍋２"));
                input->Command1->click();
            });
            // The hook ends with this block, so later dialogs are not intercepted.
            screen.Command1->click();
        }
        QCOMPARE(asked, QStringList{QStringLiteral("鍋")});
        // Appended in list order at the bottom, unticked, coloured by their code.
        const QStringList appended =
            firstName == QStringLiteral("汁")
                ? QStringList{QStringLiteral("汁"), QStringLiteral("鍋２")}
                : QStringList{QStringLiteral("鍋２"), QStringLiteral("汁")};
        QCOMPARE(column(*screen.vsGrid2, Form_UT1::ColName),
                 QStringList{QStringLiteral("鍋")} + appended);
        // Every row of the right list, old and new, is unticked after export.
        QCOMPARE(column(*screen.vsGrid2, 1),
                 (QStringList{QStringLiteral("False"), QStringLiteral("False"),
                              QStringLiteral("False")}));
        // 汁, 配布元 2, and 鍋２, 配布元 1, take different colours.
        QCOMPARE(screen.vsGrid2->cellColor(rowOf(*screen.vsGrid2, QStringLiteral("汁")), 1),
                 QColor(0, 255, 255));
        QCOMPARE(screen.vsGrid2->cellColor(rowOf(*screen.vsGrid2, QStringLiteral("鍋２")), 1),
                 QColor(0, 255, 0));
        QCOMPARE(screen.SelCnt1, 0);
        QCOMPARE(screen.Label3->text(), ExchangeScreen::counterText(0));
        {
            // The keys and names shown must match the file's rows in key order.
            auto option = OptionFile::require(optionPath(QStringLiteral("a.mdb")));
            QStringList stored;
            for (int row = 1; row < screen.vsGrid2->rows(); ++row)
                stored << screen.vsGrid2->textMatrix(row, Form_UT1::ColId) + QLatin1Char('|') +
                              screen.vsGrid2->textMatrix(row, Form_UT1::ColName);
            QCOMPARE(rows(*option,
                          QStringLiteral("SELECT 料理名ID, 料理名 FROM 料理名 ORDER BY 料理名ID")),
                     stored);
        }
        // Back again: every name is taken; the user skips 鍋, renames 汁.
        const int soup = rowOf(*screen.vsGrid2, QStringLiteral("汁"));
        // Both dishes go back; each name is already in the system.
        QVERIFY(clickCell(*screen.vsGrid2, 1, 3));
        QVERIFY(clickCell(*screen.vsGrid2, soup, 3));
        // Row 1 is still 鍋, so the first dialog is the one skipped.
        QCOMPARE(screen.vsGrid2->textMatrix(1, Form_UT1::ColName), QStringLiteral("鍋"));
        int dialogs = 0;
        {
            ModalSeam::ScopedHook hook([&](QDialog& d) {
                auto* input = qobject_cast<Form_Input*>(&d);
                // The first dialog is cancelled, skipping 鍋; the second renames 汁 to 汁２.
                if (++dialogs == 1) {
                    input->Command2->click();
                } else {
                    input->Text1->setText(QStringLiteral("汁２"));
                    input->Command1->click();
                }
            });
            screen.Command2->click();
        }
        QCOMPARE(dialogs, 2);
        // The skipped dish stays ticked and counted; the imported one is unticked.
        QVERIFY(screen.vsGrid2->cellChecked(1, 1));
        QVERIFY(!screen.vsGrid2->cellChecked(soup, 1));
        QCOMPARE(screen.SelCnt2, 1);
        // The imported dish is appended at the bottom of the left list.
        QCOMPARE(column(*screen.vsGrid1, Form_UT1::ColName).last(), QStringLiteral("汁２"));
        // It is stored under its new name with 配布元 2 as in the option file.
        QCOMPARE(count(*m_session.SysDB,
                       QStringLiteral("SELECT * FROM 料理名 WHERE 料理名 = '汁２' AND 配布元 = 2")),
                 1L);
        QVERIFY(!progress.percents.isEmpty());
    }

    // A legacy option file is listed through its converted copy and only
    // read: export and deletion are refused and write nothing; without a
    // converter the file is refused.
    void aLegacyOptionFileIsOnlyReadFrom()
    {
        const QString legacyFile = optionPath(QStringLiteral("Old.mdb"));
        QVERIFY(QFile::copy(qEnvironmentVariable("WQS_TEST_DATA") +
                                QStringLiteral("/legacy-jet/jet4-types.mdb"),
                            legacyFile));
        // The copy is made writable, so an unchanged hash shows that nothing was written, not that
        // writing was blocked.
        QFile::setPermissions(legacyFile, QFile::ReadOwner | QFile::WriteOwner);
        const QString converted =
            makeOption(QStringLiteral("converted.mdb"),
                       {{QStringLiteral("鍋"), 2}, {QStringLiteral("汁"), 1}});
        const QByteArray before = fileHash(legacyFile);
        QStringList asked;
        {
            Form_UT1 screen(m_session, nullptr);
            screen.setLegacyConverter([&](const QString& path, std::shared_ptr<void>& hold) {
                asked << path;
                hold = std::make_shared<int>(0);
                return converted;
            });
            QVERIFY(choose(screen, QStringLiteral("Old.mdb")));
            QCOMPARE(asked, QStringList{legacyFile});
            QVERIFY(screen.showsLegacyFile());
            QStringList listed = column(*screen.vsGrid2, Form_UT1::ColName);
            listed.sort();
            QStringList expected{QStringLiteral("鍋"), QStringLiteral("汁")};
            expected.sort();
            QCOMPARE(listed, expected);
            screen.vsGrid2->setCellChecked(1, 1, true);
            screen.SelCnt2 = 1;
            m_messages->clear();
            screen.Command1->click();
            // Export and deletion are each refused with the same message, and the converted copy
            // still holds its two dishes.
            screen.Command3->click();
            QCOMPARE(m_messages->texts(), (QStringList{ExchangeScreen::legacyRefusalText(),
                                                       ExchangeScreen::legacyRefusalText()}));
            auto option = OptionFile::require(converted);
            QCOMPARE(count(*option, QStringLiteral("SELECT * FROM 料理名")), 2L);
        }
        // The hash is taken after the screen is gone, when it can no longer write.
        QCOMPARE(fileHash(legacyFile), before);

        m_messages->clear();
        // A screen without a converter refuses the same file with one message.
        Form_UT1 plain(m_session, nullptr);
        QVERIFY(!choose(plain, QStringLiteral("Old.mdb")));
        QVERIFY(!plain.showsLegacyFile());
        QCOMPARE(m_messages->boxes().size(), size_t(1));
        QVERIFY(m_messages->boxes()[0].text.startsWith(QStringLiteral("Error 3343：")));
    }

    void deletionRemovesExactlyTheTickedDishes()
    {
        makeOption(QStringLiteral("a.mdb"), {{QStringLiteral("あ"), 2},
                                             {QStringLiteral("い"), 2},
                                             {QStringLiteral("う"), 2},
                                             {QStringLiteral("え"), 2},
                                             {QStringLiteral("お"), 2}});
        Form_UT1 screen(m_session, nullptr);
        QVERIFY(choose(screen, QStringLiteral("a.mdb")));
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Deleting with nothing ticked shows one message and deletes nothing.
        screen.Command3->click();
        QCOMPARE(
            m_messages->texts(),
            QStringList{QStringLiteral("外部DBから削除する料理を選択（チェック）してください。")});
        // The dishes are listed あ to お, so leaving row 2 unticked keeps い.
        for (int row : {1, 3, 4, 5})
            QVERIFY(clickCell(*screen.vsGrid2, row, 2));
        m_messages->clear();
        // The first confirmation is answered Cancel, leaving all five dishes and the header.
        m_messages->answerNext(MessageService::Answer::Cancel);
        screen.Command3->click();
        QCOMPARE(screen.vsGrid2->rows(), 6);
        screen.Command3->click();
        // The confirmation states the count of ticked dishes, here 4.
        QCOMPARE(m_messages->texts().last(),
                 QStringLiteral("外部DBから、選択された【4】件を削除します。よろしいですか？。"));
        QCOMPARE(column(*screen.vsGrid2, Form_UT1::ColName), QStringList{QStringLiteral("い")});
        QCOMPARE(screen.SelCnt2, 0);
        QCOMPARE(screen.Label4->text(), ExchangeScreen::counterText(0));
        auto option = OptionFile::require(optionPath(QStringLiteral("a.mdb")));
        QCOMPARE(rows(*option, QStringLiteral("SELECT 料理名 FROM 料理名")),
                 QStringList{QStringLiteral("い")});
        // The ingredient and step rows of deleted dishes go with them; one of each is left, those
        // of い.
        QCOMPARE(count(*option, QStringLiteral("SELECT * FROM 材料")), 1L);
        QCOMPARE(count(*option, QStringLiteral("SELECT * FROM レシピ")), 1L);
    }

    void aFailedDishLeavesTheListsTrue()
    {
        for (const char16_t* name : {u"あ", u"い", u"う"})
            systemDish(QString::fromUtf16(name), 1);
        makeOption(QStringLiteral("a.mdb"), {});
        Form_UT1 screen(m_session, nullptr);
        QVERIFY(choose(screen, QStringLiteral("a.mdb")));
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        for (int row = 1; row <= 3; ++row)
            QVERIFY(clickCell(*screen.vsGrid1, row, 2));
        // The hook throws on the ingredient step of the dish at index 1, い, after あ has gone
        // through.
        screen.setFaultHook([](int index, std::string_view step) {
            if (index == 1 && step == "ingredient")
                throw db::Error(db::err::DiskFull, QStringLiteral("ディスクがいっぱいです。"));
        });
        screen.Command1->click();
        QCOMPARE(m_messages->boxes().size(), size_t(1));
        // One message, with the error number and the failing dish's name.
        QVERIFY(m_messages->texts().first().startsWith(QStringLiteral("Error 3026：")));
        QVERIFY(m_messages->texts().first().contains(QStringLiteral("【い】")));
        // い is not in the file, nor its ingredient rows, so only あ and its one ingredient remain.
        QCOMPARE(column(*screen.vsGrid2, Form_UT1::ColName), QStringList{QStringLiteral("あ")});
        // あ is unticked; い and う keep their ticks, so the count stays at 2.
        QCOMPARE(column(*screen.vsGrid1, 1), (QStringList{"False", "True", "True"}));
        QCOMPARE(screen.SelCnt1, 2);
        auto option = OptionFile::require(optionPath(QStringLiteral("a.mdb")));
        QCOMPARE(rows(*option, QStringLiteral("SELECT 料理名 FROM 料理名")),
                 QStringList{QStringLiteral("あ")});
        QCOMPARE(count(*option, QStringLiteral("SELECT * FROM 材料")), 1L);
    }

    // A table of someone else's that refers to a dish keeps that dish: the
    // run stops there, names it, and the list keeps what the file keeps.
    void aDeletionThatFailsNamesTheDish()
    {
        const QString path = makeOption(
            QStringLiteral("a.mdb"),
            {{QStringLiteral("あ"), 2}, {QStringLiteral("い"), 2}, {QStringLiteral("う"), 2}});
        {
            auto option = OptionFile::require(path);
            option->Execute(QStringLiteral("CREATE TABLE 献立メモ (料理名ID INTEGER REFERENCES "
                                           "料理名(料理名ID), メモ TEXT)"));
            option->Execute(QStringLiteral("INSERT INTO 献立メモ SELECT 料理名ID, 'x' FROM "
                                           "料理名 WHERE 料理名 = ?"),
                            {QStringLiteral("い")});
        }
        Form_UT1 screen(m_session, nullptr);
        QVERIFY(choose(screen, QStringLiteral("a.mdb")));
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        for (int row = 1; row <= 3; ++row)
            QVERIFY(clickCell(*screen.vsGrid2, row, 2));
        screen.Command3->click();
        // The confirmation and then the error naming い.
        QCOMPARE(m_messages->boxes().size(), size_t(2)); // the question, the error
        QVERIFY(
            m_messages->texts().last().contains(QStringLiteral("【い】は、削除されていません。")));
        auto option = OptionFile::require(path);
        QStringList kept = rows(*option, QStringLiteral("SELECT 料理名 FROM 料理名"));
        QVERIFY(kept.contains(QStringLiteral("い")));
        QStringList shown = column(*screen.vsGrid2, Form_UT1::ColName);
        kept.sort();
        shown.sort();
        // Whatever the file kept, the list shows the same names.
        QCOMPARE(shown, kept);
        // Each dish had one ingredient, so the ingredient rows match the dishes kept.
        QCOMPARE(count(*option, QStringLiteral("SELECT * FROM 材料")), long(kept.size()));
    }

    void anUnknownFoodKeepsTheDishTicked()
    {
        auto option = newOptionFile(optionPath(QStringLiteral("a.mdb")));
        // The ingredient refers to 成分表ID 987654, which is not in the system database.
        addDish(*option, false, QStringLiteral("主菜"), QStringLiteral("謎"), 2, {987654});
        option.reset();
        Form_UT1 screen(m_session, nullptr);
        QVERIFY(choose(screen, QStringLiteral("a.mdb")));
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(clickCell(*screen.vsGrid2, 1, 2));
        screen.Command2->click();
        // Import refuses the dish by name, leaves it ticked and counted, and writes no dish.
        QCOMPARE(m_messages->texts(),
                 QStringList{DishTransfer::unknownFoodText(QStringLiteral("謎"))});
        QVERIFY(screen.vsGrid2->cellChecked(1, 1));
        QCOMPARE(screen.SelCnt2, 1);
        QCOMPARE(count(*m_session.SysDB, QStringLiteral("SELECT * FROM 料理名")), 0L);
    }

    void loadingDrivesTheProgress()
    {
        // The 50 dishes go in as one transaction.
        m_session.SysDB->BeginTrans();
        for (int i = 0; i < 50; ++i)
            systemDish(QStringLiteral("料理%1").arg(i), 1);
        m_session.SysDB->CommitTrans();
        RecordedProgress progress;
        Form_UT1 screen(m_session, &progress);
        // The list is loaded while the screen is built: one header plus 50 rows.
        QCOMPARE(screen.vsGrid1->rows(), 51);
        QCOMPARE(progress.percents.first(), 0);
        // The percents start at 0, end at 100 and never fall, and finish comes once.
        QCOMPARE(progress.percents.last(), 100);
        QVERIFY(std::is_sorted(progress.percents.begin(), progress.percents.end()));
        QCOMPARE(progress.finished, 1);
    }
};

// Builds a QApplication and runs every slot of TestDishScreen in order.
QTEST_MAIN(TestDishScreen)
#include "tst_dishscreen.moc"
