/*
 * Exercises DishTransfer between a system database and an option file in both directions, together
 * with OptionDeletion, ClashRename and DishList::trimBlanks. Each test case gets a fresh pair of
 * databases from init(), seeded with one system category and two initial-data foods, and cleanup()
 * releases them. The run() helper performs one transfer with a handler that answers clash
 * questions from a scripted rename queue and records every question, result and final name. The
 * tests then query the target file through rows() and count() to check exactly which rows were
 * written or left alone.
 */
#include "ExchangeFixture.h"
#include "exchange/ClashRename.h"
#include "exchange/DishList.h"
#include "exchange/DishTransfer.h"
#include "exchange/OptionDeletion.h"
#include "exchange/OptionFile.h"
#include "platform/db/DbError.h"

#include <QFile>
#include <QTest>

using namespace exfix;
using Direction = DishTransfer::Direction;
using Result = DishTransfer::Result;

// Registers Direction with the meta-type system so it can be a QTest data column and be read back
// with QFETCH in aFailureInsideADishLeavesNoHalfDish.
Q_DECLARE_METATYPE(Direction)

namespace {

// What a run did, dish by dish.
struct Run {
    // The summary transfer.run returns; the tests read its error, copied, failedIndex and kept
    // members.
    DishTransfer::Outcome outcome;
    QList<Result> results;
    QStringList names; // final name of each dish reported
    QStringList asked; // names the rename handler was asked about
};

// Finds the DishRef with the given id by a linear scan of the list DishList builds for the chosen
// side, so the ref matches what a real caller would pass.
DishRef refOf(db::Database& database, bool system, qint64 id)
{
    const auto list = system ? DishList::systemDishes(database) : DishList::optionDishes(database);
    for (const DishRef& d : list) {
        if (d.id == id)
            return d;
    }
    // A default DishRef when the id is not in the list.
    return {};
}

} // namespace

class TestDishTransfer : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Bumped in init() so each case, and each data row, gets its own file names inside the one
    // temporary directory, which lives as long as the test object.
    int m_case = 0;
    std::unique_ptr<db::Database> m_system;
    std::unique_ptr<db::Database> m_option;
    // Category id under which systemDish() files every system dish.
    qint64 m_main = 0;  // system category 主菜
    // Foods with source 0, the only source extendedFoodsStayHome lets leave the system, so dishes
    // using them copy without refusal.
    qint64 m_food0 = 0; // initial-data foods
    qint64 m_food0b = 0;

    // renames is taken by value, so each call consumes its own queue. The handler lambdas capture
    // r and renames by reference, which holds because the transfer is built, run and destroyed
    // inside this call.
    Run run(Direction direction, const std::vector<DishRef>& dishes, QStringList renames = {},
            DishTransfer::FaultHook fault = {})
    {
        Run r;
        DishTransfer::Handler handler;
        // Each clash question records the proposed name, then pops the next scripted answer. An
        // empty queue answers nullopt, which the tests expect to end as Result::Skipped.
        handler.rename = [&](const DishRef&, const QString& name) -> std::optional<QString> {
            r.asked << name;
            if (renames.isEmpty())
                return std::nullopt;
            return renames.takeFirst();
        };
        // Called once per dish that gets a result. The index and the trailing id are ignored, and
        // only the result and the final name are kept.
        handler.done = [&](int, const DishRef&, Result result, const QString& name, qint64) {
            r.results << result;
            r.names << name;
        };
        DishTransfer transfer(*m_system, *m_option, direction);
        // The hook may be empty, which is the default for every test except the failure-injection
        // one.
        transfer.setFaultHook(std::move(fault));
        r.outcome = transfer.run(dishes, handler);
        return r;
    }

    // System dishes always go under m_main, by category id. The source defaults to 1.
    qint64 systemDish(const QString& name, int source = 1, const QList<qint64>& foods = {},
                      const QList<Step>& steps = {})
    {
        return addDish(*m_system, true, m_main, name, source, foods, steps);
    }

    // Option dishes take their category as text rather than as an id, which lets the import tests
    // feed category names that need trimming or creating. The source defaults to 2.
    qint64 optionDish(const QString& category, const QString& name, int source = 2,
                      const QList<qint64>& foods = {}, const QList<Step>& steps = {})
    {
        return addDish(*m_option, false, category, name, source, foods, steps);
    }

    // Every row of a dish in either file, for "whole or absent".
    QStringList dishRows(db::Database& database, const QString& name)
    {
        // Starts with the dish-name ids, then appends the ingredient and step rows of each. A dish
        // with two ingredients and two steps gives 1 + 2 + 2 = 5 rows.
        QStringList all =
            rows(database, QStringLiteral("SELECT 料理名ID FROM 料理名 WHERE 料理名 = ?"), {name});
        // Iterates a copy because the loop appends to all. Walking all itself would revisit the
        // appended rows as if they were ids.
        for (const QString& id : QStringList(all)) {
            all << rows(
                database,
                QStringLiteral(
                    "SELECT 成分表ID, 分量, 調理法ID FROM 材料 WHERE 料理名ID = ? ORDER BY 材料ID"),
                {id});
            all << rows(database,
                        QStringLiteral("SELECT 順番, 作り方, 写真ファイル FROM レシピ WHERE "
                                       "料理名ID = ? ORDER BY レシピID"),
                        {id});
        }
        return all;
    }

private Q_SLOTS:
    void init()
    {
        // A failed check in init() fails the current case before it runs.
        QVERIFY(m_dir.isValid());
        ++m_case;
        const QString systemPath = m_dir.filePath(QStringLiteral("WQSD13_%1.mdb").arg(m_case));
        // The system file is created and its handle closed before openSystem reopens it.
        fixture::createSystemDatabase(systemPath)->Close();
        m_system = openSystem(systemPath);
        m_option = newOptionFile(m_dir.filePath(QStringLiteral("option_%1.mdb").arg(m_case)));
        m_main = addCategory(*m_system, QStringLiteral("主菜"));
        // Two distinct initial-data foods, so the ingredient rows of one dish can be told apart in
        // order.
        m_food0 = addFood(*m_system, 0);
        m_food0b = addFood(*m_system, 0);
    }

    void cleanup()
    {
        // Drops both handles before the next init() opens new files.
        m_option.reset();
        m_system.reset();
    }

    void exportWritesTheWholeDishUnderNewKeys()
    {
        // Taken keys in the option file, so the new ones cannot match the source's.
        optionDish(QStringLiteral("汁物"), QStringLiteral("みそ汁"));
        optionDish(QStringLiteral("汁物"), QStringLiteral("すまし汁"));
        // The padded name must arrive trimmed, since the query below selects the plain name.
        const qint64 id = systemDish(QStringLiteral("  肉じゃが  "), 1, {m_food0, m_food0b},
                                     {{1, QStringLiteral("切る"), QStringLiteral("a.jpg")},
                                      {2, QStringLiteral("煮る"), QVariant()}});
        const DishRef dish = refOf(*m_system, true, id);
        const Run r = run(Direction::ToOption, {dish});
        QVERIFY(!r.outcome.error);
        QCOMPARE(r.results, QList<Result>{Result::Copied});
        const QStringList written = rows(
            *m_option,
            QStringLiteral(
                "SELECT 料理名ID, 料理分類, 料理名, 配布元 FROM 料理名 WHERE 料理名 = '肉じゃが'"));
        QCOMPARE(written.size(), 1);
        const QString newId = written.first().section(QLatin1Char('|'), 0, 0);
        // The two option dishes made above hold ids 1 and 2, so the copy must take the next free
        // key, 3, rather than carry the source id.
        QCOMPARE(newId, QStringLiteral("3"));
        // The category travels as its name 主菜 and the source 1 is kept.
        QCOMPARE(written.first().section(QLatin1Char('|'), 1), QStringLiteral("主菜|肉じゃが|1"));
        // Ingredients must keep their order, food ids, amounts and cooking method ids under the
        // new dish key.
        QCOMPARE(
            rows(
                *m_option,
                QStringLiteral(
                    "SELECT 成分表ID, 分量, 調理法ID FROM 材料 WHERE 料理名ID = ? ORDER BY 材料ID"),
                {newId}),
            (QStringList{QStringLiteral("%1|12.5|1").arg(m_food0),
                         QStringLiteral("%1|13.5|2").arg(m_food0b)}));
        // A null photo must stay null, which rows() prints as <null>, rather than becoming an
        // empty string.
        QCOMPARE(rows(*m_option,
                      QStringLiteral("SELECT 順番, 作り方, 写真ファイル FROM レシピ WHERE 料理名ID "
                                     "= ? ORDER BY レシピID"),
                      {newId}),
                 (QStringList{QStringLiteral("1|切る|a.jpg"), QStringLiteral("2|煮る|<null>")}));
    }

    void importCreatesAMissingCategoryOnce()
    {
        optionDish(QStringLiteral("汁物"), QStringLiteral("みそ汁"), 2, {m_food0});
        // ' 汁物 ' trims to the same category as 汁物, so the two must share one new system category.
        optionDish(QStringLiteral(" 汁物 "), QStringLiteral("すまし汁"), 3);
        optionDish(QStringLiteral("主菜"), QStringLiteral("焼き魚"), 2);
        const long categoriesBefore = count(*m_system, QStringLiteral("SELECT * FROM 料理分類"));
        const Run r = run(Direction::ToSystem, DishList::optionDishes(*m_option));
        QVERIFY(!r.outcome.error);
        QCOMPARE(r.outcome.copied, 3);
        // Only 汁物 is new; 主菜 already exists from init().
        QCOMPARE(count(*m_system, QStringLiteral("SELECT * FROM 料理分類")), categoriesBefore + 1);
        // Ordered by the new ids, these rows show the order in which optionDishes listed the
        // dishes, which is not the order they were added above.
        QCOMPARE(
            rows(*m_system,
                 QStringLiteral("SELECT 料理名, 料理分類, 配布元 FROM 料理名 INNER JOIN 料理分類 "
                                "ON 料理名.料理分類ID = 料理分類.料理分類ID ORDER BY 料理名ID")),
            (QStringList{QStringLiteral("すまし汁|汁物|3"), QStringLiteral("焼き魚|主菜|2"),
                         QStringLiteral("みそ汁|汁物|2")}));
        // The existing 主菜 category is reused, not duplicated.
        QCOMPARE(count(*m_system, QStringLiteral("SELECT * FROM 料理分類 WHERE 料理分類 = '主菜'")),
                 1L);
    }

    void namesTravelAndClashExactly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("quote") << QStringLiteral("母'の味");
        QTest::newRow("double quote") << QStringLiteral("\"特製\"カレー");
        QTest::newRow("semicolon and comment") << QStringLiteral("a'; DROP TABLE 料理名; --");
        // These survive because trimBlanks keeps U+3000, as trimmingKeepsFullWidthSpaces checks.
        QTest::newRow("full-width spaces") << QStringLiteral("　鍋　焼き　");
        QTest::newRow("percent and underscore") << QStringLiteral("100%_果汁");
    }

    void namesTravelAndClashExactly()
    {
        QFETCH(QString, name);
        const DishRef dish = refOf(*m_system, true, systemDish(name));
        QCOMPARE(run(Direction::ToOption, {dish}).results, QList<Result>{Result::Copied});
        QCOMPARE(rows(*m_option, QStringLiteral("SELECT 料理名 FROM 料理名")), QStringList{name});
        // Exporting the same dish again clashes. The handler is asked about the exact name and,
        // with no rename queued, skips, leaving one row.
        const Run again = run(Direction::ToOption, {dish});
        QCOMPARE(again.asked, QStringList{name});
        QCOMPARE(again.results, QList<Result>{Result::Skipped});
        QCOMPARE(count(*m_option, QStringLiteral("SELECT * FROM 料理名")), 1L);
        // The system table must still exist after the DROP TABLE text made the round trip.
        QVERIFY(m_system->hasTable(QStringLiteral("料理名")));
    }

    void clashes_data()
    {
        // Columns: option names present beforehand, system dishes exported in order, scripted
        // renames, names the handler should be asked about, and the final option names by id.
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("dishes");
        QTest::addColumn<QStringList>("renames");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("after");
        // Builds a QStringList from UTF-16 literals, so the Japanese names need no source-encoding
        // assumptions.
        const auto l = [](std::initializer_list<const char16_t*> items) {
            QStringList list;
            for (const char16_t* i : items)
                list << QString::fromUtf16(i);
            return list;
        };
        QTest::newRow("free name")
            << l({u"カレー"}) << l({u"シチュー"}) << l({}) << l({}) << l({u"カレー", u"シチュー"});
        QTest::newRow("skip") << l({u"カレー"}) << l({u"カレー"}) << l({}) << l({u"カレー"})
                              << l({u"カレー"});
        QTest::newRow("rename") << l({u"カレー"}) << l({u"カレー"}) << l({u"カレー２"})
                                << l({u"カレー"}) << l({u"カレー", u"カレー２"});
        // The rename ハヤシ clashes too, so the handler is asked a second time, now about ハヤシ, and
        // its second answer ハヤシ２ is stored.
        QTest::newRow("new name taken too, asked again")
            << l({u"カレー", u"ハヤシ"}) << l({u"カレー"}) << l({u"ハヤシ", u"ハヤシ２"})
            << l({u"カレー", u"ハヤシ"}) << l({u"カレー", u"ハヤシ", u"ハヤシ２"});
        // PASTA clashes with the stored Pasta even though the letters differ in case, and it is
        // skipped.
        QTest::newRow("letter case is no difference")
            << l({u"Pasta"}) << l({u"PASTA"}) << l({}) << l({u"PASTA"}) << l({u"Pasta"});
        // The second おでん clashes with the first one written earlier in the same run.
        QTest::newRow("a name written in the run is seen")
            << l({}) << l({u"おでん", u"おでん"}) << l({}) << l({u"おでん"}) << l({u"おでん"});
    }

    void clashes()
    {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, dishes);
        QFETCH(QStringList, renames);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, after);
        for (const QString& name : existing)
            optionDish(QStringLiteral("主菜"), name);
        std::vector<DishRef> refs;
        for (const QString& name : dishes)
            refs.push_back(refOf(*m_system, true, systemDish(name)));
        const Run r = run(Direction::ToOption, refs, renames);
        QVERIFY(!r.outcome.error);
        QCOMPARE(r.asked, asked);
        QStringList stored =
            rows(*m_option, QStringLiteral("SELECT 料理名 FROM 料理名 ORDER BY 料理名ID"));
        QCOMPARE(stored, after);
    }

    void extendedFoodsStayHome_data()
    {
        // Food source codes 0 to 3. Only the initial data (0) may be exported.
        QTest::addColumn<int>("foodSource");
        QTest::addColumn<bool>("refused");
        QTest::newRow("initial data") << 0 << false;
        QTest::newRow("user's own") << 1 << true;
        QTest::newRow("redistributable") << 2 << true;
        QTest::newRow("forbidden") << 3 << true;
    }

    void extendedFoodsStayHome()
    {
        QFETCH(int, foodSource);
        QFETCH(bool, refused);
        // The name is taken as well: the refusal comes before any question.
        optionDish(QStringLiteral("主菜"), QStringLiteral("炒め物"));
        const qint64 food = addFood(*m_system, foodSource);
        const DishRef dish =
            refOf(*m_system, true, systemDish(QStringLiteral("炒め物"), 1, {m_food0, food}));
        // A rename is queued, but a refused dish must never reach the clash question that would
        // use it.
        const Run r = run(Direction::ToOption, {dish}, {QStringLiteral("炒め物２")});
        QCOMPARE(r.results, QList<Result>{refused ? Result::ExtendedFood : Result::Copied});
        QCOMPARE(r.asked.isEmpty(), refused);
        QCOMPARE(count(*m_option, QStringLiteral("SELECT * FROM 料理名")), refused ? 1L : 2L);
        // A refused dish writes no ingredient rows. A copied one writes its two, and the
        // pre-existing option dish has none.
        QCOMPARE(count(*m_option, QStringLiteral("SELECT * FROM 材料")), refused ? 0L : 2L);
    }

    void importRefusesAFoodTheSystemLacks()
    {
        // Food 99999 does not exist in the system database, so this dish must be refused on
        // import.
        optionDish(QStringLiteral("主菜"), QStringLiteral("謎の煮物"), 2, {m_food0, 99999},
                   {{1, QStringLiteral("煮る"), QString()}});
        optionDish(QStringLiteral("主菜"), QStringLiteral("焼き魚"), 2, {m_food0});
        // The name is taken as well: the refusal comes before any question.
        const qint64 home = systemDish(QStringLiteral("謎の煮物"));
        const long categories = count(*m_system, QStringLiteral("SELECT * FROM 料理分類"));
        const Run r = run(Direction::ToSystem, DishList::optionDishes(*m_option),
                          {QStringLiteral("謎の煮物２")});
        QVERIFY(!r.outcome.error);
        QVERIFY(r.asked.isEmpty());
        // Results arrive in the order optionDishes listed the dishes, each paired with its final
        // name.
        QCOMPARE(r.names, (QStringList{QStringLiteral("焼き魚"), QStringLiteral("謎の煮物")}));
        QCOMPARE(r.results, (QList<Result>{Result::Copied, Result::UnknownFood}));
        // LIKE with the name plus % shows no renamed copy appeared; only the system's own dish
        // carries the name.
        QCOMPARE(rows(*m_system, QStringLiteral("SELECT 料理名ID FROM 料理名 WHERE 料理名 LIKE ?"),
                      {QStringLiteral("謎の煮物%")}),
                 QStringList{QString::number(home)});
        // No category was created, and 主菜 already existed.
        QCOMPARE(count(*m_system, QStringLiteral("SELECT * FROM 料理分類")), categories);
        // The user-facing text names the refused dish between 【 and 】.
        QVERIFY(DishTransfer::unknownFoodText(QStringLiteral("謎の煮物"))
                    .contains(QStringLiteral("【謎の煮物】")));
    }

    void aFailureInsideADishLeavesNoHalfDish_data()
    {
        // Six rows: each direction combined with each kind of write the fault hook can interrupt.
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<QString>("step");
        QTest::newRow("export, after the dish row")
            << Direction::ToOption << QStringLiteral("dish");
        QTest::newRow("export, after an ingredient")
            << Direction::ToOption << QStringLiteral("ingredient");
        QTest::newRow("export, after a step") << Direction::ToOption << QStringLiteral("step");
        QTest::newRow("import, after the dish row")
            << Direction::ToSystem << QStringLiteral("dish");
        QTest::newRow("import, after an ingredient")
            << Direction::ToSystem << QStringLiteral("ingredient");
        QTest::newRow("import, after a step") << Direction::ToSystem << QStringLiteral("step");
    }

    void aFailureInsideADishLeavesNoHalfDish()
    {
        QFETCH(Direction, direction);
        QFETCH(QString, step);
        const QList<Step> steps{{1, QStringLiteral("切る"), QString()},
                                {2, QStringLiteral("焼く"), QString()}};
        std::vector<DishRef> dishes;
        const QStringList names{QStringLiteral("一品目"), QStringLiteral("二品目"),
                                QStringLiteral("三品目")};
        for (const QString& name : names) {
            if (direction == Direction::ToOption)
                dishes.push_back(
                    refOf(*m_system, true, systemDish(name, 1, {m_food0, m_food0b}, steps)));
            else
                dishes.push_back(refOf(*m_option, false,
                                       optionDish(QStringLiteral("新分類") + name, name, 2,
                                                  {m_food0, m_food0b}, steps)));
        }
        db::Database& target = direction == Direction::ToOption ? *m_option : *m_system;
        const long categories = count(*m_system, QStringLiteral("SELECT * FROM 料理分類"));
        const long ingredients = count(target, QStringLiteral("SELECT * FROM 材料"));
        int seen = 0;
        // The hook receives the dish index and a step label. seen counts matching calls for dish 1
        // only, so 'dish' throws at once, while 'ingredient' and 'step' throw on the second of the
        // two, after part of the dish is written.
        const Run r = run(direction, dishes, {}, [&](int index, std::string_view at) {
            // The second dish fails at the second time the step comes round
            // (the first for the dish row).
            if (index == 1 && at == step.toStdString() &&
                (++seen == 2 || step == QLatin1String("dish")))
                throw db::Error(db::err::DiskIo, QStringLiteral("書き込みに失敗しました。"));
        });
        // The run stops with the error, names dish 1 as failed and reports that earlier dishes
        // were kept.
        QVERIFY(r.outcome.error);
        QCOMPARE(r.outcome.failedIndex, 1);
        QVERIFY(r.outcome.kept);
        QVERIFY(r.outcome.error->description().contains(QStringLiteral("【二品目】")));
        // Only the first dish gets a result; the third is never tried.
        QCOMPARE(r.results, QList<Result>{Result::Copied});
        // The first dish is whole: 1 name row, 2 ingredients and 2 steps.
        QCOMPARE(dishRows(target, names[0]).size(), 5);
        QVERIFY(dishRows(target, names[1]).isEmpty());
        QVERIFY(dishRows(target, names[2]).isEmpty());
        // Exactly the first dish's two ingredients were added, so none of the failed dish's
        // remain.
        QCOMPARE(count(target, QStringLiteral("SELECT * FROM 材料")), ingredients + 2);
        if (direction == Direction::ToSystem)
            QCOMPARE(count(*m_system, QStringLiteral("SELECT * FROM 料理分類")), categories + 1);
    }

    void aDamagedValueInTheOptionFileFailsOnlyItsDish()
    {
        const qint64 good =
            optionDish(QStringLiteral("主菜"), QStringLiteral("良い料理"), 2, {m_food0});
        const qint64 bad =
            optionDish(QStringLiteral("主菜"), QStringLiteral("悪い料理"), 2, {m_food0, m_food0b});
        // The handle is dropped so rawExec can rewrite the file directly.
        const QString path = m_option->Name();
        m_option.reset();
        // A file whose maker dropped the checks: the value reaches the copy.
        QVERIFY(rawExec(
            path, QStringLiteral(
                      "ALTER TABLE 材料 RENAME TO 材料_old; "
                      "CREATE TABLE 材料 (材料ID INTEGER PRIMARY KEY AUTOINCREMENT, 料理名ID, "
                      "成分表ID, 分量, 調理法ID); "
                      "INSERT INTO 材料 SELECT * FROM 材料_old; DROP TABLE 材料_old; "
                      "UPDATE 材料 SET 分量 = 'たくさん' WHERE 料理名ID = %1 AND 成分表ID = %2")
                      .arg(bad)
                      .arg(m_food0b)));
        // Reopens the altered file for the transfer.
        m_option = db::DBEngine::instance().defaultWorkspace().OpenDatabase(path);
        const Run r =
            run(Direction::ToSystem, {refOf(*m_option, false, good), refOf(*m_option, false, bad)});
        QVERIFY(r.outcome.error);
        QCOMPARE(r.outcome.failedIndex, 1);
        QVERIFY(r.outcome.kept);
        // The dish holding the text amount 'たくさん' fails as a whole, and the good dish before it
        // stays.
        QVERIFY(dishRows(*m_system, QStringLiteral("悪い料理")).isEmpty());
        // The good dish is 1 name row plus 1 ingredient.
        QCOMPARE(dishRows(*m_system, QStringLiteral("良い料理")).size(), 2);
    }

    void longRunsCopyEveryRowOfEveryDish()
    {
        // Enough dishes for the source rows to be read in one pass.
        std::vector<DishRef> dishes;
        // One transaction around the 100 inserts, so they commit together.
        m_system->BeginTrans();
        // Sources alternate between 1 and 2, each dish has i % 4 ingredients (0 to 3) and i % 3
        // steps (0 to 2), so empty and multi-row cases are mixed.
        for (int i = 0; i < 100; ++i)
            systemDish(QStringLiteral("料理%1").arg(i), 1 + i % 2, QList<qint64>(i % 4, m_food0),
                       QList<Step>(i % 3, Step{i, QStringLiteral("手順%1").arg(i), QVariant()}));
        m_system->CommitTrans();
        const Run r = run(Direction::ToOption, DishList::systemDishes(*m_system));
        QCOMPARE(r.outcome.copied, 100);
        const QString perDish = QStringLiteral(
            "SELECT 料理名, (SELECT count(*) FROM 材料 WHERE 材料.料理名ID = 料理名.料理名ID), "
            "(SELECT group_concat(作り方) FROM レシピ WHERE レシピ.料理名ID = 料理名.料理名ID), "
            "配布元 "
            "FROM 料理名 ORDER BY 料理名");
        // Matched by name, each dish must have the same ingredient count, step texts and source on
        // both sides.
        QCOMPARE(rows(*m_option, perDish), rows(*m_system, perDish));
    }

    void deletionTakesTheDishWithItsRows()
    {
        const QList<Step> steps{{1, QStringLiteral("切る"), QString()}};
        const qint64 a =
            optionDish(QStringLiteral("主菜"), QStringLiteral("A"), 2, {m_food0}, steps);
        const qint64 b =
            optionDish(QStringLiteral("主菜"), QStringLiteral("B"), 2, {m_food0, m_food0b}, steps);
        const qint64 c =
            optionDish(QStringLiteral("主菜"), QStringLiteral("C"), 2, {m_food0}, steps);
        QList<bool> found;
        // 424242 is an id with no dish. The callback reports, for each requested id in order,
        // whether it was found.
        const auto outcome = OptionDeletion::run(*m_option, OptionDeletion::dishes(),
                                                 {c, 424242, a}, [&](int, bool f) { found << f; });
        QVERIFY(!outcome.error);
        // Only the two existing dishes count as deleted.
        QCOMPARE(outcome.deleted, 2);
        QCOMPARE(found, (QList<bool>{true, false, true}));
        QCOMPARE(rows(*m_option, QStringLiteral("SELECT 料理名 FROM 料理名")),
                 QStringList{QStringLiteral("B")});
        // Only B's rows remain in both child tables, so deleting a dish removed its ingredients
        // and steps.
        QCOMPARE(rows(*m_option,
                      QStringLiteral(
                          "SELECT DISTINCT 料理名ID FROM 材料 UNION SELECT 料理名ID FROM レシピ")),
                 QStringList{QString::number(b)});
    }

    void clashRenameStaysWithinTheField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first free")
            << QStringLiteral("親子丼") << QStringList{} << QStringLiteral("親子丼(2)");
        QTest::newRow("next free")
            << QStringLiteral("親子丼")
            << QStringList{QStringLiteral("親子丼(2)"), QStringLiteral("親子丼(3)")}
            << QStringLiteral("親子丼(4)");
        const QString thirty = QString(30, QChar(u'あ'));
        // Thirty characters are cut to 27 so that adding (2) gives 30, the length the expected
        // value implies as the limit.
        QTest::newRow("full field")
            << thirty << QStringList{} << QString(27, QChar(u'あ')) + QStringLiteral("(2)");
        // 26 あ plus two 𩸽, each a surrogate pair, is 30 UTF-16 units. Cutting at 27 would split
        // the first pair, so the base drops to 26 and the result is 29 units.
        QTest::newRow("no half character at the cut")
            << QString(26, QChar(u'あ')) + QStringLiteral("𩸽𩸽") << QStringList{}
            << QString(26, QChar(u'あ')) + QStringLiteral("(2)");
    }

    void clashRenameStaysWithinTheField()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        const QString next =
            ClashRename::next(name, [&](const QString& n) { return taken.contains(n); });
        QCOMPARE(next, expected);
        QVERIFY(next.size() <= ClashRename::DishNameSize);
    }

    void trimmingKeepsFullWidthSpaces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks") << QStringLiteral("  鍋  ") << QStringLiteral("鍋");
        QTest::newRow("full-width") << QStringLiteral("　鍋　") << QStringLiteral("　鍋　");
        QTest::newRow("only blanks") << QStringLiteral("   ") << QString();
    }

    void trimmingKeepsFullWidthSpaces()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DishList::trimBlanks(text), expected);
    }
};

// Runs the suite without a GUI application. The .moc include is needed because this .cpp declares
// a Q_OBJECT class.
QTEST_GUILESS_MAIN(TestDishTransfer)
#include "tst_dishtransfer.moc"
