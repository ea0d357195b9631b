/*
 * Tests the schema's helper routines: FormatNumberText's parsing and rounding of typed numbers,
 * NextFoodNumber's search for the lowest free "NNNNN-A" food number, the field-name table, and the
 * distribution-code colours and take-out flags. The number and food-number tests wrap each call in
 * a ScriptedMessageService and require that no message box appears, because the routines only
 * report back and leave showing messages to the entry forms. foodsWithNumbers builds a fresh
 * system food table per call, so each data row starts from exactly the numbers it lists.
 */
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/Statement.h"
#include "platform/desktop/MessageService.h"
#include "schema/FieldNames.h"
#include "schema/FieldRoutines.h"
#include "schema/Schema.h"

#include <QTemporaryDir>
#include <QTest>

class TestFieldRoutines : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts the databases made so far. Each call to foodsWithNumbers gets a new file name
    // (f1.mdb, f2.mdb, …) in the one temporary folder this object keeps for all its tests.
    int m_files = 0;

    // A system food table holding exactly these food numbers.
    std::unique_ptr<db::Database> foodsWithNumbers(const QStringList& numbers)
    {
        auto database = db::DBEngine::instance().defaultWorkspace().CreateDatabase(
            m_dir.filePath(QStringLiteral("f%1.mdb").arg(++m_files)), db::dbLangJapanese);
        database->appendTableDef(schema::tableDef(*database, schema::systemFoodTable()));
        // All inserts run inside one transaction and are committed once. This matters for the
        // 99999-row case below.
        db::Transaction tx(*database);
        db::Statement insert =
            database->prepare(QStringLiteral("INSERT INTO 成分表 (食品番号, 食品群, 食品名, 細分, "
                                             "廃棄率) VALUES (?, '穀類', ?, 'x', 0)"));
        int i = 0;
        for (const QString& number : numbers)
            insert.run({number, QString::number(++i)});
        tx.commit();
        return database;
    }

private Q_SLOTS:
    void formatNumberText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("notice");
        QTest::newRow("blank") << QStringLiteral("   ") << 2 << QString() << false;
        QTest::newRow("empty") << QString() << 2 << QString() << false;
        QTest::newRow("integer") << QStringLiteral("3") << 2 << QStringLiteral("3.00") << false;
        QTest::newRow("half") << QStringLiteral("0.5") << 2 << QStringLiteral("0.50") << false;
        QTest::newRow("negative") << QStringLiteral("-3.25") << 2 << QStringLiteral("-3.25")
                                  << false;
        // For example, 2.345 at two decimals must come out as 2.35, not 2.34.
        QTest::newRow("rounds half away from zero")
            << QStringLiteral("2.345") << 2 << QStringLiteral("2.35") << false;
        QTest::newRow("blanks around")
            << QStringLiteral(" 12 ") << 2 << QStringLiteral("12.00") << false;
        // Full-width digits are read as ordinary digits and come back in ASCII.
        QTest::newRow("full-width digits")
            << QStringLiteral("１２.５") << 2 << QStringLiteral("12.50") << false;
        QTest::newRow("exponent") << QStringLiteral("1e3") << 1 << QStringLiteral("1000.0")
                                  << false;
        // With zero decimals the value is still rounded (3.7 gives 4), and the result keeps a
        // trailing point.
        QTest::newRow("no decimals") << QStringLiteral("3.7") << 0 << QStringLiteral("4.") << false;
        // Stray letters, a second point, or a sign with no digits all yield empty text with the
        // not-a-number flag. Blank input also yields empty text, but without the flag.
        QTest::newRow("letters") << QStringLiteral("12a") << 2 << QString() << true;
        QTest::newRow("two points") << QStringLiteral("1.2.3") << 2 << QString() << true;
        QTest::newRow("sign only") << QStringLiteral("-") << 2 << QString() << true;
    }
    void formatNumberText()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(QString, result);
        QFETCH(bool, notice);
        // The routine only reports; the entry form shows the notice.
        ScriptedMessageService messages;
        const FormattedNumber formatted = FormatNumberText(text, decimals);
        QCOMPARE(formatted.text, result);
        QCOMPARE(formatted.isNotANumber(), notice);
        // Works out the expected kind from the row. A notice means NotANumber. Otherwise, input
        // that is empty once trimmed (such as "   ") means Blank, and anything else means Number.
        const FormattedNumber::Kind kind = notice ? FormattedNumber::Kind::NotANumber
                                           : text.trimmed().isEmpty()
                                               ? FormattedNumber::Kind::Blank
                                               : FormattedNumber::Kind::Number;
        QCOMPARE(formatted.kind, kind);
        QVERIFY(messages.boxes().empty());
        QCOMPARE(notANumberText(), QStringLiteral("数値以外の文字が含まれています。"));
    }

    void nextFoodNumber_data()
    {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("next");
        // Only numbers of the form five digits plus "-A" take up a slot. The lowest free slot is
        // returned, so 1, 2 and 4 taken gives 00003-A. Other suffixes and other shapes are
        // ignored, but a lower-case "-a" counts as taken.
        QTest::newRow("empty table") << QStringList() << QStringLiteral("00001-A");
        QTest::newRow("gap") << QStringList{QStringLiteral("00001-A"), QStringLiteral("00002-A"),
                                            QStringLiteral("00004-A")}
                             << QStringLiteral("00003-A");
        QTest::newRow("only other numbers")
            << QStringList{QStringLiteral("01001"), QStringLiteral("18023"),
                           QStringLiteral("00001-B")}
            << QStringLiteral("00001-A");
        QTest::newRow("lower-case suffix counts")
            << QStringList{QStringLiteral("00001-a")} << QStringLiteral("00002-A");
        QTest::newRow("not five digits")
            << QStringList{QStringLiteral("0001-A"), QStringLiteral("000001-A")}
            << QStringLiteral("00001-A");
    }
    void nextFoodNumber()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QString, next);
        ScriptedMessageService messages;
        auto database = foodsWithNumbers(numbers);
        QCOMPARE(NextFoodNumber(*database), next);
        QVERIFY(messages.boxes().empty());
    }

    void nextFoodNumberWhenAllAreTaken()
    {
        QStringList all;
        // Fills every slot from 1 to 99999 via schema::foodNumber. The check at the end relies on
        // this list including "54321-A".
        for (int i = 1; i <= 99999; ++i)
            all << schema::foodNumber(i);
        auto database = foodsWithNumbers(all);
        // Empty and silent: the entry form shows the error (tst_foodentry).
        ScriptedMessageService messages;
        QCOMPARE(NextFoodNumber(*database), QString());
        QVERIFY(messages.boxes().empty());
        QCOMPARE(foodNumbersExhaustedText(), QStringLiteral("追加件数が上限に達しました。"));
        // Freeing one number makes exactly that one the next.
        database->Execute(QStringLiteral("DELETE FROM 成分表 WHERE 食品番号 = ?"),
                          {QStringLiteral("54321-A")});
        // With exactly one slot free in the middle of the range, the search must find that slot
        // rather than stop at the top.
        QCOMPARE(NextFoodNumber(*database), QStringLiteral("54321-A"));
    }

    void fieldNamesAreTheFirstFiftyFoodFields()
    {
        // Only a few positions are spot-checked, including the first and the last two of the 50.
        std::array<QString, 50> FieldNames;
        InitFieldNames(FieldNames);
        QCOMPARE(FieldNames[0], QStringLiteral("成分表ID"));
        QCOMPARE(FieldNames[7], QStringLiteral("エネルギーＪ"));
        QCOMPARE(FieldNames[35], QStringLiteral("マンガン"));
        QCOMPARE(FieldNames[43], QStringLiteral("食塩相当量"));
        QCOMPARE(FieldNames[48], QStringLiteral("検索"));
        QCOMPARE(FieldNames[49], QStringLiteral("配布元"));
    }

    void distributionColours_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("takeOut");
        // Codes 1 and 2 are the only ones that may be taken out. Every code other than 1, 2 and 3,
        // including 4, 255 and −1, gets the same red as code 0.
        QTest::newRow("0") << 0 << QColor(255, 0, 0) << false;
        QTest::newRow("1") << 1 << QColor(0, 255, 0) << true;
        QTest::newRow("2") << 2 << QColor(0, 255, 255) << true;
        QTest::newRow("3") << 3 << QColor(255, 255, 0) << false;
        QTest::newRow("4") << 4 << QColor(255, 0, 0) << false;
        QTest::newRow("255") << 255 << QColor(255, 0, 0) << false;
        QTest::newRow("-1") << -1 << QColor(255, 0, 0) << false;
    }
    void distributionColours()
    {
        QFETCH(int, code);
        QFETCH(QColor, colour);
        QFETCH(bool, takeOut);
        QCOMPARE(schema::distributionColour(code), colour);
        QCOMPARE(schema::mayTakeOut(code), takeOut);
    }
};

QTEST_GUILESS_MAIN(TestFieldRoutines)
#include "tst_fieldroutines.moc"
