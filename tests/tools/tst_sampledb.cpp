/*
 * Runs the wqs-sampledb tool as a separate process and checks the databases it writes by opening
 * them with the system password and querying them. initTestCase builds one database with default
 * options that later tests only read; tests that change data or need other options write their own
 * file into the same temporary folder. The checks cover the published foods against the CSV in
 * WQS_TEST_DATA, the user foods, password and PWCK, indexes and cascading relations, the rows the
 * deletion dialog relies on, table sizes per option, reproducibility by seed, and the tool's
 * refusals of bad or existing output.
 */
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "schema/Schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace db;

namespace {

// The executable's name, looked up in the folder given by WQS_BIN_DIR.
const QString Program = QStringLiteral("wqs-sampledb");

// exitCode stays -1 when the process times out or crashes, so a test expecting 0 and one expecting
// a positive code both fail then.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run runTool(const QStringList& arguments)
{
    QProcess process;
    process.start(qEnvironmentVariable("WQS_BIN_DIR") + QLatin1Char('/') + Program, arguments);
    Run run;
    // Waits up to two minutes; on a timeout or abnormal exit the default Run is returned with
    // empty output.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

std::unique_ptr<Database> openSystem(const QString& path)
{
    return DBEngine::instance().OpenDatabase(
        path, false, false, QStringLiteral(";pwd=") + schema::SystemDatabasePassword);
}

// First column of the first row, or an invalid QVariant when the query yields no row.
QVariant scalar(Database& database, const QString& sql, const QVariantList& params = {})
{
    Statement s = database.prepare(sql);
    s.bindAll(params);
    return s.step() ? s.value(0) : QVariant();
}

// No row or Null gives 0, since an invalid QVariant converts to 0; also used to read a single ID.
qint64 count(Database& database, const QString& sql, const QVariantList& params = {})
{
    return scalar(database, sql, params).toLongLong();
}

// Every row as a list of its column values in order; QVariant keeps Null apart from empty text.
QList<QVariantList> rows(Database& database, const QString& sql, const QVariantList& params = {})
{
    Statement s = database.prepare(sql);
    s.bindAll(params);
    QList<QVariantList> result;
    while (s.step()) {
        QVariantList row;
        for (int c = 0; c < s.columnCount(); ++c)
            row << s.value(c);
        result << row;
    }
    return result;
}

// The engine error number thrown by f, or 0 when f returns normally; exceptions of other types
// pass through.
int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.number();
    }
    return 0;
}

// An unreadable file yields an empty result.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The published names by food number, blanks collapsed as words are separated.
QHash<QString, QString> publishedNames()
{
    QHash<QString, QString> names;
    QFile file(qEnvironmentVariable("WQS_TEST_DATA") +
               QStringLiteral("/food-composition-2020/body.csv"));
    if (!file.open(QIODevice::ReadOnly))
        return names;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Column 1 holds the food number and column 3 the name; lines with four or fewer cells, such
    // as a trailing empty line, are skipped. A name cell "a   b" is stored as "a b".
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char(','));
        if (cells.size() > 3)
            names.insert(cells.at(1),
                         cells.at(3).split(blanks, Qt::SkipEmptyParts).join(QLatin1Char(' ')));
    }
    return names;
}

} // namespace

class TestSampleDb : public QObject {
    Q_OBJECT

private:
    // Lives for the whole test case, so every file written below shares one folder removed at the
    // end.
    QTemporaryDir m_dir;
    // Other tests open this file read-only or copy it, which keeps its contents fixed for the
    // whole run.
    QString m_default; // made once with the default options, never changed

    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_default = path(QStringLiteral("WQSD13.mdb"));
        // The tool's report must list the food table as its name followed by a space and a count,
        // the same form sizesFollowOptions checks.
        const Run run = runTool({m_default});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral("成分表 ")), qPrintable(run.out));
    }

    void publishedFoodsAreInitialData()
    {
        const QHash<QString, QString> published = publishedNames();
        // An empty result, when the CSV cannot be read, fails here instead of passing the loop
        // vacuously.
        QCOMPARE(published.size(), 2478);
        auto database = openSystem(m_default);
        // 配布元 = 0 selects the published rows; user foods carry other values.
        const auto foods = rows(
            *database, QStringLiteral("SELECT 食品番号, 食品群, 食品名, 細分, 補足 FROM 成分表 "
                                      "WHERE 配布元 = 0"));
        QCOMPARE(foods.size(), 2478);
        QSet<QString> seen;
        for (const QVariantList& food : foods) {
            const QString number = food.at(0).toString();
            QVERIFY2(published.contains(number), qPrintable(number));
            seen.insert(number);
            // The group comes from the number's first two digits: "01001" gives 1, so index 0 of
            // schema::foodGroups().
            QCOMPARE(food.at(1).toString(), schema::foodGroups().at(number.left(2).toInt() - 1));
            // The names are the published words; a shortened sub-division is a
            // readable start of them, perhaps with a distinguishing "～n".
            const QString full = published.value(number);
            const QString name = food.at(2).toString();
            QString sub = food.at(3).toString();
            QVERIFY2(full.startsWith(name), qPrintable(number));
            // rest is whatever the full name adds after the stored food name; an empty rest
            // requires the placeholder "－" as sub-division.
            const QString rest = full.mid(name.size()).trimmed();
            if (rest.isEmpty()) {
                QCOMPARE(sub, QStringLiteral("－"));
                continue;
            }
            if (sub == rest)
                continue;
            // Only a sub-division that differs from rest requires 補足 to hold the full name.
            QCOMPARE(food.at(4).toString(), full); // the full name stays beside it
            // A trailing ～ with digits is dropped, e.g. "abc～2" becomes "abc", before requiring a
            // start of rest that is either all of it or at least 20 characters long.
            sub.remove(QRegularExpression(QStringLiteral("～\\d+$")));
            QVERIFY2(rest.startsWith(sub) && (sub == rest || sub.size() >= 20),
                     qPrintable(number + QLatin1Char(' ') + sub));
        }
        // Equal to the row count, so no number repeats among the published rows.
        QCOMPARE(seen.size(), 2478);
    }

    void publishedValues_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        // Values as the published table gives them, through the mapping of its README.
        auto row = [](const char* number, const char* field, const QVariant& expected) {
            QTest::addRow("%s %s", number, field)
                << QString::fromLatin1(number) << QString::fromUtf8(field) << expected;
        };
        row("01001", "食品名", QStringLiteral("アマランサス"));
        row("01001", "細分", QStringLiteral("玄穀"));
        row("01001", "エネルギー", 343.0);
        row("01001", "エネルギーＪ", 1452.0);
        row("01001", "たんぱく質", 12.7); // prot, not protcaa
        row("01001", "脂質", 6.0);        // fat, not fatnlea
        row("01001", "炭水化物", 64.9);
        row("01001", "カロテン", 2.0);
        row("01001", "ビタミンＡ", QVariant()); // "null"
        row("01001", "マンガン", 6.14);
        row("01001", "葉酸", 130.0);
        row("01001", "飽和脂肪酸", QVariant()); // not in the table
        row("01001", "水溶性食物繊維", QVariant());
        row("01001", "グループ１", 1);
        row("07114", "廃棄率", 30.0);
        row("03032", "食物繊維総量", 14.0);   // "14.0†"
        row("15135", "コレステロール", 64.0); // "''64"
        row("15135", "食品名", QStringLiteral("<ケーキ･ペストリー類>"));
        row("03001", "食品名", QStringLiteral("(砂糖類)")); // leading blank dropped
        row("03001", "細分", QStringLiteral("黒砂糖"));
        row("06148", "細分", QStringLiteral("－")); // one-word name
        row("18039", "食品群", QStringLiteral("調理加工食品類"));
        row("18039", "検索", QStringLiteral(""));
    }

    void publishedValues()
    {
        QFETCH(QString, number);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        auto database = openSystem(m_default);
        // The field is checked against schema::systemFoodTable() first because it is put into the
        // SQL with arg, quoted, rather than bound.
        QVERIFY(schema::systemFoodTable().fields.end() !=
                std::find_if(schema::systemFoodTable().fields.begin(),
                             schema::systemFoodTable().fields.end(),
                             [&](const schema::Field& f) { return f.name == field; }));
        const auto found =
            rows(*database,
                 QStringLiteral("SELECT \"%1\" FROM 成分表 WHERE 食品番号 = ? AND 配布元 = 0")
                     .arg(field),
                 {number});
        QCOMPARE(found.size(), 1);
        const QVariant value = found.first().first();
        // An invalid expected value demands Null; doubles compare numerically, so 343.0 matches a
        // stored 343; anything else compares as text, so the integer 1 matches "1".
        if (!expected.isValid())
            QVERIFY2(!value.isValid(), qPrintable(value.toString()));
        else if (expected.typeId() == QMetaType::Double)
            QCOMPARE(value.toDouble(), expected.toDouble());
        else
            QCOMPARE(value.toString(), expected.toString());
    }

    void namesFitAndAreUnique()
    {
        auto database = openSystem(m_default);
        // The larger of the two column maxima, so both food name and sub-division fit in 30
        // characters.
        QVERIFY(count(*database,
                      QStringLiteral(
                          "SELECT max(max(length(食品名)), max(length(細分))) FROM 成分表")) <= 30);
        // No name or sub-division may be empty or carry leading or trailing blanks.
        QCOMPARE(count(*database,
                       QStringLiteral("SELECT count(*) FROM 成分表 WHERE 食品名 <> trim(食品名) "
                                      "OR 細分 <> trim(細分) OR 細分 = '' OR 食品名 = ''")),
                 0);
        // Distinct as the program compares names: case, kana and width aside.
        QCOMPARE(
            count(*database, QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM 成分表 GROUP BY "
                                            "食品名 COLLATE JAPANESE, 細分 COLLATE JAPANESE "
                                            "HAVING count(*) > 1)")),
            0);
        // Dish names share the 30-character limit.
        QCOMPARE(count(*database,
                       QStringLiteral("SELECT count(*) FROM 料理名 WHERE length(料理名) > 30")),
                 0);
    }

    void userFoods()
    {
        auto database = openSystem(m_default);
        // 配布元 <> 0 selects the user foods, the rows the program lets users delete.
        const auto foods =
            rows(*database,
                 QStringLiteral("SELECT 成分表ID, 食品番号, 配布元, 検索, グループ１, グループ２ "
                                "FROM 成分表 WHERE 配布元 <> 0"));
        QCOMPARE(foods.size(), 50);
        QSet<int> numbers, codes;
        for (const QVariantList& food : foods) {
            const int n = schema::parseFoodNumber(food.at(1).toString());
            // The number must parse to a positive value and format back to the same text.
            QVERIFY2(n > 0 && food.at(1).toString() == schema::foodNumber(n),
                     qPrintable(food.at(1).toString()));
            numbers.insert(n);
            codes.insert(food.at(2).toInt());
            QCOMPARE(food.at(3).toString(), QString());
            QVERIFY(food.at(3).isValid()); // empty text, not Null
            // Both group columns hold the row's own ID.
            QCOMPARE(food.at(4).toLongLong(), food.at(0).toLongLong());
            QCOMPARE(food.at(5).toLongLong(), food.at(0).toLongLong());
        }
        QCOMPARE(numbers.size(), foods.size());
        // The 50 numbers are distinct and positive, so a maximum above 50 means some lower number
        // is unused.
        QVERIFY(*std::max_element(numbers.begin(), numbers.end()) >
                foods.size()); // numbers left free
        QVERIFY(codes.contains(1) && codes.contains(2) && codes.contains(3));
        QVERIFY(codes.contains(4) || codes.contains(255));
        // At least one user food leaves energy, water or vitamin C as Null.
        QVERIFY(count(*database,
                      QStringLiteral(
                          "SELECT count(*) FROM 成分表 WHERE 配布元 <> 0 AND "
                          "(エネルギー IS NULL OR 水分 IS NULL OR ビタミンＣ IS NULL)")) > 0);
    }

    void openRequiresPassword()
    {
        // Opening with no password and with a wrong one both fail with NotValidPassword.
        QCOMPARE(errorOf([&] { DBEngine::instance().OpenDatabase(m_default); }),
                 err::NotValidPassword);
        QCOMPARE(errorOf([&] {
                     DBEngine::instance().OpenDatabase(m_default, false, false,
                                                       QStringLiteral(";pwd=x"));
                 }),
                 err::NotValidPassword);
        auto database = openSystem(m_default);
        // The default build writes a single USERCHECK row with PWCK 1.
        QCOMPARE(scalar(*database, QStringLiteral("SELECT PWCK FROM USERCHECK")).toInt(), 1);
        QCOMPARE(count(*database, QStringLiteral("SELECT count(*) FROM USERCHECK")), 1);
    }

    void pwckOption()
    {
        const QString file = path(QStringLiteral("pwck.mdb"));
        // No dishes and no persons keep this run small; only the PWCK value matters here.
        QCOMPARE(runTool({file, QStringLiteral("--pwck"), QStringLiteral("0"),
                          QStringLiteral("--dishes"), QStringLiteral("0"),
                          QStringLiteral("--persons"), QStringLiteral("0")})
                     .exitCode,
                 0);
        auto database = openSystem(file);
        QCOMPARE(scalar(*database, QStringLiteral("SELECT PWCK FROM USERCHECK")).toInt(), 0);
    }

    void keysIndexesAndRelations()
    {
        auto database = openSystem(m_default);
        QSet<QString> indexes;
        // Primary keys are skipped; every other index must be non-unique, and the set must match
        // exactly, so an extra or missing index fails.
        for (const TableDef& table : database->tableDefs()) {
            for (const IndexDef& index : table.indexes) {
                if (index.primary)
                    continue;
                QVERIFY(!index.unique);
                indexes.insert(table.name + QLatin1Char('(') + index.fields.join(QLatin1Char(',')) +
                               QLatin1Char(')'));
            }
        }
        const QSet<QString> expectedIndexes = {
            QStringLiteral("成分表(食品番号)"),         QStringLiteral("料理名(料理分類ID)"),
            QStringLiteral("材料(料理名ID)"),           QStringLiteral("材料(成分表ID)"),
            QStringLiteral("レシピ(料理名ID)"),         QStringLiteral("健康状態管理(氏名ID)"),
            QStringLiteral("摂取食品(健康状態管理ID)"), QStringLiteral("摂取食品(成分表ID)"),
        };
        QCOMPARE(indexes, expectedIndexes);

        QSet<QString> relations;
        for (const RelationDef& r : database->relations()) {
            // Masking first lets other attribute bits pass while requiring both cascade bits.
            QCOMPARE(r.attributes & (dbRelationUpdateCascade | dbRelationDeleteCascade),
                     dbRelationUpdateCascade | dbRelationDeleteCascade);
            QCOMPARE(int(r.fields.size()), 1);
            // Keys read like 料理名→材料:料理名ID=料理名ID; each relation must join on a single field.
            relations.insert(r.table + QStringLiteral("→") + r.foreignTable + QLatin1Char(':') +
                             r.fields.front().name + QLatin1Char('=') +
                             r.fields.front().foreignName);
        }
        const QSet<QString> expectedRelations = {
            QStringLiteral("料理名→材料:料理名ID=料理名ID"),
            QStringLiteral("料理名→レシピ:料理名ID=料理名ID"),
            QStringLiteral("個人データ→健康状態管理:氏名ID=氏名ID"),
            QStringLiteral("健康状態管理→摂取食品:健康状態管理ID=健康状態管理ID"),
        };
        QCOMPARE(relations, expectedRelations);
    }

    void usageCasesForDeletion()
    {
        auto database = openSystem(m_default);
        // A deletable food in more than ten dishes, so the dialog lists ten and "など".
        QVERIFY(count(*database,
                      QStringLiteral(
                          "SELECT count(*) FROM (SELECT 材料.成分表ID FROM 材料 INNER JOIN 成分表 "
                          "ON 材料.成分表ID = 成分表.成分表ID WHERE 成分表.配布元 <> 0 "
                          "GROUP BY 材料.成分表ID HAVING count(DISTINCT 料理名ID) > 10)")) > 0);
        // Deletable foods eaten but in no dish, and used nowhere at all.
        const QString dietOnly = QStringLiteral("SELECT count(*) FROM 成分表 WHERE 配布元 %1 AND "
                                                "成分表ID IN (SELECT 成分表ID FROM 摂取食品) "
                                                "AND 成分表ID NOT IN (SELECT 成分表ID FROM 材料)");
        // The same query filled in twice requires such foods among user and published rows alike.
        QVERIFY(count(*database, dietOnly.arg(QStringLiteral("<> 0"))) > 0);
        QVERIFY(count(*database, dietOnly.arg(QStringLiteral("= 0"))) > 0);
        // At least one user food appears in neither the diet nor any dish.
        QVERIFY(
            count(*database, QStringLiteral("SELECT count(*) FROM 成分表 WHERE 配布元 <> 0 AND "
                                            "成分表ID NOT IN (SELECT 成分表ID FROM 摂取食品) AND "
                                            "成分表ID NOT IN (SELECT 成分表ID FROM 材料)")) > 0);
        // No reference leads nowhere.
        QCOMPARE(count(*database, QStringLiteral("SELECT count(*) FROM 材料 WHERE 成分表ID NOT IN "
                                                 "(SELECT 成分表ID FROM 成分表)")),
                 0);
        QCOMPARE(count(*database, QStringLiteral("SELECT count(*) FROM 摂取食品 WHERE 成分表ID NOT "
                                                 "IN (SELECT 成分表ID FROM 成分表)")),
                 0);
        QCOMPARE(count(*database, QStringLiteral("SELECT count(*) FROM 料理名 WHERE 料理分類ID NOT "
                                                 "IN (SELECT 料理分類ID FROM 料理分類)")),
                 0);
        // Two to eight ingredients and one to five steps numbered from 1 per dish.
        QCOMPARE(count(*database,
                       QStringLiteral(
                           "SELECT count(*) FROM 料理名 WHERE (SELECT count(*) FROM 材料 WHERE "
                           "材料.料理名ID = 料理名.料理名ID) NOT BETWEEN 2 AND 8")),
                 0);
        // A dish passes with 1 to 5 steps whose highest 順番 equals the step count, e.g. three steps
        // must reach 3.
        QCOMPARE(
            count(*database,
                  QStringLiteral(
                      "SELECT count(*) FROM 料理名 WHERE (SELECT count(*) FROM レシピ WHERE "
                      "レシピ.料理名ID = 料理名.料理名ID) NOT BETWEEN 1 AND 5 OR (SELECT "
                      "max(順番) FROM レシピ WHERE レシピ.料理名ID = 料理名.料理名ID) <> "
                      "(SELECT count(*) FROM レシピ WHERE レシピ.料理名ID = 料理名.料理名ID)")),
            0);
        // Dishes carry exactly four distinct 配布元 values.
        QCOMPARE(count(*database, QStringLiteral("SELECT count(DISTINCT 配布元) FROM 料理名")), 4);
        // One health record per person and day.
        QCOMPARE(count(*database,
                       QStringLiteral(
                           "SELECT count(*) FROM (SELECT 1 FROM 健康状態管理 GROUP BY 氏名ID, 日付 "
                           "HAVING count(*) > 1)")),
                 0);
        // The deletion dialog's query finds dated records with names.
        const auto eaten =
            rows(*database,
                 QStringLiteral("SELECT 氏名, 日付 FROM (個人データ INNER JOIN 健康状態管理 ON "
                                "個人データ.氏名ID = 健康状態管理.氏名ID) INNER JOIN 摂取食品 ON "
                                "健康状態管理.健康状態管理ID = 摂取食品.健康状態管理ID LIMIT 1"));
        QCOMPARE(eaten.size(), 1);
        QVERIFY(!eaten.first().at(0).toString().isEmpty());
        // The date is stored as text that dateFromStorage must parse into a valid date.
        QVERIFY(dateFromStorage(eaten.first().at(1).toString().toStdString()).isValid());
    }

    void deletesCascade()
    {
        // Works on a copy so the deletions leave m_default unchanged for the other tests.
        const QString copy = path(QStringLiteral("cascade.mdb"));
        QVERIFY(QFile::copy(m_default, copy));
        auto database = openSystem(copy);
        // count() reads a single ID here: the highest 料理名ID that has recipe steps.
        const qint64 dish =
            count(*database,
                  QStringLiteral("SELECT 料理名ID FROM レシピ ORDER BY 料理名ID DESC LIMIT 1"));
        const qint64 ingredients = count(
            *database, QStringLiteral("SELECT count(*) FROM 材料 WHERE 料理名ID = ?"), {dish});
        const qint64 steps = count(
            *database, QStringLiteral("SELECT count(*) FROM レシピ WHERE 料理名ID = ?"), {dish});
        QVERIFY(ingredients >= 2 && steps >= 1);
        const qint64 allIngredients = count(*database, QStringLiteral("SELECT count(*) FROM 材料"));
        const qint64 allSteps = count(*database, QStringLiteral("SELECT count(*) FROM レシピ"));
        const qint64 foods = count(*database, QStringLiteral("SELECT count(*) FROM 成分表"));

        // Execute returns the affected row count; removing one dish must take exactly its
        // ingredients and steps with it and leave the foods alone.
        QCOMPARE(database->Execute(QStringLiteral("DELETE FROM 料理名 WHERE 料理名ID = ?"), {dish}),
                 1);
        QCOMPARE(count(*database, QStringLiteral("SELECT count(*) FROM 材料 WHERE 料理名ID = ?"),
                       {dish}),
                 0);
        QCOMPARE(count(*database, QStringLiteral("SELECT count(*) FROM レシピ WHERE 料理名ID = ?"),
                       {dish}),
                 0);
        QCOMPARE(count(*database, QStringLiteral("SELECT count(*) FROM 材料")),
                 allIngredients - ingredients);
        QCOMPARE(count(*database, QStringLiteral("SELECT count(*) FROM レシピ")), allSteps - steps);
        QCOMPARE(count(*database, QStringLiteral("SELECT count(*) FROM 成分表")), foods);

        const qint64 eaten = count(*database, QStringLiteral("SELECT count(*) FROM 摂取食品"));
        const qint64 personsEaten =
            count(*database, QStringLiteral("SELECT count(*) FROM 摂取食品 INNER JOIN 健康状態管理 "
                                            "ON 摂取食品.健康状態管理ID = "
                                            "健康状態管理.健康状態管理ID WHERE 氏名ID = 1"));
        QVERIFY(personsEaten > 0);
        // Deleting person 1 must cascade through that person's health records to their eaten
        // foods, and only those.
        QCOMPARE(database->Execute(QStringLiteral("DELETE FROM 個人データ WHERE 氏名ID = 1")), 1);
        QCOMPARE(
            count(*database, QStringLiteral("SELECT count(*) FROM 健康状態管理 WHERE 氏名ID = 1")),
            0);
        QCOMPARE(count(*database, QStringLiteral("SELECT count(*) FROM 摂取食品")),
                 eaten - personsEaten);
    }

    void sizesFollowOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Counts in this order of tables; -1 leaves a count unchecked, though the report must
        // still match it.
        QTest::addColumn<QList<qint64>>(
            "expected"); // 成分表, 料理名, 個人データ, 健康状態管理, 摂取食品; -1 any
        // One health record per person and day: 3 persons × 10 days gives 30.
        QTest::newRow("all given")
            << QStringList{"--foods", "2600",   "--dishes", "30",          "--persons",
                           "3",       "--days", "10",       "--diet-rows", "500"}
            << QList<qint64>{2600, 30, 3, 30, 500};
        QTest::newRow("published foods only, nothing else")
            << QStringList{"--foods", "2478", "--dishes", "0", "--persons", "0"}
            << QList<qint64>{2478, 0, 0, 0, 0};
        // Without --foods the table holds 2528 rows, the 2478 published plus 50 user foods.
        QTest::newRow("diet rows alone") << QStringList{"--diet-rows", "2000", "--dishes", "3"}
                                         << QList<qint64>{2528, 3, -1, -1, 2000};
        // Health records follow persons × days, 2 × 30 = 60, even with only 7 diet rows; dishes,
        // not given, come to 100.
        QTest::newRow("fewer rows than records")
            << QStringList{"--persons", "2", "--days", "30", "--diet-rows", "7", "--foods", "2480"}
            << QList<qint64>{2480, 100, 2, 60, 7};
    }

    void sizesFollowOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QList<qint64>, expected);
        // The data tag names the file, so each row writes a new one and the tool never meets
        // existing output.
        const QString file = path(QStringLiteral("sizes-%1.mdb").arg(QTest::currentDataTag()));
        const Run run = runTool(QStringList{file} + arguments);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        auto database = openSystem(file);
        const QStringList tables = {QStringLiteral("成分表"), QStringLiteral("料理名"),
                                    QStringLiteral("個人データ"), QStringLiteral("健康状態管理"),
                                    QStringLiteral("摂取食品")};
        for (int i = 0; i < tables.size(); ++i) {
            const qint64 n =
                count(*database, QStringLiteral("SELECT count(*) FROM ") + tables.at(i));
            if (expected.at(i) >= 0)
                QCOMPARE(n, expected.at(i));
            // The report must print each table name, a space and the row count just read.
            QVERIFY2(run.out.contains(tables.at(i) + QLatin1Char(' ') + QString::number(n)),
                     qPrintable(run.out));
        }
        // Whatever the options, all published foods are present.
        QCOMPARE(count(*database, QStringLiteral("SELECT count(*) FROM 成分表 WHERE 配布元 = 0")),
                 2478);
        QCOMPARE(count(*database, QStringLiteral("SELECT count(*) FROM 料理分類")) > 0, true);
    }

    void sameSeedSameRows()
    {
        // Builds a database with fixed sizes plus the given seed and reads every system table
        // ordered by its first column; a failed run yields an empty list, which the first check
        // rejects.
        auto dump = [&](const QString& file, const QStringList& seed) {
            const Run run = runTool(QStringList{file, "--foods", "2520", "--dishes", "15",
                                                "--persons", "2", "--days", "5"} +
                                    seed);
            if (run.exitCode != 0)
                return QList<QVariantList>();
            auto database = openSystem(file);
            QList<QVariantList> all;
            for (const schema::Table& table : schema::systemTables())
                all += rows(*database,
                            QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(table.name));
            return all;
        };
        const auto first = dump(path(QStringLiteral("seed7a.mdb")), {"--seed", "7"});
        QVERIFY(!first.isEmpty());
        // The same seed must give identical rows and a different seed different ones.
        QCOMPARE(dump(path(QStringLiteral("seed7b.mdb")), {"--seed", "7"}), first);
        QVERIFY(dump(path(QStringLiteral("seed8.mdb")), {"--seed", "8"}) != first);
    }

    void refusesExistingOutput_data()
    {
        QTest::addColumn<bool>("database");
        QTest::newRow("a database") << true;
        QTest::newRow("some other file") << false;
    }

    void refusesExistingOutput()
    {
        QFETCH(bool, database);
        // Either the default database or a small file that is not a database; both must be refused
        // with Error 3204 and left byte-for-byte unchanged, compared by SHA-256.
        QString file = m_default;
        if (!database) {
            file = path(QStringLiteral("keep.mdb"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not to be touched");
        }
        const QByteArray before = fileHash(file);
        const Run run = runTool({file});
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.err.contains(QStringLiteral("Error 3204")), qPrintable(run.err));
        QCOMPARE(fileHash(file), before);
    }

    void rejectsBadArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("fewer foods than published") << QStringList{"--foods", "100"};
        // 102478 is 100000 above the published count.
        QTest::newRow("more user foods than numbers") << QStringList{"--foods", "102478"};
        QTest::newRow("not a number") << QStringList{"--dishes", "many"};
        QTest::newRow("PWCK beyond 16 bits") << QStringList{"--pwck", "40000"};
        QTest::newRow("diet rows without persons")
            << QStringList{"--diet-rows", "10", "--persons", "0"};
        QTest::newRow("unknown option") << QStringList{"--colour", "red"};
    }

    void rejectsBadArguments()
    {
        QFETCH(QStringList, arguments);
        const QString file = path(QStringLiteral("rejected.mdb"));
        // Every row reuses the same output name, which is only sound because a rejected run must
        // leave no file.
        const Run run = runTool(QStringList{file} + arguments);
        QVERIFY(run.exitCode > 0);
        QVERIFY(!run.err.isEmpty());
        QVERIFY(!QFile::exists(file));
        // A run with no arguments must fail as well.
        QVERIFY(runTool({}).exitCode > 0); // no output named
    }
};

QTEST_GUILESS_MAIN(TestSampleDb)
#include "tst_sampledb.moc"
