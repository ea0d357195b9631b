/*
 * Exercises the food copiers, the option-file checks, deletion and listing in-process, against
 * system databases and option files created fresh under one temporary directory. A
 * CopyFoodsToSystem or CopyFoodsToExternal is built over a source and a target database and given
 * callbacks: setOnCopied per stored food, setRename for clashes, setFaultHook to throw at named
 * points, and setBatchSize. It then runs over a list of Food items. The result reports copied and
 * skipped counts and at most one failure, with its index, error number and text. The cases check
 * value conversion on import, clash handling, and that a failure leaves each food either whole or
 * absent.
 */
#include "exchange/ClashRename.h"
#include "exchange/CopyFoodsToExternal.h"
#include "exchange/CopyFoodsToSystem.h"
#include "exchange/FoodExchangeFixture.h"
#include "exchange/FoodList.h"
#include "exchange/OptionDeletion.h"
#include "exchange/OptionFile.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "schema/Schema.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Food = FoodCopier::Food;

class TestFoodExchange : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // System and option files share this counter, so no two cases ever share a file.
    int m_files = 0;

    std::unique_ptr<db::Database> systemDb()
    {
        return fixture::createSystemDatabase(
            m_dir.filePath(QStringLiteral("WQSD13_%1.mdb").arg(++m_files)));
    }

    QString optionPath()
    {
        const QString path = m_dir.filePath(QStringLiteral("opt%1.mdb").arg(++m_files));
        CreateExternalDB(path);
        return path;
    }

    // Builds the copier's Food from stored fields: the key, then 食品群, 食品名 and 細分, and 配布元 as text.
    // A Null 配布元 therefore becomes an empty string.
    static Food item(db::Database& source, qint32 id)
    {
        return {id,
                {foodex::field(source, id, QStringLiteral("食品群")).toString(),
                 foodex::field(source, id, QStringLiteral("食品名")).toString(),
                 foodex::field(source, id, QStringLiteral("細分")).toString()},
                foodex::field(source, id, QStringLiteral("配布元")).toString()};
    }

    // Imports one option-file food with these extra fields; its new key.
    qint32 importOne(db::Database& system, const QVariantMap& extra)
    {
        // Each call makes a new option file holding only this food: 輸入/生 with 配布元 2, where extra
        // adds fields or overrides them.
        auto file = OptionFile::require(optionPath());
        QVariantMap values = foodex::food(QStringLiteral("輸入"), QStringLiteral("生"), 2);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            values.insert(it.key(), it.value());
        const qint32 id = foodex::insertFood((*file), values);
        CopyFoodsToSystem copy((*file), system);
        qint32 newId = 0;
        // newId stays 0 when the copy fails or is skipped. A failure is only logged, so callers
        // check that the result is above 0.
        copy.setOnCopied([&](const FoodCopier::Copied& c) { newId = c.newId; });
        const auto result = copy.run({item((*file), id)});
        if (result.failure)
            qWarning() << result.failure->text();
        return newId;
    }

    // 一, 二 and 三 (細分 y, 配布元 2) in the option file, in that order.
    static std::vector<Food> threeFoods(db::Database& file)
    {
        std::vector<Food> items;
        // Inserted in this order, so their keys and list indexes 0, 1 and 2 match the names.
        for (const char* name : {"一", "二", "三"})
            items.push_back(
                item(file, foodex::insertFood(file, foodex::food(QString::fromUtf8(name),
                                                                 QStringLiteral("y"), 2))));
        return items;
    }

private Q_SLOTS:
    void energyInKilojoulesOnImport_data()
    {
        // kcal in, expected kJ out, with kcal × 4.184 rounded to a whole number. 100 gives 418.4 →
        // 418, 50 gives 209.2 → 209, and Null stays Null.
        QTest::addColumn<QVariant>("kcal");
        QTest::addColumn<QVariant>("kj");
        QTest::newRow("100") << QVariant(100.0) << QVariant(418.0);
        QTest::newRow("50") << QVariant(50.0) << QVariant(209.0);
        QTest::newRow("null") << QVariant() << QVariant();
        // 62.5 × 4.184 = 261.5 and 187.5 × 4.184 = 784.5 exactly: halves go away
        // from zero, not to the even number.
        QTest::newRow("half, up to even") << QVariant(62.5) << QVariant(262.0);
        QTest::newRow("half, up to odd") << QVariant(187.5) << QVariant(785.0);
    }

    void energyInKilojoulesOnImport()
    {
        QFETCH(QVariant, kcal);
        QFETCH(QVariant, kj);
        auto system = systemDb();
        const qint32 id = importOne(*system, {{QStringLiteral("エネルギー"), kcal}});
        QVERIFY(id > 0);
        const QVariant stored = foodex::field(*system, id, QStringLiteral("エネルギーＪ"));
        // Null must match exactly, and the numbers are compared only when a value is present.
        QCOMPARE(stored.isNull(), kj.isNull());
        if (!kj.isNull())
            QCOMPARE(stored.toDouble(), kj.toDouble());
        // エネルギー itself is stored as given, Null included.
        QCOMPARE(foodex::field(*system, id, QStringLiteral("エネルギー")).isNull(), kcal.isNull());
    }

    void groupsOnImport_data()
    {
        // A グループ１ of 0 makes the food its own group: both fields take the new key, even when グループ２
        // was 5. Any other value, Null included, passes through.
        QTest::addColumn<QVariant>("group1");
        QTest::addColumn<QVariant>("group2");
        QTest::addColumn<bool>("own"); // both become the new key
        QTest::newRow("0 gives the new key") << QVariant(0) << QVariant(5) << true;
        QTest::newRow("7 is kept") << QVariant(7) << QVariant(9) << false;
        QTest::newRow("null is kept") << QVariant() << QVariant(3) << false;
    }

    void groupsOnImport()
    {
        QFETCH(QVariant, group1);
        QFETCH(QVariant, group2);
        QFETCH(bool, own);
        auto system = systemDb();
        const qint32 id = importOne(*system, {{QStringLiteral("グループ１"), group1},
                                              {QStringLiteral("グループ２"), group2}});
        QVERIFY(id > 0);
        const QVariant g1 = foodex::field(*system, id, QStringLiteral("グループ１"));
        const QVariant g2 = foodex::field(*system, id, QStringLiteral("グループ２"));
        if (own) {
            QCOMPARE(g1.toInt(), id);
            QCOMPARE(g2.toInt(), id);
        } else {
            // The stored groups come back as 64-bit integers, hence toLongLong in the expected
            // values.
            QCOMPARE(g1, group1.isNull() ? QVariant() : QVariant(group1.toLongLong()));
            QCOMPARE(g2, QVariant(group2.toLongLong()));
        }
    }

    void ownGroupBeyondSixteenBitsIsNull()
    {
        // The entry form's rule: a key that does not fit グループ１ leaves it Null.
        auto system = systemDb();
        // New keys follow the highest existing one, so the import gets 40001. That is above 32767,
        // the signed sixteen-bit limit, so both group fields stay Null.
        system->Execute(
            QStringLiteral("INSERT INTO 成分表 (成分表ID, 食品番号, 食品群, 食品名, 細分, "
                           "廃棄率) VALUES (40000, 'x', '穀類', 'x', 'x', 0)"));
        const qint32 id = importOne(*system, {{QStringLiteral("グループ１"), 0}});
        QCOMPARE(id, 40001);
        QVERIFY(foodex::field(*system, id, QStringLiteral("グループ１")).isNull());
        QVERIFY(foodex::field(*system, id, QStringLiteral("グループ２")).isNull());
    }

    void exportKeepsEveryValue()
    {
        auto system = systemDb();
        // Quotes in the name, full-width spaces around 細分 and ordinary blanks around 食品群 test what
        // the export trims and what it keeps.
        QVariantMap values = foodex::food(QStringLiteral("こめ'の \"粉\""),
                                          QStringLiteral("　玄米　"), 2, QStringLiteral("00007-A"));
        values.insert(QStringLiteral("食品群"), QStringLiteral("  穀類 "));
        int k = 0;
        // k counts only nutrient fields, so each gets its own value (1.25, 2.25, 3.25 and so on),
        // while every other copied field gets its name with の値.
        for (const QString& f : FoodCopier::copiedFields())
            values.insert(f, schema::nutrientFields().contains(f)
                                 ? QVariant(1.25 + k++)
                                 : QVariant(f + QStringLiteral("の値")));
        // A Null nutrient must arrive as Null. The field loop below would fail if it came back as
        // 0.
        values.insert(QStringLiteral("ビタミンＣ"), QVariant());
        values.insert(QStringLiteral("廃棄率"), 12.5);
        values.insert(QStringLiteral("エネルギー"), 321.0);
        values.insert(QStringLiteral("エネルギーＪ"), 1343.0);
        values.insert(QStringLiteral("グループ１"), 11);
        values.insert(QStringLiteral("グループ２"), 12);
        const qint32 source = foodex::insertFood(*system, values);

        auto file = OptionFile::require(optionPath());
        CopyFoodsToExternal copy(*system, (*file));
        QList<FoodCopier::Copied> copied;
        copy.setOnCopied([&](const FoodCopier::Copied& c) { copied << c; });
        const auto result = copy.run({item(*system, source)});
        QVERIFY(!result.failure);
        QCOMPARE(result.copied, 1);
        QCOMPARE(copied.size(), 1);
        const qint32 id = copied.first().newId;
        db::Database& ext = (*file);
        // Blanks go at both ends, full-width spaces and quotes stay.
        QCOMPARE(foodex::field(ext, id, QStringLiteral("食品群")).toString(),
                 QStringLiteral("穀類"));
        QCOMPARE(foodex::field(ext, id, QStringLiteral("食品名")).toString(),
                 QStringLiteral("こめ'の \"粉\""));
        QCOMPARE(foodex::field(ext, id, QStringLiteral("細分")).toString(),
                 QStringLiteral("　玄米　"));
        QCOMPARE(copied.first().names.subdivision, QStringLiteral("　玄米　"));
        QCOMPARE(foodex::field(ext, id, QStringLiteral("食品番号")).toString(),
                 QStringLiteral("00007-A"));
        QCOMPARE(foodex::field(ext, id, QStringLiteral("配布元")).toInt(), 2);
        // The group fields are not carried into the option file and read as 0 there. toInt gives 0
        // for Null too.
        QCOMPARE(foodex::field(ext, id, QStringLiteral("グループ１")).toInt(), 0);
        QCOMPARE(foodex::field(ext, id, QStringLiteral("グループ２")).toInt(), 0);
        // Every copied field, plus 廃棄率 and エネルギー, arrives equal to the source, Null included.
        for (const QString& f :
             FoodCopier::copiedFields() +
                 QStringList{QStringLiteral("廃棄率"), QStringLiteral("エネルギー")})
            QCOMPARE(foodex::field(ext, id, f), foodex::field(*system, source, f));

        // Back again: a new number, エネルギーＪ from エネルギー, the same values.
        CopyFoodsToSystem back(ext, *system);
        qint32 backId = 0;
        back.setOnCopied([&](const FoodCopier::Copied& c) { backId = c.newId; });
        back.setRename([](const FoodNames& n, const FoodCopier::Taken& taken) {
            FoodNames renamed = n;
            renamed.subdivision = ClashRename::next(
                n.subdivision,
                [&](const QString& s) {
                    return taken({n.group, n.name, s});
                },
                30);
            return std::optional(renamed);
        });
        QVERIFY(!back.run({item(ext, id)}).failure);
        // The import numbers the food afresh as 00001-A rather than keeping 00007-A. It recomputes
        // エネルギーＪ from エネルギー: 321 × 4.184 = 1343.064, stored as 1343.
        QCOMPARE(foodex::field(*system, backId, QStringLiteral("食品番号")).toString(),
                 QStringLiteral("00001-A"));
        QCOMPARE(foodex::field(*system, backId, QStringLiteral("エネルギーＪ")).toDouble(), 1343.0);
        QCOMPARE(foodex::field(*system, backId, QStringLiteral("細分")).toString(),
                 QStringLiteral("　玄米　(2)"));
        for (const QString& f : FoodCopier::copiedFields())
            QCOMPARE(foodex::field(*system, backId, f), foodex::field(*system, source, f));
    }

    void importNumbersFromTheLowestFree()
    {
        auto system = systemDb();
        // The system holds 00001-A, 00002-A, 00004-A and 01001. The three imports take the free
        // numbers from the lowest up, 00003-A, 00005-A and 00006-A, and the number 00001-A that
        // each food carries in the file is not kept.
        for (const char* n : {"00001-A", "00002-A", "00004-A", "01001"})
            foodex::insertFood(*system, foodex::food(QString::fromLatin1(n), QStringLiteral("x"), 1,
                                                     QString::fromLatin1(n)));
        auto file = OptionFile::require(optionPath());
        std::vector<Food> items;
        for (int i = 0; i < 3; ++i) {
            const qint32 id = foodex::insertFood((*file), foodex::food(QStringLiteral("f%1").arg(i),
                                                                       QStringLiteral("y"), 2,
                                                                       QStringLiteral("00001-A")));
            items.push_back(item((*file), id));
        }
        CopyFoodsToSystem copy((*file), *system);
        QStringList numbers;
        copy.setOnCopied([&](const FoodCopier::Copied& c) {
            numbers << foodex::field(*system, c.newId, QStringLiteral("食品番号")).toString();
        });
        const auto result = copy.run(items);
        QVERIFY(!result.failure);
        QCOMPARE(numbers, (QStringList{QStringLiteral("00003-A"), QStringLiteral("00005-A"),
                                       QStringLiteral("00006-A")}));
    }

    void clashAsksUntilFreeOrSkipped()
    {
        auto system = systemDb();
        // The system holds こめ/玄米 and こめ/玄米2. a clashes directly, and b clashes only through width
        // folding. c is free, and d clashes with c once c has been copied in this run.
        foodex::insertFood(*system, foodex::food(QStringLiteral("こめ"), QStringLiteral("玄米")));
        foodex::insertFood(*system, foodex::food(QStringLiteral("こめ"), QStringLiteral("玄米2")));
        auto file = OptionFile::require(optionPath());
        db::Database& ext = (*file);
        // Letter case and kana width do not make a name new, as in the entry form.
        const qint32 a =
            foodex::insertFood(ext, foodex::food(QStringLiteral("こめ"), QStringLiteral("玄米")));
        const qint32 b =
            foodex::insertFood(ext, foodex::food(QStringLiteral("ｺﾒ"), QStringLiteral("玄米")));
        const qint32 c =
            foodex::insertFood(ext, foodex::food(QStringLiteral("むぎ"), QStringLiteral("押麦")));
        const qint32 d =
            foodex::insertFood(ext, foodex::food(QStringLiteral("むぎ"), QStringLiteral("押麦")));

        QList<FoodNames> asked;
        // Answers are used in order, one per question.
        QList<std::optional<FoodNames>> answers{
            FoodNames{QStringLiteral("穀類"), QStringLiteral("こめ"),
                      QStringLiteral("玄米2")}, // clashes again
            FoodNames{QStringLiteral("豆類"), QStringLiteral("こめ"), QStringLiteral(" 新 ")},
            std::nullopt, // ｺﾒ 玄米: skip
            std::nullopt, // the second むぎ 押麦 clashes with the first one of this run
        };
        CopyFoodsToSystem copy(ext, *system);
        copy.setRename([&](const FoodNames& n, const FoodCopier::Taken& taken) {
            // What the copier asks about is what it found taken.
            if (!taken(n))
                qWarning("asked about a free name");
            asked << n;
            return answers.takeFirst();
        });
        QList<int> copiedIndexes;
        copy.setOnCopied([&](const FoodCopier::Copied& x) { copiedIndexes << x.index; });
        const auto result = copy.run({item(ext, a), item(ext, b), item(ext, c), item(ext, d)});
        QVERIFY(!result.failure);
        // a is copied after two questions (玄米2 is still taken, then the 豆類 name is free). b and d
        // are skipped, and c is copied without a question. asked therefore holds a twice, then b,
        // then d.
        QCOMPARE(result.copied, 2);
        QCOMPARE(result.skipped, 2);
        QCOMPARE(copiedIndexes, (QList<int>{0, 2}));
        QCOMPARE(asked.size(), 4);
        QCOMPARE(asked.at(1).subdivision, QStringLiteral("玄米2"));
        QCOMPARE(asked.at(2).name, QStringLiteral("ｺﾒ"));
        // The answer's blanks are trimmed to 新, and its group 豆類 replaces 穀類.
        const qint32 renamed = foodex::idOf(*system, QStringLiteral("こめ"), QStringLiteral("新"));
        QVERIFY(renamed > 0);
        QCOMPARE(foodex::field(*system, renamed, QStringLiteral("食品群")).toString(),
                 QStringLiteral("豆類"));
        QCOMPARE(foodex::foods(*system), 4L);
    }

    void noNumberLeftStopsAtThatFood()
    {
        auto system = systemDb();
        {
            // All the fill rows go in under one commit.
            db::Transaction fill(*system);
            db::Statement add =
                system->prepare(QStringLiteral("INSERT INTO 成分表 (食品番号, 食品群, 食品名, "
                                               "細分, 廃棄率) VALUES (?, '穀類', ?, 'x', 0)"));
            // Every number from 1 to LastFoodNumber is taken except 500. 一 gets 00500-A, and then
            // 二 finds no number, fails at index 1 with NoNumberLeft, and 三 is never tried.
            for (int n = 1; n <= schema::LastFoodNumber; ++n) {
                if (n != 500)
                    add.run({schema::foodNumber(n), QString::number(n)});
            }
            fill.commit();
        }
        auto file = OptionFile::require(optionPath());
        const std::vector<Food> items = threeFoods(*file);
        CopyFoodsToSystem copy((*file), *system);
        const auto result = copy.run(items);
        QCOMPARE(result.copied, 1);
        QVERIFY(result.failure);
        QCOMPARE(result.failure->kind, FoodCopier::Failure::Kind::NoNumberLeft);
        QCOMPARE(result.failure->index, 1);
        QVERIFY(result.failure->text().contains(QStringLiteral("【二　y】")));
        QVERIFY(result.failure->text().startsWith(QStringLiteral("追加件数が上限に達しました。")));
        QCOMPARE(foodex::field(*system,
                               foodex::idOf(*system, QStringLiteral("一"), QStringLiteral("y")),
                               QStringLiteral("食品番号"))
                     .toString(),
                 QStringLiteral("00500-A"));
        QCOMPARE(foodex::idOf(*system, QStringLiteral("二"), QStringLiteral("y")), 0);
        QCOMPARE(foodex::idOf(*system, QStringLiteral("三"), QStringLiteral("y")), 0);
    }

    void failureLeavesEveryFoodWholeOrAbsent_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<int>("batch");
        // inserted fires after the food's row and before its groups, and written fires after the
        // groups. With a batch of 256 all three foods share one batch, while with a batch of 1 一
        // is committed alone before 二 fails.
        QTest::newRow("after the row, before its groups") << "inserted" << 256;
        QTest::newRow("after the groups") << "written" << 256;
        QTest::newRow("in a later batch") << "inserted" << 1;
    }

    void failureLeavesEveryFoodWholeOrAbsent()
    {
        QFETCH(QString, point);
        QFETCH(int, batch);
        auto system = systemDb();
        auto file = OptionFile::require(optionPath());
        std::vector<Food> items;
        for (const char* name : {"一", "二", "三"}) {
            QVariantMap f = foodex::food(QString::fromUtf8(name), QStringLiteral("y"), 2);
            // A グループ１ of 0 makes each copy write its own key into the groups after inserting the
            // row, which is the step the two fault points fall around.
            f.insert(QStringLiteral("グループ１"), 0);
            items.push_back(item((*file), foodex::insertFood((*file), f)));
        }
        CopyFoodsToSystem copy((*file), *system);
        copy.setBatchSize(batch);
        // Throws a disk I/O error at the chosen point, and only for the second food.
        copy.setFaultHook([&](std::string_view at, int index) {
            if (index == 1 && at == point.toStdString())
                throw db::Error(db::err::DiskIo, QStringLiteral("injected"));
        });
        QList<qint32> told;
        copy.setOnCopied([&](const FoodCopier::Copied& c) { told << c.newId; });
        const auto result = copy.run(items);
        QVERIFY(result.failure);
        QCOMPARE(result.failure->index, 1);
        QCOMPARE(result.failure->number, db::err::DiskIo);
        QVERIFY(result.failure->text().contains(QStringLiteral("【二　y】")));
        // Whatever the batch size, only 一 counts as copied. Nothing of 二 stays, and 三 is not
        // copied.
        QCOMPARE(result.copied, 1);

        // What is on disk after the run: the first food whole, the others absent.
        const QString path = system->Name();
        // The handle is dropped and the file reopened, so the checks read what reached the disk
        // rather than state held in the connection.
        system.reset();
        auto reopened =
            db::DBEngine::instance().OpenDatabase(path, true, false, fixture::systemConnect());
        QCOMPARE(foodex::foods(*reopened), 1L);
        const qint32 first = foodex::idOf(*reopened, QStringLiteral("一"), QStringLiteral("y"));
        QCOMPARE(told, QList<qint32>{first});
        // 一 is whole: its グループ１ is its own key and it has the first number.
        QCOMPARE(foodex::field(*reopened, first, QStringLiteral("グループ１")).toInt(), first);
        QCOMPARE(foodex::field(*reopened, first, QStringLiteral("食品番号")).toString(),
                 QStringLiteral("00001-A"));
    }

    // A food fails, and then the batch before it cannot be made durable: the
    // failure must name the batch's first food, since none of it is on disk.
    void aBatchLostAtCommitIsNamedByItsFirstFood()
    {
        auto system = systemDb();
        auto file = OptionFile::require(optionPath());
        const std::vector<Food> items = threeFoods(*file);
        CopyFoodsToSystem copy((*file), *system);
        copy.setBatchSize(256);
        copy.setFaultHook([&](std::string_view at, int index) {
            // The fault fires at written for the third food and then at every commit, so the batch
            // holding 一 and 二 is lost as well.
            if ((at == "written" && index == 2) || at == "commit")
                throw db::Error(db::err::DiskIo, QStringLiteral("injected"));
        });
        int told = 0;
        copy.setOnCopied([&](const FoodCopier::Copied&) { ++told; });
        const auto result = copy.run(items);
        QVERIFY(result.failure);
        // The failure moves back to index 0, and nothing counts as copied. onCopied was not called
        // for any food of the batch that was never committed.
        QCOMPARE(result.failure->index, 0);
        QVERIFY(result.failure->text().contains(QStringLiteral("【一　y】")));
        QCOMPARE(result.copied, 0);
        QCOMPARE(told, 0);
        QCOMPARE(foodex::foods(*system), 0L);
    }

    void hostileValueIsRefusedByTheSystemFile()
    {
        // An option file written by someone else may hold what the system's fields
        // do not take: that food fails with the field named and nothing of it stays.
        auto system = systemDb();
        auto file = OptionFile::require(optionPath());
        db::Database& ext = (*file);
        ext.Execute(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
        const qint32 good =
            foodex::insertFood(ext, foodex::food(QStringLiteral("良"), QStringLiteral("y"), 2));
        const qint32 bad =
            foodex::insertFood(ext, foodex::food(QStringLiteral("悪"), QStringLiteral("y"), 300));
        CopyFoodsToSystem copy(ext, *system);
        const auto result = copy.run({item(ext, good), item(ext, bad)});
        QCOMPARE(result.copied, 1);
        QVERIFY(result.failure);
        // 300 does not fit the system's 配布元 field, so the error is NumericOverflow and its text
        // names 配布元. 良, copied before it, stays in the system.
        QCOMPARE(result.failure->number, db::err::NumericOverflow);
        QVERIFY(result.failure->text().contains(QStringLiteral("配布元")));
        QCOMPARE(foodex::foods(*system), 1L);
    }

    void optionFileIsChecked_data()
    {
        // Each kind of damage maps to the db::err number that OptionFile::require must throw.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("number");
        QTest::newRow("missing") << "missing" << db::err::FileNotFound;
        QTest::newRow("not a database") << "garbage" << db::err::UnrecognisedFormat;
        QTest::newRow("other marker") << "marker" << db::err::UnrecognisedFormat;
        QTest::newRow("empty marker table") << "nomarker" << db::err::NoCurrentRecord;
        QTest::newRow("food field missing") << "field" << db::err::NoSuchTable;
    }

    void optionFileIsChecked()
    {
        QFETCH(QString, damage);
        QFETCH(int, number);
        QString path = m_dir.filePath(QStringLiteral("bad%1.mdb").arg(++m_files));
        if (damage == QLatin1String("garbage")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        } else if (damage != QLatin1String("missing")) {
            CreateExternalDB(path);
            auto database = db::DBEngine::instance().defaultWorkspace().OpenDatabase(path);
            if (damage == QLatin1String("marker"))
                database->Execute(QStringLiteral("UPDATE 確認 SET 確認 = ?"),
                                  {QStringLiteral("ほか")});
            else if (damage == QLatin1String("nomarker"))
                database->Execute(QStringLiteral("DELETE FROM 確認"));
            else
                database->Execute(QStringLiteral("ALTER TABLE 成分表 DROP COLUMN 検索"));
        }
        // Any file that require accepts fails the case. A thrown error must carry the row's
        // number, and for a wrong marker also the fixed notOptionFileText.
        try {
            auto file = OptionFile::require(path);
            QVERIFY2(!file, "the file was accepted");
        } catch (const db::Error& e) {
            QCOMPARE(e.number(), number);
            if (damage == QLatin1String("marker"))
                QCOMPARE(e.description(), OptionFile::notOptionFileText());
        }
    }

    void deleteTakesExactlyTheFoodsGiven()
    {
        auto file = OptionFile::require(optionPath());
        QList<qint32> ids;
        for (int i = 0; i < 5; ++i)
            ids << foodex::insertFood(
                *file, foodex::food(QStringLiteral("f%1").arg(i), QStringLiteral("y")));
        QList<bool> found;
        // The ids come out of order and include an unknown 999. The callback reports found for
        // each in the order given, so three rows go and f2 and f3 remain.
        const auto outcome =
            OptionDeletion::run(*file, OptionDeletion::foods(), {ids[4], ids[1], ids[0], 999},
                                [&](int, bool f) { found << f; });
        QVERIFY(!outcome.error);
        QCOMPARE(outcome.deleted, 3);
        QCOMPARE(found, (QList<bool>{true, true, true, false}));
        QCOMPARE(foodex::foods(*file), 2L);
        QCOMPARE(foodex::field(*file, ids[2], QStringLiteral("食品名")).toString(),
                 QStringLiteral("f2"));
        QCOMPARE(foodex::field(*file, ids[3], QStringLiteral("食品名")).toString(),
                 QStringLiteral("f3"));
    }

    void listInKeyOrderWithProgress()
    {
        auto system = systemDb();
        QList<qint32> ids;
        // Four foods with 配布元 1, 3, Null and 2, each named with blanks around it.
        for (const QVariant& source : {QVariant(1), QVariant(3), QVariant(), QVariant(2)}) {
            QVariantMap f = foodex::food(QStringLiteral(" f "), QStringLiteral("y"));
            f.insert(QStringLiteral("配布元"), source);
            ids << foodex::insertFood(*system, f);
        }
        QList<int> ticks;
        const auto foods = FoodList::foods(*system, [&](int percent) { ticks << percent; });
        QList<qint32> seen;
        QStringList sources;
        for (const Food& f : foods) {
            seen << f.sourceId;
            sources << f.distribution;
        }
        // FoodList::foods returns the foods in key order, with 配布元 as text (Null becomes empty)
        // and names not trimmed.
        QCOMPARE(seen, ids);
        QCOMPARE(sources, (QStringList{"1", "3", "", "2"}));
        QCOMPARE(foods.front().names.name, QStringLiteral(" f ")); // as listed; the copy trims
        // Progress is reported after each food, so four foods give 25, 50, 75 and 100.
        QCOMPARE(ticks, (QList<int>{25, 50, 75, 100}));
    }
};

QTEST_GUILESS_MAIN(TestFoodExchange)
#include "tst_foodexchange.moc"
