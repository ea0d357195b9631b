#include "FoodScreenFixture.h"
#include "foods/screens/Form_UT2.h"
#include "foods/screens/Form_UT2_Tuika.h"
#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ModalSeam.h"
#include "platform/db/Statement.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace foodscreen;

namespace {

const QString RangeMessage = QStringLiteral("0以上、100以下の数値を入れてください。");
const QString NotANumber = QStringLiteral("数値以外の文字が含まれています。");
const QString RefuseMessage = QStringLiteral("廃棄率は、必須です。(0以上、100未満)");
const QString Duplicate =
    QStringLiteral("同じ名称の食品が存在します。食品名、細分のいずれかを変更してください。");

// "k=text" edits of the boxes; k 1 is the food group.
void apply(Form_UT2_Tuika& form, const QStringList& edits)
{
    for (const QString& edit : edits) {
        const int k = edit.section(QLatin1Char('='), 0, 0).toInt();
        const QString text = edit.section(QLatin1Char('='), 1);
        if (k == FoodEntry::Group)
            form.Combo1->setCurrentIndex(form.Combo1->findText(text));
        else
            form.Text1[size_t(k)]->setText(text);
    }
}

QWidget* box(Form_UT2_Tuika& form, int k)
{
    return k == FoodEntry::Group ? static_cast<QWidget*>(form.Combo1) : form.Text1[size_t(k)];
}

// Where the Tab key goes from a widget.
QWidget* nextTabStop(QWidget* from)
{
    QWidget* next = from->nextInFocusChain();
    while (next != from && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

} // namespace

class TestFoodEntry : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;
    std::unique_ptr<ScriptedMessageService> m_messages;

    static qint32 add(const QString& name, const QString& subdivision, int source = 1)
    {
        return fixture::addFood(*session().SysDB, name, subdivision, source);
    }

    // Presses a list button and hands the entry form to the test while it is open.
    static int withForm(QPushButton* button, const std::function<void(Form_UT2_Tuika&)>& work)
    {
        ModalSeam::ScopedHook hook([&](QDialog& dialog) {
            if (auto* form = qobject_cast<Form_UT2_Tuika*>(&dialog))
                work(*form);
            if (dialog.isVisible())
                dialog.reject();
        });
        button->click();
        return hook.count();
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

    void layoutOfTheBoxes()
    {
        Form_UT2 list(session(), nullptr);
        Form_UT2_Tuika form(list);
        QCOMPARE(form.windowTitle(), QStringLiteral("ルテナ　食品（成分表）の追加"));
        QCOMPARE(HelpLauncher::helpTopic(&form), Form_UT2_Tuika::HelpTopic);
        QVERIFY(!form.Text1[1]);
        QCOMPARE(form.Combo1->count(), 18);
        QCOMPARE(form.Combo1->itemText(0), QStringLiteral("穀類"));
        QCOMPARE(form.Combo1->itemText(17), QStringLiteral("調理加工食品類"));
        const QList<QPair<int, int>> lengths{{2, 15},  {3, 15},  {42, 70},
                                             {43, 70}, {44, 50}, {45, 60}};
        for (const auto& [k, length] : lengths)
            QCOMPARE(form.Text1[size_t(k)]->maxLength(), length);
        // Typed through the input method: the box keeps the first 15 characters.
        QInputMethodEvent typed;
        typed.setCommitString(QStringLiteral("あいうえおかきくけこさしすせそたちつ"));
        QCoreApplication::sendEvent(form.Text1[2], &typed);
        QCOMPARE(form.Text1[2]->text(), QStringLiteral("あいうえおかきくけこさしすせそ"));
        QVERIFY(form.Text1[0]->isReadOnly());
        QCOMPARE(form.Text1[0]->focusPolicy(), Qt::ClickFocus);
        QVERIFY(form.Text1[6]->inputMethodHints() & Qt::ImhLatinOnly);
        QVERIFY(!(form.Text1[42]->inputMethodHints() & Qt::ImhLatinOnly));
        QCOMPARE(form.Text1[42]->palette().color(QPalette::Base), QColor(255, 255, 192));
        QCOMPARE(form.Text2[1]->text(), QStringLiteral("食品群"));
        QCOMPARE(form.Text2[21]->text(), QStringLiteral("ビタミンＡ"));
        QCOMPARE(form.Text3[21 - 4]->text(), QStringLiteral("μgRE"));
        QCOMPARE(form.Text3[0]->text(), QStringLiteral("%"));
        QCOMPARE(form.Text3[37]->text(), QStringLiteral("g"));
        // Tab order follows the index, the save and close buttons last.
        QCOMPARE(nextTabStop(form.Combo1), form.Text1[2]);
        QCOMPARE(nextTabStop(form.Text1[9]), form.Text1[10]);
        QCOMPARE(nextTabStop(form.Text1[45]), form.Command2);
        QCOMPARE(nextTabStop(form.Command2), form.Command1);
        QCOMPARE(nextTabStop(form.Command1), form.Combo1); // the number box is skipped
    }

    void inputCheck_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("row"); // the list row modes 2 and 3 open on
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("message"); // empty: the food may be saved
        QTest::addColumn<int>("focus");
        const QStringList none;
        QTest::newRow("all good") << 1 << 1 << none << QString() << -1;
        QTest::newRow("no group") << 1 << 1 << QStringList{"1="}
                                  << QStringLiteral("食品群を指定してください。") << 1;
        QTest::newRow("blank name")
            << 1 << 1 << QStringList{"2=  "} << QStringLiteral("食品名を入力してください。") << 2;
        QTest::newRow("blank sub-division")
            << 1 << 1 << QStringList{"3="} << QStringLiteral("細分を入力してください。") << 3;
        QTest::newRow("name before numbers") << 1 << 1 << QStringList{"2=", "6=abc"}
                                             << QStringLiteral("食品名を入力してください。") << 2;
        QTest::newRow("letters") << 1 << 1 << QStringList{"6=12a"} << NotANumber << 6;
        QTest::newRow("earlier box first")
            << 1 << 1 << QStringList{"7=x", "6=200"} << RangeMessage << 6;
        QTest::newRow("水分 100") << 1 << 1 << QStringList{"6=100"} << QString() << -1;
        QTest::newRow("水分 100.01") << 1 << 1 << QStringList{"6=100.01"} << RangeMessage << 6;
        QTest::newRow("ナトリウム 500") << 1 << 1 << QStringList{"11=500"} << QString() << -1;
        QTest::newRow("ナトリウム -1") << 1 << 1 << QStringList{"11=-1"} << RangeMessage << 11;
        QTest::newRow("エネルギー 1000") << 1 << 1 << QStringList{"5=1000"} << QString() << -1;
        QTest::newRow("エネルギー -0.5") << 1 << 1 << QStringList{"5=-0.5"} << RangeMessage << 5;
        QTest::newRow("飽和脂肪酸 101") << 1 << 1 << QStringList{"34=101"} << RangeMessage << 34;
        QTest::newRow("コレステロール 101") << 1 << 1 << QStringList{"37=101"} << QString() << -1;
        QTest::newRow("食塩相当量 100.5")
            << 1 << 1 << QStringList{"41=100.5"} << RangeMessage << 41;
        QTest::newRow("blanks only") << 1 << 1 << QStringList{"20=   ", "5="} << QString() << -1;
        QTest::newRow("廃棄率 blank") << 1 << 1 << QStringList{"4= "} << RefuseMessage << 4;
        QTest::newRow("廃棄率 100") << 1 << 1 << QStringList{"4=100"} << RefuseMessage << 4;
        QTest::newRow("廃棄率 100.5") << 1 << 1 << QStringList{"4=100.5"} << RangeMessage << 4;
        QTest::newRow("廃棄率 99.9") << 1 << 1 << QStringList{"4=99.9"} << QString() << -1;
        QTest::newRow("duplicate") << 1 << 1 << QStringList{"2=こめ", "3=生"} << Duplicate << 3;
        QTest::newRow("duplicate, leading blank")
            << 1 << 1 << QStringList{"2= こめ", "3=生 "} << Duplicate << 3;
        QTest::newRow("duplicate with apostrophe")
            << 1 << 1 << QStringList{"2=O'Brien's", "3=ベーコン"} << Duplicate << 3;
        QTest::newRow("apostrophe, new")
            << 1 << 1 << QStringList{"2=O'Brien's", "3=生"} << QString() << -1;
        QTest::newRow("copy with its name") << 3 << 1 << none << Duplicate << 3;
        QTest::newRow("copy renamed") << 3 << 1 << QStringList{"3=ゆで"} << QString() << -1;
        QTest::newRow("change of itself") << 2 << 1 << none << QString() << -1;
        QTest::newRow("change of a twin") << 2 << 3 << none << Duplicate << 3;
        QTest::newRow("change out of bounds")
            << 2 << 1 << QStringList{"8=101"} << RangeMessage << 8;
    }
    void inputCheck()
    {
        QFETCH(int, mode);
        QFETCH(int, row);
        QFETCH(QStringList, edits);
        QFETCH(QString, message);
        QFETCH(int, focus);
        add(QStringLiteral("こめ"), QStringLiteral("生"));
        add(QStringLiteral("O'Brien's"), QStringLiteral("ベーコン"));
        add(QStringLiteral("双子"), QStringLiteral("生"));
        add(QStringLiteral("双子"), QStringLiteral("生"));
        Form_UT2 list(session(), nullptr);
        list.vsGrid1->setRow(row);
        Form_UT2_Tuika form(list);
        form.ED_Mode = qint16(mode);
        QVERIFY(form.Form_Load());
        if (mode == 1)
            apply(form, {"1=穀類", "2=新しい食品", "3=生"});
        apply(form, edits);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Command1->setFocus();

        QCOMPARE(form.Input_Check(mode), message.isEmpty());
        if (message.isEmpty()) {
            QVERIFY(m_messages->boxes().empty());
            return;
        }
        QCOMPARE(m_messages->texts(), QStringList{message});
        QCOMPARE(m_messages->boxes()[0].title, QStringLiteral("確認"));
        QCOMPARE(m_messages->boxes()[0].icon, MessageService::Icon::Information);
        QCOMPARE(form.focusWidget(), box(form, focus));
    }

    void newFoodIsSaved()
    {
        add(QStringLiteral("こめ"), QStringLiteral("生"));
        Form_UT2 list(session(), nullptr);
        int result = -1;
        withForm(list.Command3, [&](Form_UT2_Tuika& form) {
            apply(form, {"1=豆類", "2= だいず", "3=乾", "4=5", "5=100", "6=12.345", "7=", "42=国産",
                         "43="});
            form.Command2->click();
            result = form.result();
            QVERIFY(!form.isVisible());
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(m_messages->boxes().empty());
        reopenSystemDatabase();
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 成分表")), 2L);
        const qint32 id = 2;
        QCOMPARE(stored(id, QStringLiteral("食品番号")).toString(), QStringLiteral("00001-A"));
        QCOMPARE(stored(id, QStringLiteral("食品群")).toString(), QStringLiteral("豆類"));
        QCOMPARE(stored(id, QStringLiteral("食品名")).toString(), QStringLiteral(" だいず"));
        QCOMPARE(stored(id, QStringLiteral("廃棄率")).toDouble(), 5.0);
        QCOMPARE(stored(id, QStringLiteral("エネルギーＪ")).toDouble(), 418.0);
        QCOMPARE(stored(id, QStringLiteral("水分")).toDouble(), 12.345);
        QVERIFY(stored(id, QStringLiteral("たんぱく質")).isNull());
        QCOMPARE(stored(id, QStringLiteral("脂質")).toDouble(), 0.0);
        QCOMPARE(stored(id, QStringLiteral("備考")).toString(), QStringLiteral("国産"));
        QCOMPARE(stored(id, QStringLiteral("配布元")).toInt(), 1);
        QCOMPARE(stored(id, QStringLiteral("グループ１")).toInt(), id);
        // The list shows the new food only after 再表示, as the last row, green.
        QCOMPARE(list.vsGrid1->rows(), 2);
        list.Command6->click();
        QCOMPARE(gridIds(*list.vsGrid1).last(), id);
        QCOMPARE(list.vsGrid1->cellColor(2, 2), QColor(Qt::green));
    }

    void copyOfARedFoodIsTheUsersOwn()
    {
        const qint32 red = add(QStringLiteral("こめ"), QStringLiteral("生"), 0);
        Form_UT2 list(session(), nullptr);
        withForm(list.Command4, [&](Form_UT2_Tuika& form) {
            apply(form, {"3=炊き"});
            form.Command2->click();
        });
        QVERIFY(m_messages->boxes().empty());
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
        Form_UT2 list(session(), nullptr);
        withForm(list.Command2, [&](Form_UT2_Tuika& form) {
            QCOMPARE(form.EditID, id);
            apply(form, {"6=50", "5= ", "44=べつめい"});
            form.Command2->click();
            QVERIFY(!form.isVisible());
        });
        QVERIFY(m_messages->boxes().empty());
        QCOMPARE(stored(id, QStringLiteral("水分")).toDouble(), 50.0);
        QVERIFY(stored(id, QStringLiteral("エネルギー")).isNull());
        QVERIFY(stored(id, QStringLiteral("エネルギーＪ")).isNull());
        QCOMPARE(stored(id, QStringLiteral("別名")).toString(), QStringLiteral("べつめい"));
        QCOMPARE(stored(id, QStringLiteral("食品番号")).toString(), QStringLiteral("01001"));
        QCOMPARE(stored(id, QStringLiteral("配布元")).toInt(), 1);
        QCOMPARE(list.vsGrid1->textMatrix(1, 9), QStringLiteral("10.5")); // until 再表示
    }

    void secondChangeStartsFromTheStoredValues()
    {
        const qint32 id = add(QStringLiteral("こめ"), QStringLiteral("生"));
        Form_UT2 list(session(), nullptr);
        withForm(list.Command2, [&](Form_UT2_Tuika& form) {
            apply(form, {"6=50"});
            form.Command2->click();
        });
        QString shown;
        withForm(list.Command2, [&](Form_UT2_Tuika& form) {
            shown = form.Text1[6]->text();
            apply(form, {"7=3"});
            form.Command2->click();
        });
        QCOMPARE(shown, QStringLiteral("50"));
        QCOMPARE(stored(id, QStringLiteral("水分")).toDouble(), 50.0);
        QCOMPARE(stored(id, QStringLiteral("たんぱく質")).toDouble(), 3.0);
    }

    void changeOfAVanishedFoodOpensNoForm()
    {
        const qint32 id = add(QStringLiteral("こめ"), QStringLiteral("生"));
        Form_UT2 list(session(), nullptr);
        session().SysDB->Execute(QStringLiteral("DELETE FROM 成分表 WHERE 成分表ID = ?"), {id});
        QCOMPARE(withForm(list.Command2, [](Form_UT2_Tuika&) {}), 0);
        QCOMPARE(m_messages->texts(),
                 QStringList{Form_UT2::vanishedText(QStringLiteral("こめ"), QStringLiteral("生"))});
        QCOMPARE(m_messages->boxes()[0].title, QStringLiteral("確認"));
        QCOMPARE(list.vsGrid1->rows(), 2);
    }

    void foodVanishingWhileTheFormIsOpenIsAnErrorAndTheFormStays()
    {
        const qint32 id = add(QStringLiteral("こめ"), QStringLiteral("生"));
        Form_UT2 list(session(), nullptr);
        bool stayed = false;
        withForm(list.Command2, [&](Form_UT2_Tuika& form) {
            session().SysDB->Execute(QStringLiteral("DELETE FROM 成分表 WHERE 成分表ID = ?"), {id});
            apply(form, {"6=50"});
            form.Command2->click();
            stayed = form.isVisible();
        });
        QVERIFY(stayed);
        QCOMPARE(m_messages->texts(),
                 QStringList{QStringLiteral("Error 3167：レコードは削除されています。")});
        QCOMPARE(m_messages->boxes()[0].title, QStringLiteral("エラー"));
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 成分表")), 0L);
    }

    void failedInsertWritesNothingAndTheFormStays()
    {
        add(QStringLiteral("こめ"), QStringLiteral("生"));
        session().SysDB->Execute(QStringLiteral("CREATE UNIQUE INDEX 食品番号だけ ON 成分表 (食品番号)"));
        Form_UT2 list(session(), nullptr);
        bool stayed = false;
        withForm(list.Command3, [&](Form_UT2_Tuika& form) {
            // Another food takes the proposed number before the save.
            session().SysDB->Execute(QStringLiteral("UPDATE 成分表 SET 食品番号 = '00001-A'"));
            apply(form, {"1=穀類", "2=あわ", "3=精白粒"});
            form.Command2->click();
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
            db::Transaction unit(*session().SysDB);
            db::Statement insert = session().SysDB->prepare(
                QStringLiteral("INSERT INTO 成分表 (食品番号, 食品群, 食品名, 細分, 廃棄率, "
                               "検索, 配布元) VALUES (?, '穀類', ?, '生', 0, '', 1)"));
            for (int n = schema::FirstFoodNumber; n <= schema::LastFoodNumber; ++n)
                insert.run({schema::foodNumber(n), QString::number(n)});
            unit.commit();
        }
        Form_UT2 list(session(), nullptr);
        m_messages->clear();
        QString number = QStringLiteral("<none>");
        bool stayed = false;
        withForm(list.Command3, [&](Form_UT2_Tuika& form) {
            number = form.Text1[0]->text();
            apply(form, {"1=穀類", "2=あわ", "3=精白粒"});
            form.Command2->click();
            stayed = form.isVisible();
        });
        QCOMPARE(number, QString());
        QVERIFY(stayed);
        QCOMPARE(m_messages->boxes().size(), size_t(2));
        QCOMPARE(m_messages->boxes()[0].title, QStringLiteral("エラー"));
        QCOMPARE(m_messages->texts()[0], QStringLiteral("追加件数が上限に達しました。"));
        QCOMPARE(m_messages->boxes()[1].title, QStringLiteral("確認"));
        QVERIFY(m_messages->texts()[1].startsWith(QStringLiteral("食品番号がありません。")));
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 成分表")), long(schema::LastFoodNumber));
    }
};

QTEST_MAIN(TestFoodEntry)
#include "tst_foodentry.moc"
