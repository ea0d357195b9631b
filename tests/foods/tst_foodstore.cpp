/*
 * Exercises FoodStore, FoodUsage and FoodDeletion against a fresh system database per test,
 * reading the results back with plain SQL on the 成分表, 材料 and 摂取食品 tables. Each test builds rows
 * with the fixture helpers or with entry(), calls one store function, then checks the stored
 * columns one by one through field(). The checks fix how text from the entry form becomes column
 * values: which fields are trimmed, which blanks become null, how energy is converted, and which
 * columns an update leaves alone. The failure cases check that a thrown db::Error leaves the table
 * as it was and that later calls still work.
 */
#include "common/SystemDbFixture.h"
#include "foods/FoodStore.h"
#include "foods/FoodUsage.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"

#include <QTemporaryDir>
#include <QTest>

class TestFoodStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts the databases made so far. database() raises it before use, so the files are s1.mdb,
    // s2.mdb and so on, and no two tests share one.
    int m_files = 0;

    // Creates a new system database file in the temporary directory on each call, with 成分表 empty,
    // as failedSaveWritesNothing relies on.
    std::unique_ptr<db::Database> database()
    {
        return fixture::createSystemDatabase(
            m_dir.filePath(QStringLiteral("s%1.mdb").arg(++m_files)));
    }

    // Builds an entry that insertFood accepts: every nutrient set to "0", a fixed food number, and
    // a group padded with blanks so tests can see it trimmed on save.
    static FoodEntry entry(const QString& name, const QString& subdivision)
    {
        FoodEntry e;
        e[FoodEntry::Number] = QStringLiteral("00001-A");
        e[FoodEntry::Group] = QStringLiteral(" 穀類 ");
        e[FoodEntry::Name] = name;
        e[FoodEntry::Subdivision] = subdivision;
        e[FoodEntry::Refuse] = QStringLiteral("0");
        e[FoodEntry::Energy] = QStringLiteral("100");
        for (int k = FoodEntry::FirstNutrient; k <= FoodEntry::LastNutrient; ++k)
            e[k] = QStringLiteral("0");
        return e;
    }

    // Reads one column of the 成分表 row with the given id through a new forward-only query, so each
    // check sees what is stored, not what a store call returned.
    static QVariant field(db::Database& database, qint32 id, const QString& name)
    {
        auto rs = database.OpenRecordset(QStringLiteral("SELECT * FROM 成分表 WHERE 成分表ID = ?"),
                                         db::dbOpenForwardOnly, {id});
        return rs->Fields(name).Value();
    }

private Q_SLOTS:
    void newFoodIsWrittenWhole()
    {
        auto db = database();
        FoodEntry e = entry(QStringLiteral(" こめ"), QStringLiteral("玄米"));
        e[FoodEntry::Energy] = QStringLiteral("100");
        e[FoodEntry::FirstNutrient] = QStringLiteral("  ");         // 水分 blank
        e[FoodEntry::FirstNutrient + 1] = QStringLiteral("12.345"); // たんぱく質 as typed
        e[FoodEntry::FirstRemark] = QStringLiteral("備考です");
        const qint32 id = FoodStore::insertFood(*db, e);
        QCOMPARE(field(*db, id, QStringLiteral("食品番号")).toString(), QStringLiteral("00001-A"));
        // The blanks around the group are trimmed, while the leading blank of the name is kept as
        // typed.
        QCOMPARE(field(*db, id, QStringLiteral("食品群")).toString(), QStringLiteral("穀類"));
        QCOMPARE(field(*db, id, QStringLiteral("食品名")).toString(), QStringLiteral(" こめ"));
        QCOMPARE(field(*db, id, QStringLiteral("エネルギー")).toDouble(), 100.0);
        // 100 kcal gives 418 kJ, the first row of energyInKilojoules_data.
        QCOMPARE(field(*db, id, QStringLiteral("エネルギーＪ")).toDouble(), 418.0);
        // A nutrient of blanks only is stored as null, not as zero.
        QVERIFY(field(*db, id, QStringLiteral("水分")).isNull());
        QCOMPARE(field(*db, id, QStringLiteral("たんぱく質")).toDouble(), 12.345);
        QCOMPARE(field(*db, id, QStringLiteral("備考")).toString(), QStringLiteral("備考です"));
        // The unset text columns 補足 and 検索 hold empty strings rather than null; the paired isNull
        // checks tell the two apart.
        QCOMPARE(field(*db, id, QStringLiteral("補足")).toString(), QString());
        QVERIFY(!field(*db, id, QStringLiteral("補足")).isNull());
        QCOMPARE(field(*db, id, QStringLiteral("検索")).toString(), QString());
        QVERIFY(!field(*db, id, QStringLiteral("検索")).isNull());
        // A new food gets 配布元 1 and its own id in both group columns.
        QCOMPARE(field(*db, id, QStringLiteral("配布元")).toInt(), 1);
        QCOMPARE(field(*db, id, QStringLiteral("グループ１")).toInt(), id);
        QCOMPARE(field(*db, id, QStringLiteral("グループ２")).toInt(), id);
    }

    // The expected values agree with kcal × 4.184 rounded to the nearest whole number, halves up:
    // 343 × 4.184 = 1435.112 gives 1435, and 1.0 gives 4.184, so 4.
    void energyInKilojoules_data()
    {
        QTest::addColumn<double>("kcal");
        QTest::addColumn<double>("kj");
        QTest::newRow("100") << 100.0 << 418.0;
        // The kcal value is chosen so that multiplying back lands exactly on the halfway kJ value.
        QTest::newRow("half rounds up") << 0.5 / 4.184 * 3 << 2.0; // 1.5 → 2
        QTest::newRow("just under half") << 1.0 << 4.0;
        QTest::newRow("343") << 343.0 << 1435.0;
    }
    void energyInKilojoules()
    {
        QFETCH(double, kcal);
        QFETCH(double, kj);
        QCOMPARE(FoodStore::kilojoules(kcal), kj);
    }

    void changeWritesOnlyTheChangeableFieldsAndBlanksBecomeNull()
    {
        auto db = database();
        // The food starts with 配布元 2 and number 10001, so the checks below can tell a kept value
        // from one taken from the entry.
        const qint32 id = fixture::addFood(*db, QStringLiteral("さけ"), QStringLiteral("生"), 2,
                                           QStringLiteral("10001"));
        FoodEntry e = entry(QStringLiteral("別の名前"), QStringLiteral("別の細分"));
        e[FoodEntry::Number] = QStringLiteral("99999-A");
        e[FoodEntry::Refuse] = QStringLiteral("12.5");
        e[FoodEntry::Energy] = QStringLiteral("");
        e[FoodEntry::FirstNutrient] = QStringLiteral(" ");
        // updateFood writes the refuse, energy and nutrient columns but keeps the name,
        // subdivision, number and 配布元, even though the entry carries other values for them.
        FoodStore::updateFood(*db, id, e);
        QCOMPARE(field(*db, id, QStringLiteral("食品名")).toString(), QStringLiteral("さけ"));
        QCOMPARE(field(*db, id, QStringLiteral("細分")).toString(), QStringLiteral("生"));
        QCOMPARE(field(*db, id, QStringLiteral("食品番号")).toString(), QStringLiteral("10001"));
        QCOMPARE(field(*db, id, QStringLiteral("配布元")).toInt(), 2);
        QCOMPARE(field(*db, id, QStringLiteral("廃棄率")).toDouble(), 12.5);
        // An empty energy nulls both the kcal and the kJ column.
        QVERIFY(field(*db, id, QStringLiteral("エネルギー")).isNull());
        QVERIFY(field(*db, id, QStringLiteral("エネルギーＪ")).isNull());
        QVERIFY(field(*db, id, QStringLiteral("水分")).isNull());

        // The entry form loads exactly what is stored.
        const std::optional<FoodEntry> loaded = FoodStore::loadFood(*db, id);
        QVERIFY(loaded);
        // Stored values come back as form text: 12.5 as "12.5" and a null energy as an empty
        // string.
        QCOMPARE((*loaded)[FoodEntry::Refuse], QStringLiteral("12.5"));
        QCOMPARE((*loaded)[FoodEntry::Energy], QString());
        QCOMPARE((*loaded)[FoodEntry::Name], QStringLiteral("さけ"));

        // Deletes the row directly, so loadFood returns no value and updateFood throws db::Error
        // with RecordDeleted.
        db->Execute(QStringLiteral("DELETE FROM 成分表 WHERE 成分表ID = ?"), {id});
        QVERIFY(!FoodStore::loadFood(*db, id));
        try {
            FoodStore::updateFood(*db, id, e);
            QFAIL("a vanished food was changed");
        } catch (const db::Error& error) {
            QCOMPARE(error.number(), db::err::RecordDeleted);
        }
    }

    void failedSaveWritesNothing()
    {
        auto db = database();
        // Appending more text makes sure the name is longer than a save accepts. The throw must
        // leave 成分表 with no row, and the next insert must still succeed.
        FoodEntry e =
            entry(QStringLiteral("名前が長すぎる食品名は三十文字を超えると保存できないのです"),
                  QStringLiteral("x"));
        e[FoodEntry::Name] += QStringLiteral("あいうえお");
        QVERIFY_THROWS_EXCEPTION(db::Error, FoodStore::insertFood(*db, e));
        QCOMPARE(fixture::count(*db, QStringLiteral("SELECT * FROM 成分表")), 0L);
        // The next save gets on normally.
        FoodStore::insertFood(*db, entry(QStringLiteral("よい"), QStringLiteral("x")));
        QCOMPARE(fixture::count(*db, QStringLiteral("SELECT * FROM 成分表")), 1L);
    }

    // Each row is checked against one stored food, O'Brien's / ベーコン. A match ignores blanks around
    // either text and letter case, but it needs the same subdivision. Passing the stored food's
    // own id as the exception frees its own name. The apostrophes make every row also check that
    // quotes in a name reach the query intact.
    void duplicateNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subdivision");
        QTest::addColumn<bool>("exceptSelf");
        QTest::addColumn<bool>("taken");
        QTest::newRow("same") << QStringLiteral("O'Brien's") << QStringLiteral("ベーコン") << false
                              << true;
        QTest::newRow("blanks around")
            << QStringLiteral(" O'Brien's ") << QStringLiteral("ベーコン ") << false << true;
        QTest::newRow("letter case")
            << QStringLiteral("o'brien's") << QStringLiteral("ベーコン") << false << true;
        QTest::newRow("other sub-division")
            << QStringLiteral("O'Brien's") << QStringLiteral("生") << false << false;
        QTest::newRow("itself when changing")
            << QStringLiteral("O'Brien's") << QStringLiteral("ベーコン") << true << false;
    }
    void duplicateNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, subdivision);
        QFETCH(bool, exceptSelf);
        QFETCH(bool, taken);
        auto db = database();
        const qint32 id =
            fixture::addFood(*db, QStringLiteral("O'Brien's"), QStringLiteral("ベーコン"), 1);
        // exceptSelf chooses whether the stored food's id is passed as the one row to ignore.
        QCOMPARE(FoodStore::nameTaken(*db, name, subdivision,
                                      exceptSelf ? std::optional<qint32>(id) : std::nullopt),
                 taken);
    }

    void usageListsAreCappedWithTheTrueCount()
    {
        auto db = database();
        const qint32 food =
            fixture::addFood(*db, QStringLiteral("たまねぎ"), QStringLiteral("生"), 1);
        const qint32 other =
            fixture::addFood(*db, QStringLiteral("にんじん"), QStringLiteral("生"), 1);
        // Twelve dishes use both foods, while only other appears in diet records, so each lookup
        // tests one list.
        for (int i = 1; i <= 12; ++i)
            fixture::addDish(*db, QStringLiteral("料理%1").arg(i), {food, other});
        const qint32 person = fixture::addPerson(*db, QStringLiteral("山田太郎"));
        fixture::addDietRecord(*db, person, QDate(2002, 4, 1), {other});
        fixture::addDietRecord(*db, person, QDate(2002, 4, 2), {other});
        fixture::addDietRecord(*db, person, QDate(2002, 12, 24), {other});

        const FoodUsage dishes = FoodUsage::find(*db, food);
        QCOMPARE(dishes.dishes.size(), 11);
        QCOMPARE(dishes.dishes.first(), QStringLiteral("料理1"));
        QCOMPARE(dishes.dishes.last(), QStringLiteral("　など"));
        QCOMPARE(dishes.dishCount, 12L);
        QCOMPARE(dishes.dietCount, 0L);

        const FoodUsage diet = FoodUsage::find(*db, other);
        // Diet records read as the date, with zero-padded month and day, followed by the person in
        // brackets, in the order they were added here.
        QCOMPARE(diet.dietRecords, (QStringList{QStringLiteral("2002年04月01日(山田太郎)"),
                                                QStringLiteral("2002年04月02日(山田太郎)"),
                                                QStringLiteral("2002年12月24日(山田太郎)")}));
        QCOMPARE(diet.dietCount, 3L);

        const qint32 unused =
            fixture::addFood(*db, QStringLiteral("ごぼう"), QStringLiteral("生"), 1);
        // A food that no dish or diet record uses reports used() false.
        QVERIFY(!FoodUsage::find(*db, unused).used());
    }

    void deletingAFoodTakesItsDietRowsAndIngredientsInOneUnit()
    {
        auto db = database();
        const qint32 food =
            fixture::addFood(*db, QStringLiteral("たまねぎ"), QStringLiteral("生"), 1);
        const qint32 other =
            fixture::addFood(*db, QStringLiteral("にんじん"), QStringLiteral("生"), 1);
        const qint32 dish = fixture::addDish(*db, QStringLiteral("カレー"), {food, other});
        const qint32 person = fixture::addPerson(*db, QStringLiteral("山田花子"));
        fixture::addDietRecord(*db, person, QDate(2003, 1, 1), {food, other});

        // Deleting food removes its 成分表 row, its 摂取食品 row and its 材料 row in the dish, and nothing
        // of other.
        QCOMPARE(FoodDeletion::deleteFood(*db, food), FoodDeletion::Result::Deleted);
        QCOMPARE(
            fixture::count(*db, QStringLiteral("SELECT * FROM 成分表 WHERE 成分表ID = ?"), {food}),
            0L);
        QCOMPARE(fixture::count(*db, QStringLiteral("SELECT * FROM 摂取食品 WHERE 成分表ID = ?"),
                                {food}),
                 0L);
        QCOMPARE(
            fixture::count(*db, QStringLiteral("SELECT * FROM 材料 WHERE 成分表ID = ?"), {food}),
            0L);
        // Everything else stays.
        QCOMPARE(
            fixture::count(*db, QStringLiteral("SELECT * FROM 材料 WHERE 料理名ID = ?"), {dish}),
            1L);
        // The diet record row for other survives the deletion.
        QCOMPARE(fixture::count(*db, QStringLiteral("SELECT * FROM 摂取食品")), 1L);

        // A second delete of the same id returns Vanished and leaves other, the one remaining
        // food, in place.
        QCOMPARE(FoodDeletion::deleteFood(*db, food), FoodDeletion::Result::Vanished);
        QCOMPARE(fixture::count(*db, QStringLiteral("SELECT * FROM 成分表")), 1L);
    }
};

QTEST_GUILESS_MAIN(TestFoodStore)
#include "tst_foodstore.moc"
