/*
 * Tests the food-name dialog Form_Input_2, both as a plain widget and through its static ask entry
 * point. Each test builds the dialog from one FoodNames triple that clashes with an existing food,
 * so it opens with that group, name and subdivision already filled in. ScriptedMessageService
 * records message boxes instead of showing them. ModalSeam::ScopedHook receives the dialog when
 * ask runs it modally, so the test can act as the user. OK (Command1) checks the group, then the
 * name, then the subdivision, and stops at the first failure; skip (Command2) and closing the
 * window both give nothing.
 */
#include "exchange/screens/Form_Input_2.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ModalSeam.h"
#include "schema/Schema.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestFoodInput : public QObject {
    Q_OBJECT

    static FoodNames clashing()
    {
        // The one clashing triple used by every test; its group is also the first entry of the
        // group list.
        return {QStringLiteral("穀類"), QStringLiteral("こめ"), QStringLiteral("玄米")};
    }

    // The input that has the focus (an editable combo box gives it to its line edit).
    static QString focused()
    {
        // Walking up the parents reaches the named input, because the widget that actually holds
        // focus can be an unnamed child; the first name starting with Combo or Text wins.
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (w->objectName().startsWith(QLatin1String("Combo")) ||
                w->objectName().startsWith(QLatin1String("Text")))
                return w->objectName();
        }
        // Empty when no named input has focus, which fails any refusal row that expects a focus
        // target.
        return {};
    }

private Q_SLOTS:
    void loadsTheNamesAndTheGroups()
    {
        Form_Input_2 dialog(clashing());
        // Result stays false until OK accepts the input.
        QCOMPARE(dialog.Result, false);
        QCOMPARE(dialog.Combo1->currentText(), QStringLiteral("穀類"));
        QCOMPARE(dialog.Text1->text(), QStringLiteral("こめ"));
        QCOMPARE(dialog.Text2->text(), QStringLiteral("玄米"));
        QStringList groups;
        for (int i = 0; i < dialog.Combo1->count(); ++i)
            groups << dialog.Combo1->itemText(i);
        // The list is exactly the schema's food groups, in the schema's order.
        QCOMPARE(groups.size(), 18);
        QCOMPARE(groups, schema::foodGroups());
        QCOMPARE(groups.first(), QStringLiteral("穀類"));
        QCOMPARE(groups.last(), QStringLiteral("調理加工食品類"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subdivision");
        QTest::addColumn<QString>("message"); // empty: accepted
        // Empty on accepted rows too, where focus is not checked.
        QTest::addColumn<QString>("focus");
        // The limit is counted in characters, not bytes: fifteen full-width characters pass and
        // sixteen fail.
        const QString fifteen(15, QChar(u'あ'));
        const QString sixteen(16, QChar(u'あ'));
        const QString nameMsg = QStringLiteral("１５文字以下の食品名を入力してください。");
        const QString subMsg = QStringLiteral("１５文字以下の細分を入力してください。");
        // Two ASCII blanks count as no group.
        QTest::newRow("group blank") << "  "
                                     << "a"
                                     << "b"
                                     << "食品群を選択してください。"
                                     << "Combo1";
        // With all three fields bad, only the group message appears, which shows the checks stop
        // at the first failure.
        QTest::newRow("group first, name bad too") << ""
                                                   << ""
                                                   << ""
                                                   << "食品群を選択してください。"
                                                   << "Combo1";
        QTest::newRow("name empty") << "穀類"
                                    << ""
                                    << "b" << nameMsg << "Text1";
        QTest::newRow("name blanks only") << "穀類"
                                          << "   "
                                          << "b" << nameMsg << "Text1";
        // Full-width spaces count as blanks just like ASCII ones.
        QTest::newRow("name full-width blanks only") << "穀類"
                                                     << "　　"
                                                     << "b" << nameMsg << "Text1";
        QTest::newRow("name 16") << "穀類" << sixteen << "b" << nameMsg << "Text1";
        QTest::newRow("name 15") << "穀類" << fifteen << "b"
                                 << ""
                                 << "";
        // Length is measured after trimming: 18 characters raw, 15 once the blanks around them are
        // removed.
        QTest::newRow("name 15 with blanks around") << "穀類"
                                                    << "  " + fifteen + " "
                                                    << "b"
                                                    << ""
                                                    << "";
        QTest::newRow("sub-division empty") << "穀類"
                                            << "a"
                                            << "" << subMsg << "Text2";
        QTest::newRow("sub-division 16") << "穀類"
                                         << "a" << sixteen << subMsg << "Text2";
        // A group other than the first shows that the combo's current text is what gets stored.
        QTest::newRow("sub-division 15") << "豆類"
                                         << "a" << fifteen << ""
                                         << "";
        // A group that is not in the list is still accepted, because the combo box is editable.
        QTest::newRow("typed group") << "自家製"
                                     << "a"
                                     << "b"
                                     << ""
                                     << "";
    }

    void refusals()
    {
        QFETCH(QString, group);
        QFETCH(QString, name);
        QFETCH(QString, subdivision);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        ScriptedMessageService boxes;
        Form_Input_2 dialog(clashing());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // setEditText instead of picking an item lets blank and typed groups be tried.
        dialog.Combo1->setEditText(group);
        dialog.Text1->setText(name);
        dialog.Text2->setText(subdivision);
        QTest::mouseClick(dialog.Command1, Qt::LeftButton);
        if (message.isEmpty()) {
            QVERIFY(boxes.boxes().empty());
            QVERIFY(dialog.Result);
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.names.group, group);
            // Name and subdivision are stored trimmed, while the group is compared exactly as it
            // was typed.
            QCOMPARE(dialog.names.name, FoodNames::trimBlanks(name));
            QCOMPARE(dialog.names.subdivision, FoodNames::trimBlanks(subdivision));
        } else {
            // Exactly one box per refused click, titled and styled as an information notice.
            QCOMPARE(boxes.texts(), QStringList{message});
            QCOMPARE(boxes.boxes().front().title, QStringLiteral("確認"));
            QCOMPARE(boxes.boxes().front().icon, MessageService::Icon::Information);
            QVERIFY(!dialog.Result);
            QVERIFY(dialog.isVisible());
            QCOMPARE(focused(), focus);
            // A refused click leaves the stored names as they were on entry.
            QCOMPARE(dialog.names, clashing());
        }
    }

    void skipAndCloseGiveNothing_data()
    {
        QTest::addColumn<bool>("viaSkip");
        QTest::newRow("スキップ") << true;
        QTest::newRow("close box") << false;
    }

    void skipAndCloseGiveNothing()
    {
        QFETCH(bool, viaSkip);
        // The hook runs once ask shows the dialog modally, at the point where the user would act.
        ModalSeam::ScopedHook hook([&](QDialog& d) {
            auto& dialog = static_cast<Form_Input_2&>(d);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("食品名の入力"));
            QCOMPARE(dialog.Label1->text(),
                     QStringLiteral("食品名、細分とも同じものが存在しています。\r\n"
                                    "新しい名前を指定してください。"));
            // A name is edited before leaving, so the test also shows that edits are thrown away.
            dialog.Text1->setText(QStringLiteral("べつ"));
            if (viaSkip)
                dialog.Command2->click();
            else
                dialog.close();
        });
        // Skip and close both make ask return an empty optional, and the dialog is shown only
        // once.
        QCOMPARE(Form_Input_2::ask(clashing(), nullptr), std::optional<FoodNames>());
        QCOMPARE(hook.count(), 1);
    }

    void okGivesTheNewNames()
    {
        ModalSeam::ScopedHook hook([&](QDialog& d) {
            auto& dialog = static_cast<Form_Input_2&>(d);
            // Index 3 of the group list is the group expected in the result below.
            dialog.Combo1->setCurrentIndex(3);
            // The blanks around the new subdivision are trimmed off in the result.
            dialog.Text2->setText(QStringLiteral(" 新しい "));
            dialog.Command1->click();
        });
        const auto names = Form_Input_2::ask(clashing(), nullptr);
        QVERIFY(names);
        QCOMPARE(*names, (FoodNames{QStringLiteral("豆類"), QStringLiteral("こめ"),
                                    QStringLiteral("新しい")}));
    }
};

QTEST_MAIN(TestFoodInput)
#include "tst_foodinput.moc"
