#include "FoodScreenFixture.h"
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

using namespace foodscreen;

namespace {

QString confirmation(int n)
{
    return QStringLiteral("選択されている【%1 行】を削除します。よろしいですか？。").arg(n);
}

QStringList items(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// What one confirmation dialog showed.
struct Shown {
    QString food;
    QStringList dishes;
    QString dishCount;
    QStringList diet;
    QString dietCount;
};

enum class Answer { Delete, Skip, CloseBox };

} // namespace

class TestFoodDeletion : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;
    std::unique_ptr<ScriptedMessageService> m_messages;

    static qint32 add(const QString& name, int source = 1)
    {
        return fixture::addFood(*session().SysDB, name, QStringLiteral("生"), source);
    }

    // Presses 削除; each confirmation dialog is answered in turn.
    static QList<Shown> deleteSelected(Form_UT2& list, QList<Answer> answers = {})
    {
        QList<Shown> shown;
        ModalSeam::ScopedHook hook([&](QDialog& dialog) {
            auto* ask = qobject_cast<Form_UT2_Kakunin*>(&dialog);
            if (!ask)
                return;
            shown << Shown{ask->Text3->toPlainText(), items(ask->List1), ask->Text1->text(),
                           items(ask->List2), ask->Text2->text()};
            switch (answers.isEmpty() ? Answer::Delete : answers.takeFirst()) {
            case Answer::Delete:
                ask->Command1->click();
                break;
            case Answer::Skip:
                ask->Command2->click();
                break;
            case Answer::CloseBox:
                ask->close();
                break;
            }
        });
        list.Command1->click();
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
        for (int source : {1, 2, 0, 3, 1})
            ids << add(QStringLiteral("食品%1").arg(ids.size()), source);
        Form_UT2 list(session(), nullptr);
        selectRows(*list.vsGrid1, 4, 2);
        QVERIFY(deleteSelected(list).isEmpty());
        QCOMPARE(m_messages->texts(),
                 QStringList{QStringLiteral("元からある成分表データ(赤色)は、削除できません。\n"
                                            "選択しなおしてください。")});
        QCOMPARE(gridIds(*list.vsGrid1), ids);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 成分表")), 5L);
    }

    void cancelDeletesNothing()
    {
        const qint32 id = add(QStringLiteral("こめ"));
        Form_UT2 list(session(), nullptr);
        m_messages->answerNext(MessageService::Answer::Cancel);
        deleteSelected(list);
        QCOMPARE(m_messages->texts(), QStringList{confirmation(1)});
        QCOMPARE(foodRows(id), 1L);
        QCOMPARE(list.vsGrid1->rows(), 2);
    }

    void unusedFoodGoesWithoutADialog()
    {
        const qint32 a = add(QStringLiteral("あ"), 1);
        const qint32 yellow = add(QStringLiteral("い"), 3);
        const qint32 c = add(QStringLiteral("う"), 2);
        Form_UT2 list(session(), nullptr);
        list.vsGrid1->setRow(2);
        QVERIFY(deleteSelected(list).isEmpty());
        QCOMPARE(m_messages->texts(), QStringList{confirmation(1)});
        QCOMPARE(m_messages->boxes()[0].buttons, MessageService::Buttons::OkCancel);
        QCOMPARE(foodRows(yellow), 0L);
        QCOMPARE(gridIds(*list.vsGrid1), (QList<qint32>{a, c}));
        QCOMPARE(list.vsGrid1->cellColor(2, 2), QColor(Qt::cyan));
    }

    void foodInTwelveDishesShowsTenAndTheCount()
    {
        const qint32 food = add(QStringLiteral("こめ"));
        const qint32 other = add(QStringLiteral("あわ"));
        for (int i = 1; i <= 12; ++i)
            fixture::addDish(*session().SysDB, QStringLiteral("料理%1").arg(i, 2, 10, QLatin1Char('0')),
                             {food, other});
        Form_UT2 list(session(), nullptr);
        list.vsGrid1->setRow(1);
        const QList<Shown> shown = deleteSelected(list);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].food, QStringLiteral("こめ\n生"));
        QCOMPARE(shown[0].dishes.size(), 11);
        QCOMPARE(shown[0].dishes.first(), QStringLiteral("料理01"));
        QCOMPARE(shown[0].dishes.last(), QStringLiteral("　など"));
        QCOMPARE(shown[0].dishCount, QStringLiteral("12 件"));
        QCOMPARE(shown[0].diet, QStringList());
        QCOMPARE(shown[0].dietCount, QStringLiteral("0 件"));
        // Its ingredient rows go with it; the dishes and the other food's rows stay.
        QCOMPARE(foodRows(food), 0L);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 材料 WHERE 成分表ID = ?"), {food}), 0L);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 材料 WHERE 成分表ID = ?"), {other}), 12L);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 料理名")), 12L);
        QCOMPARE(gridIds(*list.vsGrid1), QList<qint32>{other});
    }

    void foodOnlyInDietRecordsTakesItsRows()
    {
        const qint32 food = add(QStringLiteral("こめ"));
        const qint32 other = add(QStringLiteral("あわ"));
        const qint32 person = fixture::addPerson(*session().SysDB, QStringLiteral("山田"));
        for (int day = 1; day <= 3; ++day)
            fixture::addDietRecord(*session().SysDB, person, QDate(2002, 4, day), {food, other});
        Form_UT2 list(session(), nullptr);
        list.vsGrid1->setRow(1);
        ModalSeam::ScopedHook layout([](QDialog& dialog) {
            auto* ask = qobject_cast<Form_UT2_Kakunin*>(&dialog);
            QVERIFY(ask);
            QCOMPARE(ask->windowTitle(), QStringLiteral("食品（成分表）の削除確認"));
            QCOMPARE(ask->Command1->text(), QStringLiteral("削　除"));
            QCOMPARE(ask->Command2->text(), QStringLiteral("スキップ"));
            QCOMPARE(ask->Label4->text(),
                     QStringLiteral("　削除すると、上記の【料理マスタ】の材料、【摂取した料理】の材"
                                    "料からも削除されます。"));
            QCOMPARE(ask->Label1->text(), QStringLiteral("この食品を削除しますか？"));
            QVERIFY(ask->Text3->isReadOnly());
            ask->Command2->click();
        });
        list.Command1->click();
        QCOMPARE(layout.count(), 1);
        QCOMPARE(foodRows(food), 1L); // skipped

        m_messages->clear();
        const QList<Shown> shown = deleteSelected(list);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].dishes, QStringList());
        QCOMPARE(shown[0].dishCount, QStringLiteral("0 件"));
        QCOMPARE(shown[0].diet, (QStringList{QStringLiteral("2002年04月01日(山田)"),
                                             QStringLiteral("2002年04月02日(山田)"),
                                             QStringLiteral("2002年04月03日(山田)")}));
        QCOMPARE(shown[0].dietCount, QStringLiteral("3 件"));
        QCOMPARE(foodRows(food), 0L);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 摂取食品 WHERE 成分表ID = ?"), {food}), 0L);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 摂取食品 WHERE 成分表ID = ?"), {other}), 3L);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 健康状態管理")), 3L);
    }

    void skippedFoodsStayAndTheRestGoBottomUp()
    {
        QList<qint32> ids;
        for (const char* name : {"あ", "い", "う", "え"})
            ids << add(QString::fromUtf8(name));
        for (qint32 id : ids)
            fixture::addDish(*session().SysDB, QStringLiteral("料理"), {id});
        Form_UT2 list(session(), nullptr);
        selectRows(*list.vsGrid1, 1, 4);
        const QList<Shown> shown =
            deleteSelected(list, {Answer::Delete, Answer::Skip, Answer::CloseBox, Answer::Delete});
        QCOMPARE(m_messages->texts(), QStringList{confirmation(4)});
        QStringList order;
        for (const Shown& s : shown)
            order << s.food.section(QLatin1Char('\n'), 0, 0);
        QCOMPARE(order, (QStringList{"え", "う", "い", "あ"}));
        QCOMPARE(gridIds(*list.vsGrid1), (QList<qint32>{ids[1], ids[2]}));
        reopenSystemDatabase();
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 成分表")), 2L);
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
        session().SysDB->Execute(QStringLiteral("DELETE FROM 成分表 WHERE 成分表ID = ?"), {b});
        selectRows(*list.vsGrid1, 1, 2);
        QCOMPARE(deleteSelected(list).size(), 1); // b's leftover diet row still asks
        QCOMPARE(m_messages->texts(),
                 (QStringList{confirmation(2),
                              Form_UT2::vanishedText(QStringLiteral("い"), QStringLiteral("生"))}));
        QCOMPARE(m_messages->boxes()[1].title, QStringLiteral("確認"));
        QCOMPARE(foodRows(a), 0L);
        QCOMPARE(foodRows(kept), 1L);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 摂取食品")), 2L);
        QCOMPARE(gridIds(*list.vsGrid1), (QList<qint32>{b, kept}));
    }

    void databaseErrorStopsAndWritesNothingHalf()
    {
        const qint32 used = add(QStringLiteral("あ"));
        const qint32 unused = add(QStringLiteral("い"));
        const qint32 person = fixture::addPerson(*session().SysDB, QStringLiteral("山田"));
        fixture::addDietRecord(*session().SysDB, person, QDate(2002, 4, 1), {used});
        fixture::addDish(*session().SysDB, QStringLiteral("料理"), {used});
        // A row elsewhere that still needs the food's ingredient row: deleting
        // the ingredients fails after the diet rows were already deleted.
        session().SysDB->Execute(QStringLiteral("CREATE TABLE 献立メモ (メモID INTEGER PRIMARY KEY, "
                                      "材料ID INTEGER REFERENCES 材料 (材料ID))"));
        session().SysDB->Execute(QStringLiteral("INSERT INTO 献立メモ (材料ID) SELECT 材料ID FROM 材料"));
        Form_UT2 list(session(), nullptr);
        selectRows(*list.vsGrid1, 1, 2);
        deleteSelected(list);
        QCOMPARE(m_messages->boxes().size(), size_t(2));
        QCOMPARE(m_messages->boxes()[1].title, QStringLiteral("エラー"));
        QVERIFY2(m_messages->texts()[1].startsWith(QStringLiteral("Error ")),
                 qPrintable(m_messages->texts()[1]));
        QCOMPARE(gridIds(*list.vsGrid1), QList<qint32>{used});
        reopenSystemDatabase();
        QCOMPARE(foodRows(unused), 0L);
        QCOMPARE(foodRows(used), 1L);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 摂取食品")), 1L);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM 材料")), 1L);
    }
};

QTEST_MAIN(TestFoodDeletion)
#include "tst_fooddeletion.moc"
