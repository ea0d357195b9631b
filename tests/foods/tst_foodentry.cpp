/*
 * Qt Test cases for the food-entry dialog Form_UT2_Tuika, opened from the food list Form_UT2
 * against a system database that init opens afresh in a temporary directory before each test. Each
 * test presses a list button, and withForm runs the test's code while the modal dialog is open,
 * then rejects the dialog if it is still shown so that the click returns. ScriptedMessageService
 * records every message box and supplies queued answers. After the dialog closes, the tests check
 * the recorded boxes, widget state and the 成分表 rows, read back through the rows and stored
 * helpers.
 */
#include "EntryCheckCases.h"
#include "FoodScreenFixture.h"
#include "foods/screens/Form_UT2.h"
#include "foods/screens/Form_UT2_Tuika.h"
#include "platform/db/Statement.h"
#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ModalSeam.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace foodscreen;

namespace {

using namespace entrycases;

// "k=text" edits of the boxes; k 1 is the food group.
void apply(Form_UT2_Tuika& form, const QStringList& edits)
{
    // Each edit is split at its first '=': section(0, 0) gives the index and section(1) the rest,
    // so a text containing '=' stays whole, and "7=" yields box 7 with an empty text, which clears
    // it.
    for (const QString& edit : edits) {
        const int k = edit.section(QLatin1Char('='), 0, 0).toInt();
        const QString text = edit.section(QLatin1Char('='), 1);
        // The group is a combo box, so it is chosen by its text; a name not in the list gives
        // findText -1, which clears the selection instead of failing.
        if (k == FoodEntry::Group)
            combo1(form)->setCurrentIndex(combo1(form)->findText(text));
        else
            text1(form, k)->setText(text);
    }
}

// Maps an index to its widget, including the combo box for the group, so a focus check can compare
// against whichever widget Input_Check focused; the cast gives both branches one pointer type.
QWidget* box(Form_UT2_Tuika& form, int k)
{
    return k == FoodEntry::Group ? static_cast<QWidget*>(combo1(form)) : text1(form, k);
}

// Where the Tab key goes from a widget.
QWidget* nextTabStop(QWidget* from)
{
    // Follows the focus chain as Tab would, passing over widgets without TabFocus such as the
    // click-only number box; if nothing qualifies, the loop comes back to from and returns it.
    QWidget* next = from->nextInFocusChain();
    while (next != from && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

} // namespace

class TestFoodEntry : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Kept across tests and handed to openSystemDatabase together with m_dir on every init.
    int m_files = 0;
    // Recreated in init and dropped in cleanup, so recorded boxes and queued answers never carry
    // over from one test to the next.
    std::unique_ptr<ScriptedMessageService> m_messages;

    // Inserts one food through the fixture and returns its 成分表ID; source 1 is the default, and the
    // copy test passes 0.
    static qint32 add(const QString& name, const QString& subdivision, int source = 1)
    {
        return fixture::addFood(*session().SysDB, name, subdivision, source);
    }

    // Presses a list button and hands the entry form to the test while it is open.
    static int withForm(QPushButton* button, const std::function<void(Form_UT2_Tuika&)>& work)
    {
        // The hook sees each modal dialog shown while it is in scope, and only an entry form gets
        // the work; a dialog that is still visible afterwards is rejected, otherwise exec would
        // never return to the click below.
        ModalSeam::ScopedHook hook([&](QDialog& dialog) {
            if (auto* form = qobject_cast<Form_UT2_Tuika*>(&dialog))
                work(*form);
            if (dialog.isVisible())
                dialog.reject();
        });
        button->click();
        // Tests compare this count with 0 or 1 to tell whether a form was opened at all.
        return hook.count();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every init opens the database inside this directory, so nothing can run without it.
        QVERIFY(m_dir.isValid());
        look::applyToApplication();
    }

    void init()
    {
        // A fresh database for each test, so the ids returned by add start the same way every
        // time.
        openSystemDatabase(m_dir, m_files);
        m_messages = std::make_unique<ScriptedMessageService>();
    }

    void cleanup()
    {
        // The message service goes before the database is closed.
        m_messages.reset();
        session().closeSysDB();
    }

    void layoutOfTheBoxes()
    {
        // Built on its own, without a list window, to check only the layout of the form.
        Form_UT2_Tuika form(session(), {});
        QVERIFY(form.Form_Load());
        QCOMPARE(form.windowTitle(), QStringLiteral("ルテナ　食品（成分表）の追加"));
        QCOMPARE(HelpLauncher::helpTopic(&form), Form_UT2_Tuika::HelpTopic);
        // Index 1 is the combo box, so no line edit carries that name.
        QVERIFY(!form.findChild<QLineEdit*>(QStringLiteral("Text1_1")));
        QCOMPARE(combo1(form)->count(), 18);
        QCOMPARE(combo1(form)->itemText(0), QStringLiteral("穀類"));
        QCOMPARE(combo1(form)->itemText(17), QStringLiteral("調理加工食品類"));
        // Pairs of box index and maxLength.
        const QList<QPair<int, int>> lengths{{2, 15},  {3, 15},  {42, 70},
                                             {43, 70}, {44, 50}, {45, 60}};
        for (const auto& [k, length] : lengths)
            QCOMPARE(text1(form, k)->maxLength(), length);
        // Typed through the input method: the box keeps the first 15 characters.
        QInputMethodEvent typed;
        // Eighteen characters are committed at once, as an input method would, and the length
        // limit of 15 trims the last three.
        typed.setCommitString(QStringLiteral("あいうえおかきくけこさしすせそたちつ"));
        QCoreApplication::sendEvent(text1(form, 2), &typed);
        QCOMPARE(text1(form, 2)->text(), QStringLiteral("あいうえおかきくけこさしすせそ"));
        // Box 0 shows the food number: it is read-only and takes focus only on a click, which is
        // why Tab skips it further down.
        QVERIFY(text1(form, 0)->isReadOnly());
        QCOMPARE(text1(form, 0)->focusPolicy(), Qt::ClickFocus);
        // Box 6 takes numbers and box 42 text, so only box 6 restricts input to Latin characters.
        QVERIFY(text1(form, 6)->inputMethodHints() & Qt::ImhLatinOnly);
        QVERIFY(!(text1(form, 42)->inputMethodHints() & Qt::ImhLatinOnly));
        QCOMPARE(text1(form, 42)->palette().color(QPalette::Base), QColor(255, 255, 192));
        QCOMPARE(control<QLabel>(form, QStringLiteral("Text2_1"))->text(),
                 QStringLiteral("食品群"));
        QCOMPARE(control<QLabel>(form, QStringLiteral("Text2_21"))->text(),
                 QStringLiteral("ビタミンＡ"));
        QCOMPARE(control<QLabel>(form, QStringLiteral("Text3_17"))->text(), QStringLiteral("μgRE"));
        QCOMPARE(control<QLabel>(form, QStringLiteral("Text3_0"))->text(), QStringLiteral("%"));
        QCOMPARE(control<QLabel>(form, QStringLiteral("Text3_37"))->text(), QStringLiteral("g"));
        // Tab order follows the index, the save and close buttons last.
        QCOMPARE(nextTabStop(combo1(form)), text1(form, 2));
        QCOMPARE(nextTabStop(text1(form, 9)), text1(form, 10));
        QCOMPARE(nextTabStop(text1(form, 45)), command(form, 2));
        QCOMPARE(nextTabStop(command(form, 2)), command(form, 1));
        QCOMPARE(nextTabStop(command(form, 1)), combo1(form)); // the number box is skipped

        // Every label in the window's size, whole, and clear of the others on
        // its line.
        const QList<QLabel*> labels = form.findChildren<QLabel*>();
        // The total is fixed, so a label that is added or lost fails here before the geometry
        // checks run.
        QCOMPARE(labels.size(), 46 + 38);
        for (const QLabel* label : labels) {
            // Each label uses the form's font, its text fits its width, and no two labels at the
            // same y overlap; the name pair printed on failure identifies the clash.
            QCOMPARE(label->font().pointSizeF(), form.font().pointSizeF());
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->text()));
            for (const QLabel* other : labels)
                QVERIFY2(other == label || other->y() != label->y() ||
                             !other->geometry().intersects(label->geometry()),
                         qPrintable(label->text() + QLatin1Char('/') + other->text()));
        }
    }

    void escapeAsksBeforeTypedValuesGo_data()
    {
        // Each row picks a list button, an optional edit, Escape or the 閉じる button, and the answer
        // to the discard question, then states whether the question is asked and whether the form
        // closes.
        QTest::addColumn<int>("button"); // of the list: 3 追加, 2 変更, 4 コピー
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("escape");  // or 閉じる
        QTest::addColumn<bool>("discard"); // the answer to the question
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        // With nothing typed, Escape closes at once without a question.
        QTest::newRow("追加, nothing typed") << 3 << QString() << true << false << false << true;
        QTest::newRow("追加, typed, kept") << 3 << "2=だいず" << true << false << true << false;
        QTest::newRow("追加, typed, thrown away")
            << 3 << "2=だいず" << true << true << true << true;
        QTest::newRow("変更, unchanged") << 2 << QString() << true << false << false << true;
        QTest::newRow("変更, typed, kept") << 2 << "6=50" << true << false << true << false;
        QTest::newRow("コピー, typed, thrown away")
            << 4 << "3=ゆで" << true << true << true << true;
        // Closing through command 1 discards typed values without asking.
        QTest::newRow("閉じる does not ask") << 2 << "6=50" << false << false << false << true;
    }
    void escapeAsksBeforeTypedValuesGo()
    {
        QFETCH(int, button);
        QFETCH(QString, edit);
        QFETCH(bool, escape);
        QFETCH(bool, discard);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        const qint32 id = add(QStringLiteral("こめ"), QStringLiteral("生"));
        Form_UT2 list(session(), nullptr);
        bool visible = false;
        QString kept;
        // The answer is queued before the form opens; Ok discards the typed values and Cancel
        // keeps the form open, and when no question comes the answer goes unused.
        m_messages->answerNext(discard ? MessageService::Answer::Ok
                                       : MessageService::Answer::Cancel);
        withForm(command(list, button), [&](Form_UT2_Tuika& form) {
            if (!edit.isEmpty())
                apply(form, {edit});
            // Without an edit, box 6 receives focus; otherwise the edited box does, so Escape
            // reaches the box holding the typed value.
            const int k = edit.isEmpty() ? 6 : edit.section(QLatin1Char('='), 0, 0).toInt();
            text1(form, k)->setFocus();
            if (escape)
                QTest::keyClick(text1(form, k), Qt::Key_Escape);
            else
                command(form, 1)->click();
            // Read inside the hook while the form still exists; after the hook returns, the dialog
            // has been rejected.
            visible = form.isVisible();
            kept = text1(form, k)->text();
        });
        QCOMPARE(!visible, closed);
        if (asked) {
            QCOMPARE(m_messages->texts(), QStringList{Form_UT2_Tuika::discardQuestion()});
            QCOMPARE(m_messages->boxes()[0].title, QStringLiteral("確認"));
            QCOMPARE(m_messages->boxes()[0].buttons, MessageService::Buttons::OkCancel);
        } else {
            QVERIFY(m_messages->boxes().empty());
        }
        // A form kept open must still hold the typed text.
        if (!closed)
            QCOMPARE(kept, edit.section(QLatin1Char('='), 1));
        // Nothing is saved either way.
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 成分表")), 1L);
        QCOMPARE(stored(id, QStringLiteral("水分")).toDouble(), 10.5);
    }

    void inputCheck_data()
    {
        // Columns and rows come from EntryCheckCases, shared with other entry tests.
        addColumns();
        addRows();
    }
    void inputCheck()
    {
        QFETCH(int, mode);
        QFETCH(int, row);
        QFETCH(QStringList, edits);
        QFETCH(QString, message);
        QFETCH(int, focus);
        addFoods(*session().SysDB);
        Form_UT2 list(session(), nullptr);
        vsGrid1(list)->setRow(row);
        // Mode 1 opens with 追加 (button 3), mode 2 with 変更 (button 2), and any other mode with コピー
        // (button 4).
        const int button = mode == 1 ? 3 : mode == 2 ? 2 : 4;
        bool passed = false;
        QWidget* focused = nullptr;
        QWidget* wanted = nullptr;
        const int opened = withForm(command(list, button), [&](Form_UT2_Tuika& form) {
            QCOMPARE(int(form.ED_Mode()), mode);
            if (mode == 1)
                apply(form, NewFood);
            apply(form, edits);
            // Focus starts on button 1, so the focus read afterwards shows where Input_Check moved
            // it.
            command(form, 1)->setFocus();
            passed = form.Input_Check();
            focused = form.focusWidget();
            // A negative focus leaves wanted null.
            if (focus >= 0)
                wanted = box(form, focus);
        });
        QCOMPARE(opened, 1);
        // Input_Check passes exactly when the row expects no message.
        QCOMPARE(passed, message.isEmpty());
        if (message.isEmpty()) {
            QVERIFY(m_messages->boxes().empty());
            return;
        }
        QCOMPARE(m_messages->texts(), QStringList{message});
        QCOMPARE(m_messages->boxes()[0].title, QStringLiteral("確認"));
        QCOMPARE(m_messages->boxes()[0].icon, MessageService::Icon::Information);
        QCOMPARE(focused, wanted);
    }

    void newFoodIsSaved()
    {
        add(QStringLiteral("こめ"), QStringLiteral("生"));
        Form_UT2 list(session(), nullptr);
        int result = -1;
        withForm(command(list, 3), [&](Form_UT2_Tuika& form) {
            // Among these edits, the leading space of " だいず" is stored as typed, "7=" leaves たんぱく質
            // null, and 脂質, never typed, is stored as 0.
            apply(form, {"1=豆類", "2= だいず", "3=乾", "4=5", "5=100", "6=12.345", "7=", "42=国産",
                         "43="});
            command(form, 2)->click();
            result = form.result();
            QVERIFY(!form.isVisible());
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(m_messages->boxes().empty());
        // Reopening shows that the row was written to the file, not only held by the session.
        reopenSystemDatabase();
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 成分表")), 2L);
        // The second row of the table, after the one made by add.
        const qint32 id = 2;
        QCOMPARE(stored(id, QStringLiteral("食品番号")).toString(), QStringLiteral("00001-A"));
        QCOMPARE(stored(id, QStringLiteral("食品群")).toString(), QStringLiteral("豆類"));
        QCOMPARE(stored(id, QStringLiteral("食品名")).toString(), QStringLiteral(" だいず"));
        QCOMPARE(stored(id, QStringLiteral("廃棄率")).toDouble(), 5.0);
        // The 100 typed into box 5 is stored as 418 in エネルギーＪ.
        QCOMPARE(stored(id, QStringLiteral("エネルギーＪ")).toDouble(), 418.0);
        QCOMPARE(stored(id, QStringLiteral("水分")).toDouble(), 12.345);
        QVERIFY(stored(id, QStringLiteral("たんぱく質")).isNull());
        QCOMPARE(stored(id, QStringLiteral("脂質")).toDouble(), 0.0);
        QCOMPARE(stored(id, QStringLiteral("備考")).toString(), QStringLiteral("国産"));
        QCOMPARE(stored(id, QStringLiteral("配布元")).toInt(), 1);
        // A new food is its own group: グループ１ holds its own id.
        QCOMPARE(stored(id, QStringLiteral("グループ１")).toInt(), id);
        // The list shows the new food only after 再表示, as the last row, green.
        QCOMPARE(vsGrid1(list)->rows(), 2);
        // Command 6 is 再表示, which reloads the list, and the new id then comes last.
        command(list, 6)->click();
        QCOMPARE(gridIds(*vsGrid1(list)).last(), id);
        QCOMPARE(vsGrid1(list)->cellColor(2, 2), QColor(Qt::green));
    }

    void copyOfARedFoodIsTheUsersOwn()
    {
        // Source 0 gives the food that the test name calls red.
        const qint32 red = add(QStringLiteral("こめ"), QStringLiteral("生"), 0);
        Form_UT2 list(session(), nullptr);
        withForm(command(list, 4), [&](Form_UT2_Tuika& form) {
            apply(form, {"3=炊き"});
            command(form, 2)->click();
        });
        QVERIFY(m_messages->boxes().empty());
        // The copy is inserted as the next id and keeps the name and water of the original, but
        // gets the proposed number 00001-A and source 1, while the original's 細分 stays unchanged.
        const qint32 copy = red + 1;
        QCOMPARE(stored(copy, QStringLiteral("食品名")).toString(), QStringLiteral("こめ"));
        QCOMPARE(stored(copy, QStringLiteral("細分")).toString(), QStringLiteral("炊き"));
        QCOMPARE(stored(copy, QStringLiteral("水分")).toDouble(), 10.5);
        QCOMPARE(stored(copy, QStringLiteral("食品番号")).toString(), QStringLiteral("00001-A"));
        QCOMPARE(stored(copy, QStringLiteral("配布元")).toInt(), 1);
        QCOMPARE(stored(red, QStringLiteral("細分")).toString(), QStringLiteral("生"));
    }

    void changeWritesTheValuesAndKeepsTheIdentity()
    {
        const qint32 id = add(QStringLiteral("こめ"), QStringLiteral("生"));
        add(QStringLiteral("あわ"), QStringLiteral("生"));
        Form_UT2 list(session(), nullptr);
        withForm(command(list, 2), [&](Form_UT2_Tuika& form) {
            QCOMPARE(form.EditID(), id);
            // "5= " blanks the energy, and both エネルギー and エネルギーＪ become null, while the number
            // 01001 and the source are kept.
            apply(form, {"6=50", "5= ", "44=べつめい"});
            command(form, 2)->click();
            QVERIFY(!form.isVisible());
        });
        QVERIFY(m_messages->boxes().empty());
        QCOMPARE(stored(id, QStringLiteral("水分")).toDouble(), 50.0);
        QVERIFY(stored(id, QStringLiteral("エネルギー")).isNull());
        QVERIFY(stored(id, QStringLiteral("エネルギーＪ")).isNull());
        QCOMPARE(stored(id, QStringLiteral("別名")).toString(), QStringLiteral("べつめい"));
        QCOMPARE(stored(id, QStringLiteral("食品番号")).toString(), QStringLiteral("01001"));
        QCOMPARE(stored(id, QStringLiteral("配布元")).toInt(), 1);
        // The list shows what was stored at once, in the row and the selection it had.
        FlexGrid& grid = *vsGrid1(list);
        // The grid is updated in place: column 9 holds water, columns 7 and 8 hold energy, column
        // 47 holds 別名; row 2, the other food, is untouched, and row and selection stay on row 1.
        QCOMPARE(grid.textMatrix(1, 9), QStringLiteral("50"));
        QCOMPARE(grid.textMatrix(1, 7), QString());
        QCOMPARE(grid.textMatrix(1, 8), QString());
        QCOMPARE(grid.textMatrix(1, 47), QStringLiteral("べつめい"));
        QCOMPARE(grid.textMatrix(1, 4), QStringLiteral("こめ"));
        QCOMPARE(grid.cellColor(1, 2), QColor(Qt::green));
        QCOMPARE(grid.textMatrix(2, 9), QStringLiteral("10.5"));
        QCOMPARE(gridIds(grid).size(), 2);
        QCOMPARE(grid.row(), 1);
        QCOMPARE(grid.rowSel(), 1);
    }

    void secondChangeStartsFromTheStoredValues()
    {
        const qint32 id = add(QStringLiteral("こめ"), QStringLiteral("生"));
        Form_UT2 list(session(), nullptr);
        withForm(command(list, 2), [&](Form_UT2_Tuika& form) {
            apply(form, {"6=50"});
            command(form, 2)->click();
        });
        QString shown;
        withForm(command(list, 2), [&](Form_UT2_Tuika& form) {
            // The second form must show 50 from the database, not the 10.5 the list loaded at
            // first.
            shown = text1(form, 6)->text();
            apply(form, {"7=3"});
            command(form, 2)->click();
        });
        QCOMPARE(shown, QStringLiteral("50"));
        QCOMPARE(stored(id, QStringLiteral("水分")).toDouble(), 50.0);
        QCOMPARE(stored(id, QStringLiteral("たんぱく質")).toDouble(), 3.0);
    }

    void changeOfAVanishedFoodOpensNoForm()
    {
        const qint32 id = add(QStringLiteral("こめ"), QStringLiteral("生"));
        Form_UT2 list(session(), nullptr);
        // The row is deleted after the list has loaded, so the list still shows it.
        session().SysDB->Execute(QStringLiteral("DELETE FROM 成分表 WHERE 成分表ID = ?"), {id});
        // 変更 finds the food gone, shows vanishedText and opens no form, so the hook is never
        // reached.
        QCOMPARE(withForm(command(list, 2), [](Form_UT2_Tuika&) {}), 0);
        QCOMPARE(m_messages->texts(),
                 QStringList{Form_UT2::vanishedText(QStringLiteral("こめ"), QStringLiteral("生"))});
        QCOMPARE(m_messages->boxes()[0].title, QStringLiteral("確認"));
        QCOMPARE(vsGrid1(list)->rows(), 2);
    }

    void foodVanishingWhileTheFormIsOpenIsAnErrorAndTheFormStays()
    {
        const qint32 id = add(QStringLiteral("こめ"), QStringLiteral("生"));
        Form_UT2 list(session(), nullptr);
        bool stayed = false;
        withForm(command(list, 2), [&](Form_UT2_Tuika& form) {
            // Deleted while the form is open, so the failure comes only at save.
            session().SysDB->Execute(QStringLiteral("DELETE FROM 成分表 WHERE 成分表ID = ?"), {id});
            apply(form, {"6=50"});
            command(form, 2)->click();
            stayed = form.isVisible();
        });
        QVERIFY(stayed);
        // The save reports error 3167 in a box titled エラー, the form stays open, and no row is
        // recreated.
        QCOMPARE(m_messages->texts(),
                 QStringList{QStringLiteral("Error 3167：レコードは削除されています。")});
        QCOMPARE(m_messages->boxes()[0].title, QStringLiteral("エラー"));
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 成分表")), 0L);
    }

    void failedInsertWritesNothingAndTheFormStays()
    {
        add(QStringLiteral("こめ"), QStringLiteral("生"));
        // A unique index on 食品番号 turns a duplicate number into a failing insert.
        session().SysDB->Execute(
            QStringLiteral("CREATE UNIQUE INDEX 食品番号だけ ON 成分表 (食品番号)"));
        Form_UT2 list(session(), nullptr);
        bool stayed = false;
        withForm(command(list, 3), [&](Form_UT2_Tuika& form) {
            // Another food takes the proposed number before the save.
            session().SysDB->Execute(QStringLiteral("UPDATE 成分表 SET 食品番号 = '00001-A'"));
            apply(form, {"1=穀類", "2=あわ", "3=精白粒"});
            command(form, 2)->click();
            stayed = form.isVisible();
        });
        QVERIFY(stayed);
        QCOMPARE(m_messages->boxes().size(), size_t(1));
        QVERIFY2(m_messages->texts()[0].startsWith(QStringLiteral("Error 3022：")),
                 qPrintable(m_messages->texts()[0]));
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 成分表")), 1L);
    }

    void noFreeFoodNumberRefusesTheSave()
    {
        {
            // Every number from FirstFoodNumber to LastFoodNumber is taken in one transaction, so
            // the form has none to propose.
            db::Transaction unit(*session().SysDB);
            db::Statement insert = session().SysDB->prepare(
                QStringLiteral("INSERT INTO 成分表 (食品番号, 食品群, 食品名, 細分, 廃棄率, "
                               "検索, 配布元) VALUES (?, '穀類', ?, '生', 0, '', 1)"));
            for (int n = schema::FirstFoodNumber; n <= schema::LastFoodNumber; ++n)
                insert.run({schema::foodNumber(n), QString::number(n)});
            unit.commit();
        }
        Form_UT2 list(session(), nullptr);
        // Drops anything recorded during the setup, so the two boxes below are counted from this
        // point on.
        m_messages->clear();
        QString number = QStringLiteral("<none>");
        bool stayed = false;
        withForm(command(list, 3), [&](Form_UT2_Tuika& form) {
            // Read at open: with every number taken, box 0 stays empty.
            number = text1(form, 0)->text();
            apply(form, {"1=穀類", "2=あわ", "3=精白粒"});
            command(form, 2)->click();
            stayed = form.isVisible();
        });
        QCOMPARE(number, QString());
        QVERIFY(stayed);
        // The limit error with the exclamation icon comes first, then the 確認 box saying the food
        // number is missing, and no row is added.
        QCOMPARE(m_messages->boxes().size(), size_t(2));
        QCOMPARE(m_messages->boxes()[0].title, QStringLiteral("エラー"));
        QCOMPARE(m_messages->boxes()[0].icon, MessageService::Icon::Exclamation);
        QCOMPARE(m_messages->texts()[0], QStringLiteral("追加件数が上限に達しました。"));
        QCOMPARE(m_messages->boxes()[1].title, QStringLiteral("確認"));
        QVERIFY(m_messages->texts()[1].startsWith(QStringLiteral("食品番号がありません。")));
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 成分表")), long(schema::LastFoodNumber));
    }
};

// Creates the application and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFoodEntry)
#include "tst_foodentry.moc"
