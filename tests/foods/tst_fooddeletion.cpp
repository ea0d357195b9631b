/*
 * Tests the food list's delete button and the per-food confirmation dialog it opens. Each test
 * opens a new system database, builds Form_UT2 on the session, selects grid rows and presses the
 * button. The scripted message service records and answers the OK/Cancel question and the other
 * message boxes. A ModalSeam hook catches each Form_UT2_Kakunin dialog, records what it shows in a
 * Shown and answers it, so the tests can follow which foods are asked about, in what order, and
 * what is left in the grid and the database afterwards.
 */
#include "FoodScreenFixture.h"
#include "foods/FoodUsage.h"
#include "foods/screens/Form_UT2.h"
#include "foods/screens/Form_UT2_Kakunin.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ModalSeam.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

using namespace foodscreen;

namespace {

// The expected OK/Cancel question for n selected rows.
QString confirmation(int n)
{
    return QStringLiteral("選択されている【%1 行】を削除します。よろしいですか？。").arg(n);
}

// The item texts of a list widget, top to bottom.
QStringList items(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// What one confirmation dialog showed.
struct Shown {
    // The food's name and sub-division as Text3 shows them, one per line.
    QString food;
    QStringList dishes;
    // The dish count text from Text1; the diet lines come from List2 and their count from Text2.
    QString dishCount;
    QStringList diet;
    QString dietCount;
};

// Delete clicks Command1, Skip clicks Command2, and CloseBox closes the window without a button.
enum class Answer { Delete, Skip, CloseBox };

} // namespace

class TestFoodDeletion : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the database files, so each test gets a new file in the one folder shared by the
    // class.
    int m_files = 0;
    // Made fresh in init and dropped in cleanup, so texts() and boxes() hold only the current
    // test's messages.
    std::unique_ptr<ScriptedMessageService> m_messages;

    // Adds a food with sub-division "生"; source sets how the list colours the row, and source 3 is
    // the yellow one.
    static qint32 add(const QString& name, int source = 1)
    {
        return fixture::addFood(*session().SysDB, name, QStringLiteral("生"), source);
    }

    // Presses 削除; each confirmation dialog is answered in turn.
    static QList<Shown> deleteSelected(Form_UT2& list, QList<Answer> answers = {})
    {
        QList<Shown> shown;
        // The hook sees every modal dialog; those that are not Form_UT2_Kakunin are left
        // unanswered by it.
        ModalSeam::ScopedHook hook([&](QDialog& dialog) {
            auto* ask = qobject_cast<Form_UT2_Kakunin*>(&dialog);
            if (!ask)
                return;
            shown << Shown{control<QPlainTextEdit>(*ask, QStringLiteral("Text3"))->toPlainText(),
                           items(control<QListWidget>(*ask, QStringLiteral("List1"))),
                           control<QLineEdit>(*ask, QStringLiteral("Text1"))->text(),
                           items(control<QListWidget>(*ask, QStringLiteral("List2"))),
                           control<QLineEdit>(*ask, QStringLiteral("Text2"))->text()};
            // Answers are used in the order the dialogs open; once they run out, each further
            // dialog is answered with Delete.
            switch (answers.isEmpty() ? Answer::Delete : answers.takeFirst()) {
            case Answer::Delete:
                command(*ask, 1)->click();
                break;
            case Answer::Skip:
                command(*ask, 2)->click();
                break;
            case Answer::CloseBox:
                ask->close();
                break;
            }
        });
        // Command1 of the list, found inside Frame1 by command().
        command(list, 1)->click();
        return shown;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        look::applyToApplication();
    }

    void init()
    {
        openSystemDatabase(m_dir, m_files);
        m_messages = std::make_unique<ScriptedMessageService>();
    }

    void cleanup()
    {
        m_messages.reset();
        session().closeSysDB();
    }

    void redRowInTheSelectionRefusesEverything()
    {
        QList<qint32> ids;
        // The sources of the selected rows 2 to 4 include one that cannot be deleted, so the whole
        // selection is refused.
        for (int source : {1, 2, 0, 3, 1})
            ids << add(QStringLiteral("食品%1").arg(ids.size()), source);
        Form_UT2 list(session(), nullptr);
        selectRows(*vsGrid1(list), 4, 2);
        QVERIFY(deleteSelected(list).isEmpty());
        QCOMPARE(m_messages->texts(),
                 QStringList{QStringLiteral("元からある成分表データ(赤色)は、削除できません。\n"
                                            "選択しなおしてください。")});
        QCOMPARE(gridIds(*vsGrid1(list)), ids);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 成分表")), 5L);
    }

    void cancelDeletesNothing()
    {
        const qint32 id = add(QStringLiteral("こめ"));
        Form_UT2 list(session(), nullptr);
        // Cancel on the first question stops before any dialog is opened or any row is deleted.
        m_messages->answerNext(MessageService::Answer::Cancel);
        deleteSelected(list);
        QCOMPARE(m_messages->texts(), QStringList{confirmation(1)});
        QCOMPARE(foodRows(id), 1L);
        // Two grid rows: the header and the one food.
        QCOMPARE(vsGrid1(list)->rows(), 2);
    }

    void unusedFoodGoesWithoutADialog()
    {
        const qint32 a = add(QStringLiteral("あ"), 1);
        const qint32 yellow = add(QStringLiteral("い"), 3);
        const qint32 c = add(QStringLiteral("う"), 2);
        Form_UT2 list(session(), nullptr);
        // Row 2 is the yellow food, which is used nowhere, so only the OK/Cancel question is
        // shown.
        vsGrid1(list)->setRow(2);
        QVERIFY(deleteSelected(list).isEmpty());
        QCOMPARE(m_messages->texts(), QStringList{confirmation(1)});
        QCOMPARE(m_messages->boxes()[0].buttons, MessageService::Buttons::OkCancel);
        QCOMPARE(foodRows(yellow), 0L);
        QCOMPARE(gridIds(*vsGrid1(list)), (QList<qint32>{a, c}));
        // Row 2 now shows c with c's own cyan colour, so the colours move up with their rows.
        QCOMPARE(vsGrid1(list)->cellColor(2, 2), QColor(Qt::cyan));
    }

    void foodInTwelveDishesShowsTenAndTheCount()
    {
        const qint32 food = add(QStringLiteral("こめ"));
        const qint32 other = add(QStringLiteral("あわ"));
        // Twelve dishes, each using both foods, with names padded to two digits.
        for (int i = 1; i <= 12; ++i)
            fixture::addDish(*session().SysDB,
                             QStringLiteral("料理%1").arg(i, 2, 10, QLatin1Char('0')),
                             {food, other});
        Form_UT2 list(session(), nullptr);
        vsGrid1(list)->setRow(1);
        const QList<Shown> shown = deleteSelected(list);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].food, QStringLiteral("こめ\n生"));
        // Eleven entries: the first ten dishes plus a closing line, while the count still says 12.
        QCOMPARE(shown[0].dishes.size(), 11);
        QCOMPARE(shown[0].dishes.first(), QStringLiteral("料理01"));
        QCOMPARE(shown[0].dishes.last(), QStringLiteral("　など"));
        QCOMPARE(shown[0].dishCount, QStringLiteral("12 件"));
        QCOMPARE(shown[0].diet, QStringList());
        QCOMPARE(shown[0].dietCount, QStringLiteral("0 件"));
        // Its ingredient rows go with it; the dishes and the other food's rows stay.
        QCOMPARE(foodRows(food), 0L);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 材料 WHERE 成分表ID = ?"), {food}), 0L);
        // The other food's twelve ingredient rows stay.
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 材料 WHERE 成分表ID = ?"), {other}), 12L);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 料理名")), 12L);
        QCOMPARE(gridIds(*vsGrid1(list)), QList<qint32>{other});
    }

    void foodOnlyInDietRecordsTakesItsRows()
    {
        const qint32 food = add(QStringLiteral("こめ"));
        const qint32 other = add(QStringLiteral("あわ"));
        const qint32 person = fixture::addPerson(*session().SysDB, QStringLiteral("山田"));
        for (int day = 1; day <= 3; ++day)
            fixture::addDietRecord(*session().SysDB, person, QDate(2002, 4, day), {food, other});
        Form_UT2 list(session(), nullptr);
        vsGrid1(list)->setRow(1);
        // This hook only checks the dialog's texts and then skips it; layout.count() shows that it
        // ran once.
        ModalSeam::ScopedHook layout([](QDialog& dialog) {
            auto* ask = qobject_cast<Form_UT2_Kakunin*>(&dialog);
            QVERIFY(ask);
            QCOMPARE(ask->windowTitle(), QStringLiteral("食品（成分表）の削除確認"));
            QCOMPARE(command(*ask, 1)->text(), QStringLiteral("削　除"));
            QCOMPARE(command(*ask, 2)->text(), QStringLiteral("スキップ"));
            QCOMPARE(control<QLabel>(*ask, QStringLiteral("Label4"))->text(),
                     QStringLiteral("　削除すると、上記の【料理マスタ】の材料、【摂取した料理】の材"
                                    "料からも削除されます。"));
            QCOMPARE(control<QLabel>(*ask, QStringLiteral("Label1"))->text(),
                     QStringLiteral("この食品を削除しますか？"));
            QVERIFY(control<QPlainTextEdit>(*ask, QStringLiteral("Text3"))->isReadOnly());
            command(*ask, 2)->click();
        });
        command(list, 1)->click();
        QCOMPARE(layout.count(), 1);
        QCOMPARE(foodRows(food), 1L); // skipped

        // Clears the messages from the first press, so the second press starts from none.
        m_messages->clear();
        const QList<Shown> shown = deleteSelected(list);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].dishes, QStringList());
        QCOMPARE(shown[0].dishCount, QStringLiteral("0 件"));
        // One line per diet record: the date, then the person's name in brackets.
        QCOMPARE(shown[0].diet, (QStringList{QStringLiteral("2002年04月01日(山田)"),
                                             QStringLiteral("2002年04月02日(山田)"),
                                             QStringLiteral("2002年04月03日(山田)")}));
        QCOMPARE(shown[0].dietCount, QStringLiteral("3 件"));
        QCOMPARE(foodRows(food), 0L);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 摂取食品 WHERE 成分表ID = ?"), {food}), 0L);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 摂取食品 WHERE 成分表ID = ?"), {other}), 3L);
        // Only the food's rows go; the three records they belonged to stay.
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 健康状態管理")), 3L);
    }

    void skippedFoodsStayAndTheRestGoBottomUp()
    {
        QList<qint32> ids;
        // Each food is in one dish, so each one opens a dialog.
        for (const char* name : {"あ", "い", "う", "え"})
            ids << add(QString::fromUtf8(name));
        for (qint32 id : ids)
            fixture::addDish(*session().SysDB, QStringLiteral("料理"), {id});
        Form_UT2 list(session(), nullptr);
        selectRows(*vsGrid1(list), 1, 4);
        const QList<Shown> shown =
            deleteSelected(list, {Answer::Delete, Answer::Skip, Answer::CloseBox, Answer::Delete});
        QCOMPARE(m_messages->texts(), QStringList{confirmation(4)});
        QStringList order;
        for (const Shown& s : shown)
            order << s.food.section(QLatin1Char('\n'), 0, 0);
        QCOMPARE(order, (QStringList{"え", "う", "い", "あ"}));
        QCOMPARE(gridIds(*vsGrid1(list)), (QList<qint32>{ids[1], ids[2]}));
        // Reopens the file, so the counts read what was really written.
        reopenSystemDatabase();
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 成分表")), 2L);
        // Two ingredient rows are left, those of the two kept foods.
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 材料")), 2L);
    }

    void vanishedFoodDeletesNothingElseAndIsReported()
    {
        const qint32 a = add(QStringLiteral("あ"));
        const qint32 b = add(QStringLiteral("い"));
        const qint32 kept = add(QStringLiteral("う"));
        const qint32 person = fixture::addPerson(*session().SysDB, QStringLiteral("山田"));
        fixture::addDietRecord(*session().SysDB, person, QDate(2002, 4, 1), {b, kept});
        Form_UT2 list(session(), nullptr);
        // b's food row is removed after the list has loaded, so the grid still shows it.
        session().SysDB->Execute(QStringLiteral("DELETE FROM 成分表 WHERE 成分表ID = ?"), {b});
        selectRows(*vsGrid1(list), 1, 2);
        // a is used nowhere and goes without a dialog. b's dialog is answered Delete, then its
        // missing row is reported, and none of its other rows are deleted.
        QCOMPARE(deleteSelected(list).size(), 1); // b's leftover diet row still asks
        QCOMPARE(m_messages->texts(),
                 (QStringList{confirmation(2),
                              Form_UT2::vanishedText(QStringLiteral("い"), QStringLiteral("生"))}));
        // The vanished-food message comes second, after the question, under its own title.
        QCOMPARE(m_messages->boxes()[1].title, QStringLiteral("確認"));
        QCOMPARE(foodRows(a), 0L);
        QCOMPARE(foodRows(kept), 1L);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 摂取食品")), 2L);
        QCOMPARE(gridIds(*vsGrid1(list)), (QList<qint32>{b, kept}));
    }

    void answerIsTheDialogsResult_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("削　除") << int(Answer::Delete) << int(QDialog::Accepted);
        QTest::newRow("スキップ") << int(Answer::Skip) << int(QDialog::Rejected);
        QTest::newRow("close box") << int(Answer::CloseBox) << int(QDialog::Rejected);
    }
    void answerIsTheDialogsResult()
    {
        QFETCH(int, answer);
        QFETCH(int, result);
        // A hand-made usage, so the dialog can be tested on its own with one dish and no diet
        // records.
        FoodUsage usage;
        usage.dishes = QStringList{QStringLiteral("カレー")};
        usage.dishCount = 1;
        Form_UT2_Kakunin ask(QStringLiteral("こめ"), QStringLiteral("生"), usage);
        QCOMPARE(control<QPlainTextEdit>(ask, QStringLiteral("Text3"))->toPlainText(),
                 QStringLiteral("こめ\n生"));
        QCOMPARE(items(control<QListWidget>(ask, QStringLiteral("List1"))),
                 QStringList{QStringLiteral("カレー")});
        QCOMPARE(control<QLineEdit>(ask, QStringLiteral("Text1"))->text(), QStringLiteral("1 件"));
        QCOMPARE(control<QLineEdit>(ask, QStringLiteral("Text2"))->text(), QStringLiteral("0 件"));
        int shown = -1;
        ModalSeam::ScopedHook hook([&](QDialog& dialog) {
            switch (Answer(answer)) {
            case Answer::Delete:
                command(dialog, 1)->click();
                break;
            case Answer::Skip:
                command(dialog, 2)->click();
                break;
            case Answer::CloseBox:
                dialog.close();
                break;
            }
        });
        // showModal returns the dialog's result, and the hook above is what closes the dialog.
        shown = showModal(ask);
        QCOMPARE(shown, result);
    }

    void usageLinesShowWhole()
    {
        const qint32 food = add(QStringLiteral("こめ"));
        // Three people with four records each: 12 records, shown as 10 lines plus the closing
        // line.
        const QStringList names{QStringLiteral("山田"), QStringLiteral("長谷川　由美子"),
                                QStringLiteral("佐藤　花子")};
        for (const QString& name : names) {
            const qint32 person = fixture::addPerson(*session().SysDB, name);
            for (int day = 1; day <= 4; ++day)
                fixture::addDietRecord(*session().SysDB, person, QDate(2002, 12, day + 20), {food});
        }
        Form_UT2 list(session(), nullptr);
        ModalSeam::ScopedHook hook([](QDialog& dialog) {
            auto* lines = control<QListWidget>(dialog, QStringLiteral("List2"));
            QCOMPARE(lines->count(), 11);
            QVERIFY(!lines->horizontalScrollBar()->isVisible());
            QCOMPARE(lines->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            // The width of a vertical scroll bar is subtracted while that bar is hidden, so each
            // line still fits if the bar appears; 4 pixels more are kept as a margin.
            const int room =
                lines->viewport()->width() - (lines->verticalScrollBar()->isVisible()
                                                  ? 0
                                                  : lines->verticalScrollBar()->sizeHint().width());
            for (int i = 0; i < lines->count(); ++i) {
                const QString text = lines->item(i)->text();
                QVERIFY2(lines->fontMetrics().horizontalAdvance(text) <= room - 4,
                         qPrintable(text));
                // Each line also carries its full text as a tooltip.
                QCOMPARE(lines->item(i)->toolTip(), text);
            }
            // Still readable: not below 7 points.
            QVERIFY(lines->font().pointSizeF() >= 7);
            command(dialog, 2)->click();
        });
        command(list, 1)->click();
        QCOMPARE(hook.count(), 1);
    }

    void selectionAfterDeletionIsTheCurrentRowOnly_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("current");
        // Each row fits current = min(from, foods left): min(2, 3) = 2, min(4, 3) = 3 and min(5,
        // 4) = 4.
        QTest::newRow("begun at the top") << 2 << 4 << 2;
        QTest::newRow("begun at the bottom") << 4 << 2 << 3;
        QTest::newRow("last rows") << 5 << 6 << 4;
    }
    void selectionAfterDeletionIsTheCurrentRowOnly()
    {
        QList<qint32> ids;
        for (int i = 1; i <= 6; ++i)
            ids << add(QStringLiteral("食品%1").arg(i));
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, current);
        Form_UT2 list(session(), nullptr);
        selectRows(*vsGrid1(list), from, to);
        deleteSelected(list);
        FlexGrid& grid = *vsGrid1(list);
        // The header plus the six foods, minus the |to - from| + 1 rows that were selected and
        // deleted.
        QCOMPARE(grid.rows(), 6 + 1 - (std::abs(to - from) + 1));
        QCOMPARE(grid.row(), current);
        QCOMPARE(grid.rowSel(), current);
    }

    void databaseErrorStopsAndWritesNothingHalf()
    {
        const qint32 used = add(QStringLiteral("あ"));
        const qint32 unused = add(QStringLiteral("い"));
        const qint32 person = fixture::addPerson(*session().SysDB, QStringLiteral("山田"));
        // Only the used food appears in a diet record and a dish, so only it opens a dialog.
        fixture::addDietRecord(*session().SysDB, person, QDate(2002, 4, 1), {used});
        fixture::addDish(*session().SysDB, QStringLiteral("料理"), {used});
        // A row elsewhere that still needs the food's ingredient row: deleting
        // the ingredients fails after the diet rows were already deleted.
        session().SysDB->Execute(
            QStringLiteral("CREATE TABLE 献立メモ (メモID INTEGER PRIMARY KEY, "
                           "材料ID INTEGER REFERENCES 材料 (材料ID))"));
        // Gives every ingredient row a memo that refers to it.
        session().SysDB->Execute(
            QStringLiteral("INSERT INTO 献立メモ (材料ID) SELECT 材料ID FROM 材料"));
        Form_UT2 list(session(), nullptr);
        // Going bottom up, the unused food in row 2 is deleted first, then the used food fails.
        selectRows(*vsGrid1(list), 1, 2);
        deleteSelected(list);
        // Two boxes: the question, then the database error.
        QCOMPARE(m_messages->boxes().size(), size_t(2));
        QCOMPARE(m_messages->boxes()[1].title, QStringLiteral("エラー"));
        QVERIFY2(m_messages->texts()[1].startsWith(QStringLiteral("Error ")),
                 qPrintable(m_messages->texts()[1]));
        // The food that failed stays in the grid; the unused one is gone.
        QCOMPARE(gridIds(*vsGrid1(list)), QList<qint32>{used});
        reopenSystemDatabase();
        QCOMPARE(foodRows(unused), 0L);
        QCOMPARE(foodRows(used), 1L);
        // After reopening, the failed food's diet and ingredient rows are all back, while the
        // unused food deleted before it stays gone.
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 摂取食品")), 1L);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 材料")), 1L);
    }
};

QTEST_MAIN(TestFoodDeletion)
#include "tst_fooddeletion.moc"
