/*
 * Tests the food exchange screen Form_UT5 against real database files. For each test, init writes
 * a fresh system database holding five foods, one per 配布元 code 0 to 4, and a fresh option file
 * holding three foods, and cleanup releases the system database. screen() builds the form on the
 * shared Session. choose() does what the file chooser does once a file is picked, and click()
 * sends a real mouse click to the centre of a grid cell. The tests cover export (Command1), import
 * (Command2), delete (Command3) and the chooser (Command5), with message boxes and modal dialogs
 * scripted so that nothing waits on a user.
 */
#include "FoodExchangeFixture.h"
#include "exchange/screens/Form_Input_2.h"
#include "exchange/screens/Form_UT1_File.h"
#include "exchange/screens/Form_UT5.h"
#include "platform/db/JapaneseCollation.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ModalSeam.h"
#include "platform/desktop/ProgressBarProgress.h"
#include "platform/desktop/Settings.h"
#include "platform/grid/FlexGrid.h"
#include "schema/Session.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The food exchange screen over a small system database and option file: its
// lists, the tick rule, and copies and deletion as the user makes them.
class TestFoodScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Created once in initTestCase and held for the whole run.
    std::unique_ptr<Settings::ScopedFolder> m_settings;
    // Gives every database file a new name across init calls, because files from earlier tests are
    // still in m_dir.
    int m_files = 0;
    Session m_session;
    // A reference into the session, so assigning to m_system installs the database that the screen
    // reads.
    std::unique_ptr<db::Database>& m_system = m_session.SysDB;
    // Kept as a member so the progress object lives as long as the form that holds its raw
    // pointer; each screen() call replaces it.
    std::unique_ptr<ProgressBarProgress> m_barProgress;
    QString m_option;
    // Index i holds the id of 食品i.
    QList<qint32> m_ids; // system foods by 配布元 0, 1, 2, 3, 4

    std::unique_ptr<Form_UT5> screen(QProgressBar* bar = nullptr)
    {
        // With no bar given, the form gets a null progress pointer.
        m_barProgress = bar ? std::make_unique<ProgressBarProgress>(bar) : nullptr;
        return std::make_unique<Form_UT5>(m_session, m_barProgress.get());
    }

    // The option file chosen as the chooser does it.
    static void choose(Form_UT5& s, const QString& path)
    {
        s.G_R_Iti_Set(path);
        s.ButtonOnOff(true);
        s.setOptionLabel(QFileInfo(path).fileName());
    }

    // A click on a data row or a header cell, as the grid reports it.
    static void click(Form_UT5& s, FlexGrid& grid, int row, int col)
    {
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        const QRect rect = grid.cellRect(row, col);
        // An empty rectangle means the cell is not laid out, and the test fails before clicking.
        QVERIFY(!rect.isEmpty());
        QWidget* child = grid.childAt(rect.center());
        QWidget* target = child ? child : &grid;
        // The click goes to the child widget under the cell centre when there is one, with the
        // point mapped into that child's coordinates.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&grid, rect.center()));
    }

    static QStringList column(const FlexGrid& grid, int col)
    {
        QStringList cells;
        // Starts at row 1 to skip the header row.
        for (int row = 1; row < grid.rows(); ++row)
            cells << grid.textMatrix(row, col);
        return cells;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_settings =
            std::make_unique<Settings::ScopedFolder>(m_dir.filePath(QStringLiteral("config")));
    }

    void init()
    {
        m_system =
            fixture::createSystemDatabase(m_dir.filePath(QStringLiteral("s%1.mdb").arg(++m_files)));
        m_ids.clear();
        // The codes run from 0 to 4 in insertion order, so row code+1 of the system list holds the
        // food with that code.
        for (int code = 0; code <= 4; ++code)
            m_ids << foodex::insertFood(*m_system, foodex::food(QStringLiteral("食品%1").arg(code),
                                                                QStringLiteral("生"), code));
        m_option = m_dir.filePath(QStringLiteral("o%1.mdb").arg(++m_files));
        // The option file holds 外1 with code 2, 食品1 (which clashes with the system food of the
        // same name and 生) and 外3 with code 3.
        CreateExternalDB(m_option);
        auto option = db::DBEngine::instance().defaultWorkspace().OpenDatabase(m_option);
        foodex::insertFood(*option, foodex::food(QStringLiteral("外1"), QStringLiteral("生"), 2));
        foodex::insertFood(*option, foodex::food(QStringLiteral("食品1"), QStringLiteral("生"), 2));
        foodex::insertFood(*option, foodex::food(QStringLiteral("外3"), QStringLiteral("焼き"), 3));
    }

    // Drops the system database so its file is not held open between tests.
    void cleanup() { m_system.reset(); }

    void opensWithTheSystemList()
    {
        QProgressBar bar;
        auto s = screen(&bar);
        QCOMPARE(s->windowTitle(), QStringLiteral("ルテナ　食品（成分表）の取込み・取出し"));
        FlexGrid& g = *s->vsGrid1;
        QCOMPARE(g.cols(), 7);
        // One header row plus the five system foods.
        QCOMPARE(g.rows(), 6);
        QCOMPARE(g.headerText(4), QStringLiteral("細分"));
        QCOMPARE(column(g, Form_UT5::ColName).first(), QStringLiteral("食品0"));
        QCOMPARE(column(g, Form_UT5::ColSource), (QStringList{"0", "1", "2", "3", "4"}));
        // The tick column, column 1, shows "False" while a row is unticked.
        QCOMPARE(g.textMatrix(1, 1), QStringLiteral("False"));
        QVERIFY(g.colHidden(Form_UT5::ColId) && g.colHidden(Form_UT5::ColSource));
        QCOMPARE(g.colWidth(Form_UT5::ColGroup), 800);
        // The tick cell is coloured by code: 1 green, 3 yellow, 4 red.
        QCOMPARE(g.cellColor(2, 1), QColor(0, 255, 0));
        QCOMPARE(g.cellColor(4, 1), QColor(255, 255, 0));
        QCOMPARE(g.cellColor(5, 1), QColor(255, 0, 0));
        // The option list has only its header until a file is chosen.
        QCOMPARE(s->vsGrid2->rows(), 1);
        QCOMPARE(s->Label2->text(), QStringLiteral("外部DB( 未選択 )"));
        // Export and delete stay disabled until a file is chosen; the chooser button is always
        // enabled.
        QVERIFY(!s->Command1->isEnabled() && !s->Command3->isEnabled() && s->Command5->isEnabled());
        QVERIFY(!bar.isVisible());
    }

    void tickRule_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("leftTickable");
        QTest::newRow("0 initial data") << 0 << false;
        QTest::newRow("1 own") << 1 << true;
        QTest::newRow("2 redistributable") << 2 << true;
        QTest::newRow("3 forbidden") << 3 << false;
        QTest::newRow("4 unknown") << 4 << false;
    }

    void tickRule()
    {
        QFETCH(int, code);
        QFETCH(bool, leftTickable);
        ScriptedMessageService boxes;
        auto s = screen();
        const int row = code + 1;
        // Clicking a data cell toggles that row's tick; a second click unticks it.
        click(*s, *s->vsGrid1, row, 3);
        QCOMPARE(s->vsGrid1->cellChecked(row, 1), leftTickable);
        QCOMPARE(s->SelCnt1, leftTickable ? 1 : 0);
        QCOMPARE(s->Label3->text(),
                 QStringLiteral("選択された行数 ： %1").arg(leftTickable ? 1 : 0));
        if (leftTickable) {
            QVERIFY(boxes.boxes().empty());
            click(*s, *s->vsGrid1, row, 2);
            QCOMPARE(s->SelCnt1, 0);
        } else {
            // Codes 0, 3 and 4 are refused with one box and no tick.
            QCOMPARE(boxes.texts(),
                     QStringList{QStringLiteral(
                         "再配布が禁止された食品です。取り出すことは、できません。（赤、黄）")});
        }
        // Whatever its code, an option-file row can be ticked.
        choose(*s, m_option);
        // Option row 3 is 外3 with code 3, which would be refused in the system list but can be
        // ticked here.
        click(*s, *s->vsGrid2, 3, 4);
        QCOMPARE(s->SelCnt2, 1);
        QCOMPARE(s->Label4->text(), QStringLiteral("選択された行数 ： 1"));
    }

    void headerSortsColumnsOneToFour()
    {
        auto s = screen();
        // The column 0 header does not sort; the column 3 header sorts descending first and then
        // flips direction on each click.
        click(*s, *s->vsGrid1, 0, 0);
        QCOMPARE(column(*s->vsGrid1, Form_UT5::ColName).first(), QStringLiteral("食品0"));
        click(*s, *s->vsGrid1, 0, 3);
        QCOMPARE(column(*s->vsGrid1, Form_UT5::ColName).first(), QStringLiteral("食品4"));
        click(*s, *s->vsGrid1, 0, 3);
        QCOMPARE(column(*s->vsGrid1, Form_UT5::ColName).first(), QStringLiteral("食品0"));
        // The other list keeps its own direction: its first click sorts descending.
        click(*s, *s->vsGrid1, 0, 3);
        choose(*s, m_option);
        click(*s, *s->vsGrid2, 0, 3);
        const QStringList descending = column(*s->vsGrid2, Form_UT5::ColName);
        click(*s, *s->vsGrid2, 0, 3);
        QStringList ascending = column(*s->vsGrid2, Form_UT5::ColName);
        std::reverse(ascending.begin(), ascending.end());
        QCOMPARE(descending, ascending);
        // A positive comparison means the first name sorts after the last, so the order really is
        // descending.
        QVERIFY(db::JapaneseCollation::compare(descending.first(), descending.last()) > 0);
    }

    void exportAppendsRowsAndUnticks()
    {
        ScriptedMessageService boxes;
        auto s = screen();
        choose(*s, m_option);
        QCOMPARE(s->Label2->text(),
                 QStringLiteral("外部DB(%1)").arg(QFileInfo(m_option).fileName()));
        click(*s, *s->vsGrid1, 3, 2); // 食品2
        click(*s, *s->vsGrid1, 2, 2); // 食品1: the option file has it
        // Only 食品1 clashes, so the dialog appears once, and a new subdivision settles the clash.
        ModalSeam::ScopedHook hook([](QDialog& d) {
            auto& dialog = static_cast<Form_Input_2&>(d);
            dialog.Text2->setText(QStringLiteral("ゆで"));
            dialog.Command1->click();
        });
        s->Command1->click();
        QCOMPARE(hook.count(), 1);
        QVERIFY(boxes.boxes().empty());
        // In list order: 食品1 (renamed), then 食品2.
        QCOMPARE(column(*s->vsGrid2, Form_UT5::ColName),
                 (QStringList{"外1", "食品1", "外3", "食品1", "食品2"}));
        QCOMPARE(s->vsGrid2->textMatrix(4, Form_UT5::ColSubdivision), QStringLiteral("ゆで"));
        QCOMPARE(s->vsGrid2->textMatrix(5, Form_UT5::ColSource), QStringLiteral("2"));
        // The appended row with 配布元 2 gets this colour in the option list.
        QCOMPARE(s->vsGrid2->cellColor(5, 1), QColor(0, 255, 255));
        QCOMPARE(s->SelCnt1, 0);
        QVERIFY(!s->vsGrid1->cellChecked(2, 1) && !s->vsGrid1->cellChecked(3, 1));
        auto option = db::DBEngine::instance().defaultWorkspace().OpenDatabase(m_option);
        // The grid's id column matches the ids of the rows written to the file.
        const qint32 id = s->vsGrid2->textMatrix(5, Form_UT5::ColId).toInt();
        QCOMPARE(foodex::field(*option, id, QStringLiteral("食品名")).toString(),
                 QStringLiteral("食品2"));
        QCOMPARE(foodex::idOf(*option, QStringLiteral("食品1"), QStringLiteral("ゆで")),
                 s->vsGrid2->textMatrix(4, Form_UT5::ColId).toInt());
    }

    void skippedImportStaysTicked()
    {
        ScriptedMessageService boxes;
        auto s = screen();
        choose(*s, m_option);
        click(*s, *s->vsGrid2, 1, 2); // 外1
        // 外1 imports at once; 食品1 clashes and is skipped in the dialog.
        click(*s, *s->vsGrid2, 2, 2); // 食品1: clashes, skipped
        ModalSeam::ScopedHook hook(
            [](QDialog& d) { static_cast<Form_Input_2&>(d).Command2->click(); });
        s->Command2->click();
        QCOMPARE(hook.count(), 1);
        // A skipped food stays ticked and counted; an imported one is unticked.
        QCOMPARE(s->SelCnt2, 1);
        QVERIFY(s->vsGrid2->cellChecked(2, 1));
        QVERIFY(!s->vsGrid2->cellChecked(1, 1));
        QCOMPARE(s->vsGrid1->rows(), 7);
        QCOMPARE(s->vsGrid1->textMatrix(6, Form_UT5::ColName), QStringLiteral("外1"));
        const qint32 id = s->vsGrid1->textMatrix(6, Form_UT5::ColId).toInt();
        // The imported food is given a new 食品番号 in the system database.
        QCOMPARE(foodex::field(*m_system, id, QStringLiteral("食品番号")).toString(),
                 QStringLiteral("00001-A"));
        QCOMPARE(s->Label4->text(), QStringLiteral("選択された行数 ： 1"));
    }

    void neverActsOnARefusedFile()
    {
        ScriptedMessageService boxes;
        auto s = screen();
        choose(*s, m_option);
        click(*s, *s->vsGrid2, 1, 2);
        click(*s, *s->vsGrid1, 2, 2);
        {
            auto option = db::DBEngine::instance().defaultWorkspace().OpenDatabase(m_option);
            // Spoils the file's 確認 check inside a scope, so the connection closes before the
            // screen acts.
            option->Execute(QStringLiteral("UPDATE 確認 SET 確認 = 'x'"));
        }
        s->Command2->click();
        s->Command1->click();
        // Both import and export are refused with the same box; nothing changes and the ticks
        // remain.
        QCOMPARE(
            boxes.texts(),
            QStringList(2, QStringLiteral(
                               "Error 3343：選択したファイルは、外部料理ファイルでありません。")));
        QCOMPARE(foodex::foods(*m_system), 5L);
        QCOMPARE(s->SelCnt1, 1);
        QCOMPARE(s->SelCnt2, 1);
    }

    void reloadResetsTheCounter()
    {
        auto s = screen();
        choose(*s, m_option);
        click(*s, *s->vsGrid2, 1, 2);
        QCOMPARE(s->SelCnt2, 1);
        // Choosing the file again reloads the list and resets its tick count.
        choose(*s, m_option);
        QCOMPARE(s->SelCnt2, 0);
        QCOMPARE(s->Label4->text(), QStringLiteral("選択された行数 ： 0"));
    }

    void deleteRemovesExactlyTheTickedFoods()
    {
        ScriptedMessageService boxes;
        auto s = screen();
        choose(*s, m_option);
        click(*s, *s->vsGrid2, 1, 2);
        click(*s, *s->vsGrid2, 3, 2);
        // Row 2 (食品1) is left unticked and must survive the delete.
        const qint32 kept = s->vsGrid2->textMatrix(2, Form_UT5::ColId).toInt();
        // The OK answer to the confirmation is queued before the click that asks for it.
        boxes.answerNext(MessageService::Answer::Ok);
        s->Command3->click();
        // The number in the confirmation is the count of ticked rows.
        QCOMPARE(boxes.texts().first(),
                 QStringLiteral("外部DBから選択された【2】件を削除します。よろしいですか？。"));
        QCOMPARE(column(*s->vsGrid2, Form_UT5::ColName), QStringList{"食品1"});
        QCOMPARE(s->SelCnt2, 0);
        auto option = db::DBEngine::instance().defaultWorkspace().OpenDatabase(m_option);
        QCOMPARE(foodex::foods(*option), 1L);
        QCOMPARE(foodex::field(*option, kept, QStringLiteral("食品名")).toString(),
                 QStringLiteral("食品1"));
    }

    void chooserIsToldItIsTheFoodScreen()
    {
        auto s = screen();
        qint16 oyaForm = 0;
        ModalSeam::ScopedHook hook([&](QDialog& d) {
            oyaForm = static_cast<Form_UT1_File&>(d).OyaForm;
            // Rejecting cancels the chooser once its OyaForm has been read.
            d.reject();
        });
        s->Command5->click();
        QCOMPARE(hook.count(), 1);
        // The chooser is given 2 as OyaForm when this screen opens it.
        QCOMPARE(oyaForm, qint16(2));
    }
};

QTEST_MAIN(TestFoodScreen)
#include "tst_foodscreen.moc"
