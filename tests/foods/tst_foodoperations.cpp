// The food editor's operations without a window: the list load into a sink,
// the entry checks, and the deletion run with its per-food question.
#include "EntryCheckCases.h"
#include "common/SystemDbFixture.h"
#include "foods/FoodDeletionRun.h"
#include "foods/FoodEntryCheck.h"
#include "foods/FoodListLoader.h"
#include "foods/FoodListSink.h"
#include "foods/FoodStore.h"
#include "platform/db/Recordset.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/Progress.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// What a load handed over, row by row.
struct RecordingSink : FoodListSink {
    // Column 0 gives the id and column 3 the name, read as UTF-8 bytes with their length. For
    // column 8 (water), only whether its storage is null is kept. The source is the one the loader
    // hands over.
    struct Row {
        qint64 id;
        QString name;
        bool waterNull;
        qint16 source;
    };
    // Starts at -1 rather than 0, so "begin never called" can be told apart from a count of zero;
    // oneFoodIsLoadedIntoItsRow relies on this.
    long counted = -1;
    // Keyed by the grid row the loader chose, so tests can check the row numbers, such as data
    // starting at row 1 or a single food placed in row 7.
    QMap<int, Row> rows;
    int ended = -1;

    void begin(long count) override { counted = count; }
    void fillRow(int row, const db::Recordset& record, qint16 source) override
    {
        const std::string_view name = record.utf8Value(3);
        rows[row] = {record.int64Value(0), QString::fromUtf8(name.data(), qsizetype(name.size())),
                     record.storage(8) == db::Storage::Null, source};
    }
    void end(int rows) override { ended = rows; }
};

// Records every percent in the order reported, and how many times finish was called.
struct RecordingProgress : Progress {
    QList<int> seen;
    int finished = 0;
    void setPercent(int percent) override { seen << percent; }
    void finish() override { ++finished; }
};

using Food = FoodDeletionRun::Food;

} // namespace

class TestFoodOperations : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;
    std::unique_ptr<db::Database> m_db;
    std::unique_ptr<ScriptedMessageService> m_messages;

    qint32 add(const QString& name, int source = 1)
    {
        return fixture::addFood(*m_db, name, QStringLiteral("生"), source);
    }

    long count(const QString& sql, const QVariantList& params = {})
    {
        return fixture::count(*m_db, sql, params);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void init()
    {
        // The file name uses ++m_files, so every test gets its own new database file in the
        // temporary directory.
        m_db =
            fixture::createSystemDatabase(m_dir.filePath(QStringLiteral("o%1.mdb").arg(++m_files)));
        // Operations tell nothing themselves; any box would be a fault.
        m_messages = std::make_unique<ScriptedMessageService>();
    }

    void cleanup()
    {
        // The operations show no message boxes themselves, so any recorded box fails the test
        // here.
        QVERIFY(m_messages->boxes().empty());
        m_messages.reset();
        m_db.reset();
    }

    void loadFillsEveryFoodInKeyOrder()
    {
        QList<qint32> ids;
        // Added with sources 3, 0, 1, 2, 255. The load must keep this insertion (key) order, not
        // sort by source. The third food gets null water.
        for (int source : {3, 0, 1, 2, 255})
            ids << add(QStringLiteral("食品%1").arg(source), source);
        m_db->Execute(QStringLiteral("UPDATE 成分表 SET 水分 = NULL WHERE 成分表ID = ?"), {ids[2]});
        RecordingSink sink;
        RecordingProgress progress;
        const FoodListLoad load = FoodListLoader(*m_db).load(sink, &progress);
        QVERIFY(!load.error);
        QCOMPARE(load.rows, 5);
        QCOMPARE(sink.counted, 5L);
        QCOMPARE(sink.ended, 5);
        QCOMPARE(sink.rows.keys(), (QList<int>{1, 2, 3, 4, 5}));
        const QList<qint16> sources{3, 0, 1, 2, 255};
        for (int row = 1; row <= 5; ++row) {
            QCOMPARE(sink.rows[row].id, qint64(ids[row - 1]));
            QCOMPARE(sink.rows[row].source, sources[row - 1]);
            QCOMPARE(sink.rows[row].waterNull, row == 3);
        }
        // With 5 rows, 0 is reported before the first row and then 20 per row, so 1/5 gives 20 and
        // 5/5 gives 100. finish comes exactly once.
        QCOMPARE(progress.seen, (QList<int>{0, 20, 40, 60, 80, 100}));
        QCOMPARE(progress.finished, 1);
    }

    void progressRoundsHalvesToEven()
    {
        for (int i = 0; i < 8; ++i)
            add(QStringLiteral("食品%1").arg(i));
        RecordingSink sink;
        RecordingProgress progress;
        FoodListLoader(*m_db).load(sink, &progress);
        // 1/8 = 12.5 gives 12, 3/8 = 37.5 gives 38, 5/8 = 62.5 gives 62 and 7/8 = 87.5 gives 88,
        // so halves go to the even neighbour.
        QCOMPARE(progress.seen, (QList<int>{0, 12, 25, 38, 50, 62, 75, 88, 100}));
        QCOMPARE(FoodListLoader::percentOf(1, 8), 12);
        QCOMPARE(FoodListLoader::percentOf(3, 8), 38);
    }

    // With no rows, begin(0) and end(0) are still called, progress reports only 0, and finish runs
    // once.
    void emptyTableLoadsNothing()
    {
        RecordingSink sink;
        RecordingProgress progress;
        const FoodListLoad load = FoodListLoader(*m_db).load(sink, &progress);
        QVERIFY(!load.error);
        QCOMPARE(sink.counted, 0L);
        QCOMPARE(sink.ended, 0);
        QVERIFY(sink.rows.isEmpty());
        QCOMPARE(progress.seen, QList<int>{0});
        QCOMPARE(progress.finished, 1);
    }

    void sourceConversion_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("source"); // what the row gets
        QTest::addColumn<int>("error");  // or the error that stops the load
        // The file's own checks keep texts and numbers beyond a byte out.
        QTest::newRow("integer") << QVariant(3) << 3 << 0;
        QTest::newRow("largest byte") << QVariant(255) << 255 << 0;
        // A null source on the middle food stops the load with error 94.
        QTest::newRow("null") << QVariant() << 0 << 94;
    }
    void sourceConversion()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, source);
        QFETCH(int, error);
        const qint32 first = add(QStringLiteral("あ"));
        const qint32 odd = add(QStringLiteral("い"));
        add(QStringLiteral("う"));
        // Only the middle food (row 2) gets the stored value, so a failure shows up exactly at row
        // 2.
        m_db->Execute(QStringLiteral("UPDATE 成分表 SET 配布元 = ? WHERE 成分表ID = ?"),
                      {stored, odd});
        RecordingSink sink;
        RecordingProgress progress;
        const FoodListLoad load = FoodListLoader(*m_db).load(sink, &progress);
        // finish is called even when the load stops with an error.
        QCOMPARE(progress.finished, 1);
        if (error == 0) {
            QVERIFY(!load.error);
            QCOMPARE(sink.rows[2].source, qint16(source));
            QCOMPARE(sink.ended, 3);
            return;
        }
        // The load stops at that row; the whole rows before it stay.
        QVERIFY(load.error);
        QCOMPARE(load.error->number(), error);
        // Row 1 was filled before the failing row; row 3 is never reached.
        QCOMPARE(load.rows, 1);
        QCOMPARE(sink.ended, 1);
        QCOMPARE(sink.rows.keys(), QList<int>{1});
        QCOMPARE(sink.rows[1].id, qint64(first));
    }

    void oneFoodIsLoadedIntoItsRow()
    {
        add(QStringLiteral("あ"));
        const qint32 id = add(QStringLiteral("い"), 2);
        m_db->Execute(
            QStringLiteral("UPDATE 成分表 SET 食品名 = 'いい', 水分 = NULL WHERE 成分表ID = ?"),
            {id});
        RecordingSink sink;
        // loadFood fills the row number it is given (7), whatever the food's place in the table.
        // It never calls begin or end.
        QVERIFY(FoodListLoader(*m_db).loadFood(sink, 7, id));
        QCOMPARE(sink.rows.keys(), QList<int>{7});
        QCOMPARE(sink.rows[7].id, qint64(id));
        QCOMPARE(sink.rows[7].name, QStringLiteral("いい"));
        QVERIFY(sink.rows[7].waterNull);
        QCOMPARE(sink.rows[7].source, qint16(2));
        QCOMPARE(sink.counted, -1L); // no load around it
        m_db->Execute(QStringLiteral("DELETE FROM 成分表 WHERE 成分表ID = ?"), {id});
        RecordingSink after;
        // Once the food has been deleted, loadFood returns false and fills nothing.
        QVERIFY(!FoodListLoader(*m_db).loadFood(after, 7, id));
        QVERIFY(after.rows.isEmpty());
    }

    void entryCheck_data()
    {
        entrycases::addColumns();
        entrycases::addRows();
    }
    void entryCheck()
    {
        QFETCH(int, mode);
        QFETCH(int, row);
        QFETCH(QStringList, edits);
        QFETCH(QString, message);
        QFETCH(int, focus);
        entrycases::addFoods(*m_db);
        // The boxes as the form opens: a new food's numbers are "0"; a change or
        // a copy starts from the food of the row (rows are ids here).
        FoodEntry entry;
        // For a new food, every box from Refuse to LastNutrient starts as "0", and then the
        // NewFood edits are applied. A change or a copy starts from the stored food whose id is
        // the case's row.
        if (mode == 1) {
            for (int k = FoodEntry::Refuse; k <= FoodEntry::LastNutrient; ++k)
                entry[k] = QStringLiteral("0");
            entrycases::apply(entry, entrycases::NewFood);
        } else {
            entry = FoodStore::loadFood(*m_db, row).value();
        }
        entrycases::apply(entry, edits);
        const std::optional<EntryProblem> problem =
            FoodEntryCheck::check(*m_db, entry, EntryMode(mode), row);
        // An empty expected message means the check must pass. Otherwise it must return that
        // message together with the index of the box to focus.
        if (message.isEmpty()) {
            QVERIFY2(!problem, problem ? qPrintable(problem->message) : "");
            return;
        }
        QVERIFY(problem);
        QCOMPARE(problem->message, message);
        QCOMPARE(problem->box, focus);
    }

    void protectedFoodRefusesTheSelection_data()
    {
        QTest::addColumn<QList<int>>("sources");
        QTest::addColumn<bool>("refused");
        QTest::newRow("none") << QList<int>{} << false;
        QTest::newRow("user, optional, yellow, other") << QList<int>{1, 2, 3, 7} << false;
        // Only a source-0 (red) food makes the whole selection refused. Yellow (3) does not, and
        // an empty list is never refused.
        QTest::newRow("one red among them") << QList<int>{1, 0, 3} << true;
    }
    void protectedFoodRefusesTheSelection()
    {
        QFETCH(QList<int>, sources);
        QFETCH(bool, refused);
        QList<Food> foods;
        for (int source : sources)
            foods << Food{int(foods.size()) + 1, 1, {}, {}, source};
        QCOMPARE(FoodDeletionRun::anyProtected(foods), refused);
    }

    void runAsksForUsedFoodsBottomFirst()
    {
        const qint32 unused = add(QStringLiteral("あ"));
        const qint32 inDish = add(QStringLiteral("い"));
        const qint32 eaten = add(QStringLiteral("う"));
        const qint32 kept = add(QStringLiteral("え"));
        fixture::addDish(*m_db, QStringLiteral("料理"), {inDish, kept});
        const qint32 person = fixture::addPerson(*m_db, QStringLiteral("山田"));
        fixture::addDietRecord(*m_db, person, QDate(2002, 4, 1), {eaten, kept});
        QStringList asked;
        // The question is asked only for foods that are in use, with their dish and diet-record
        // counts. Answering false keeps that food.
        const FoodDeletionRun run(*m_db, [&](const Food& food, const FoodUsage& usage) {
            asked << QStringLiteral("%1:%2/%3")
                         .arg(food.name)
                         .arg(usage.dishCount)
                         .arg(usage.dietCount);
            return food.id != kept;
        });
        // Given top down; the run goes bottom up.
        const FoodDeletionRun::Outcome outcome =
            run.run({Food{1, unused, QStringLiteral("あ"), {}, 1},
                     Food{2, inDish, QStringLiteral("い"), {}, 1},
                     Food{3, eaten, QStringLiteral("う"), {}, 3},
                     Food{4, kept, QStringLiteral("え"), {}, 2}});
        QVERIFY(!outcome.error);
        // Bottom first: え (row 4) is used once in a dish and once in a record, and keeping it
        // leaves it out of deletedRows. あ is in use nowhere, so it is deleted without a question.
        QCOMPARE(asked, (QStringList{"え:1/1", "う:0/1", "い:1/0"}));
        QCOMPARE(outcome.deletedRows, (QList<int>{3, 2, 1}));
        QVERIFY(outcome.vanished.isEmpty());
        // Deleting う and い also removed their ingredient and intake rows. The one row left in each
        // table belongs to the kept food.
        QCOMPARE(count(QStringLiteral("SELECT * FROM 成分表")), 1L);
        QCOMPARE(count(QStringLiteral("SELECT * FROM 成分表 WHERE 成分表ID = ?"), {kept}), 1L);
        QCOMPARE(count(QStringLiteral("SELECT * FROM 材料")), 1L);
        QCOMPARE(count(QStringLiteral("SELECT * FROM 摂取食品")), 1L);
    }

    void vanishedFoodIsReportedAndNothingElseGoes()
    {
        const qint32 a = add(QStringLiteral("あ"));
        const qint32 gone = add(QStringLiteral("い"));
        const qint32 other = add(QStringLiteral("う"));
        m_db->Execute(QStringLiteral("DELETE FROM 成分表 WHERE 成分表ID = ?"), {gone});
        // An empty question is enough here because neither food listed is in use.
        const FoodDeletionRun run(*m_db, {});
        const FoodDeletionRun::Outcome outcome =
            run.run({Food{1, a, {}, {}, 1}, Food{2, gone, QStringLiteral("い"), {}, 1}});
        QVERIFY(!outcome.error);
        // The run meets the missing food (row 2) first, reports it by name in vanished, and still
        // deletes row 1. The unlisted food stays.
        QCOMPARE(outcome.deletedRows, QList<int>{1});
        QCOMPARE(outcome.vanished.size(), 1);
        QCOMPARE(outcome.vanished[0].name, QStringLiteral("い"));
        QCOMPARE(count(QStringLiteral("SELECT * FROM 成分表 WHERE 成分表ID = ?"), {other}), 1L);
    }

    void errorStopsTheRunAndKeepsWhatWentBefore()
    {
        const qint32 used = add(QStringLiteral("あ"));
        const qint32 unused = add(QStringLiteral("い"));
        fixture::addDish(*m_db, QStringLiteral("料理"), {used});
        // A row elsewhere still needs the food's ingredient row.
        m_db->Execute(QStringLiteral("CREATE TABLE 献立メモ (メモID INTEGER PRIMARY KEY, "
                                     "材料ID INTEGER REFERENCES 材料 (材料ID))"));
        m_db->Execute(QStringLiteral("INSERT INTO 献立メモ (材料ID) SELECT 材料ID FROM 材料"));
        int asked = 0;
        const FoodDeletionRun run(*m_db, [&](const Food&, const FoodUsage&) {
            ++asked;
            return true;
        });
        const FoodDeletionRun::Outcome outcome =
            run.run({Food{1, used, {}, {}, 1}, Food{2, unused, {}, {}, 1}});
        // Bottom first: unused (row 2) goes without a question. The used food is asked once, the
        // answer is yes, and its deletion fails. The food and its ingredient row both remain, and
        // the earlier deletion is kept.
        QVERIFY(outcome.error);
        QCOMPARE(asked, 1);
        QCOMPARE(outcome.deletedRows, QList<int>{2});
        QCOMPARE(count(QStringLiteral("SELECT * FROM 成分表 WHERE 成分表ID = ?"), {unused}), 0L);
        QCOMPARE(count(QStringLiteral("SELECT * FROM 成分表 WHERE 成分表ID = ?"), {used}), 1L);
        QCOMPARE(count(QStringLiteral("SELECT * FROM 材料")), 1L);
    }
};

QTEST_GUILESS_MAIN(TestFoodOperations)
#include "tst_foodoperations.moc"
