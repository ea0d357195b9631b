/*
 * Data-driven QtTest cases feed SQL strings and FindFirst-style criteria to
 * parseSingleTableSelect, isTableName and parseCriterion, and compare what comes back with the
 * expected columns of each row. Each test slot has a matching _data slot that declares typed
 * columns and adds named rows. QtTest runs the test slot once per row, and QFETCH pulls that row's
 * values by column name. Criteria that are refused must throw db::Error carrying
 * SyntaxErrorInCriterion, so a normal return counts as a failure.
 */
#include "platform/db/DbError.h"
#include "platform/db/SqlText.h"

#include <QTest>

using namespace db::sql;

// The SQL text decides what a recordset may do: only a plain SELECT over one
// table may be keyed and updated, and FindFirst criteria become bound pairs.
class TestSqlText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows whose ok column is false leave table and selectList empty; the test never reads them
    // for those rows, so the empty strings are only placeholders.
    void singleTableSelect_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("selectList");
        // selectList is expected exactly as written between SELECT and FROM, so spacing and
        // qualifiers such as 成分表.* are kept.
        QTest::newRow("star") << "SELECT * FROM 成分表" << true << "成分表"
                              << "*";
        QTest::newRow("lower case, columns, where and order")
            << "select 食品名, 細分 from 成分表 where 配布元 = 1 order by 食品名" << true
            << "成分表"
            << "食品名, 細分";
        QTest::newRow("table.*") << "SELECT 成分表.* FROM 成分表" << true << "成分表"
                                 << "成分表.*";
        // A quoted or bracketed name comes back without its delimiters, and an inner blank stays
        // part of the name.
        QTest::newRow("quoted table") << "SELECT * FROM \"成分 表\"" << true << "成分 表"
                                      << "*";
        QTest::newRow("bracketed table")
            << "SELECT * FROM [料理名] ORDER BY 料理名" << true << "料理名"
            << "*";
        QTest::newRow("semicolon") << "SELECT * FROM 成分表;" << true << "成分表"
                                   << "*";
        // Quoted text is skipped while scanning, so FROM, JOIN and GROUP inside a literal do not
        // count as keywords.
        QTest::newRow("keywords inside a literal")
            << "SELECT * FROM 成分表 WHERE 食品名 = 'x FROM y JOIN z GROUP'" << true << "成分表"
            << "*";
        // A JOIN nested in parentheses after WHERE is accepted, so only the outer level of the
        // statement decides.
        QTest::newRow("join inside a subquery")
            << "SELECT * FROM 成分表 WHERE 成分表ID IN (SELECT 成分表ID FROM 材料 JOIN 料理名 "
               "USING (料理名ID))"
            << true << "成分表"
            << "*";
        // From here on, each row is a form the parser refuses: a join, grouping, an aggregate, an
        // expression, LIMIT, UNION, an alias, a parenthesized source, a comma list, a non-SELECT
        // statement, a missing FROM or an open quote.
        QTest::newRow("join")
            << "SELECT * FROM 料理名 INNER JOIN 材料 ON 料理名.料理名ID = 材料.料理名ID" << false
            << ""
            << "";
        QTest::newRow("group by") << "SELECT 食品群 FROM 成分表 GROUP BY 食品群" << false << ""
                                  << "";
        QTest::newRow("aggregate") << "SELECT COUNT(*) FROM 成分表" << false << ""
                                   << "";
        QTest::newRow("expression") << "SELECT 食品名 || 細分 FROM 成分表" << false << ""
                                    << "";
        QTest::newRow("limit") << "SELECT * FROM 成分表 LIMIT 5" << false << ""
                               << "";
        QTest::newRow("union") << "SELECT * FROM 成分表 UNION SELECT * FROM 成分表" << false << ""
                               << "";
        // Even a one-letter alias after the table name makes the statement fail.
        QTest::newRow("alias") << "SELECT * FROM 成分表 s" << false << ""
                               << "";
        QTest::newRow("subquery as table") << "SELECT * FROM (SELECT * FROM 成分表)" << false << ""
                                           << "";
        QTest::newRow("two tables") << "SELECT * FROM 成分表, 材料" << false << ""
                                    << "";
        QTest::newRow("not a select") << "DELETE FROM 成分表" << false << ""
                                      << "";
        QTest::newRow("no from") << "SELECT 1" << false << ""
                                 << "";
        QTest::newRow("unterminated quote") << "SELECT * FROM \"成分表" << false << ""
                                            << "";
    }
    void singleTableSelect()
    {
        QFETCH(QString, sql);
        QFETCH(bool, ok);
        QFETCH(QString, table);
        QFETCH(QString, selectList);
        const SingleTableSelect parsed = parseSingleTableSelect(sql);
        QCOMPARE(parsed.ok, ok);
        if (ok) {
            QCOMPARE(parsed.table, table);
            QCOMPARE(parsed.selectList, selectList);
            // What follows the table is kept as written, for the keyed query.
            QVERIFY(sql.endsWith(parsed.afterTable));
        }
    }

    // A source passes only when it is a single identifier, bare, bracketed or double-quoted, after
    // blanks at both ends are trimmed. A lone SELECT keyword, a name with more text after it, and
    // an empty string all fail.
    void tableName_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("isTable");
        QTest::newRow("plain") << "成分表" << true;
        QTest::newRow("bracketed") << "[料理名]" << true;
        QTest::newRow("quoted with a blank") << "\"料理 名\"" << true;
        QTest::newRow("blanks around") << "  USERCHECK " << true;
        QTest::newRow("select") << "SELECT * FROM 成分表" << false;
        QTest::newRow("the word select alone") << "select" << false;
        QTest::newRow("name and more") << "成分表 WHERE 1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void tableName()
    {
        QFETCH(QString, source);
        QFETCH(bool, isTable);
        QCOMPARE(isTableName(source), isTable);
    }

    // params supplies values for ? placeholders. The values column sets the expected QVariant
    // type: quoted text is a QString, whole numbers are qlonglong, decimals are double, and
    // True/false are -1 and 0.
    void criterion_data()
    {
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("text") << "食品番号 = '00007-A'" << QVariantList{} << QStringList{"食品番号"}
                              << QVariantList{QStringLiteral("00007-A")};
        // A doubled apostrophe inside single quotes becomes one apostrophe in the value.
        QTest::newRow("doubled apostrophe")
            << "食品名 = 'O''Brien'" << QVariantList{} << QStringList{"食品名"}
            << QVariantList{QStringLiteral("O'Brien")};
        QTest::newRow("double quotes, full-width space kept")
            << "食品名 = \"あ　い\"" << QVariantList{} << QStringList{"食品名"}
            << QVariantList{QStringLiteral("あ　い")};
        // The quoted content is kept verbatim as one value, so the semicolon and dashes are never
        // treated as SQL.
        QTest::newRow("semicolon and dashes stay text")
            << "食品名 = 'x; DROP TABLE 成分表 --'" << QVariantList{} << QStringList{"食品名"}
            << QVariantList{QStringLiteral("x; DROP TABLE 成分表 --")};
        QTest::newRow("two terms") << "食品番号 = '00007-A' AND 配布元 = 1" << QVariantList{}
                                   << QStringList{"食品番号", "配布元"}
                                   << QVariantList{QStringLiteral("00007-A"), qlonglong(1)};
        // The two ? marks take params in order: the first (米) goes to 食品名 and the second (生) goes
        // to 細分.
        QTest::newRow("parameters in order")
            << "食品名 = ? and 細分 = ?" << QVariantList{QStringLiteral("米"), QStringLiteral("生")}
            << QStringList{"食品名", "細分"}
            << QVariantList{QStringLiteral("米"), QStringLiteral("生")};
        QTest::newRow("bracketed field") << "[料理名ID] = 5" << QVariantList{}
                                         << QStringList{"料理名ID"} << QVariantList{qlonglong(5)};
        QTest::newRow("real") << "エネルギー = 1.5" << QVariantList{} << QStringList{"エネルギー"}
                              << QVariantList{1.5};
        // Keyword case does not matter: True gives -1 and false gives 0.
        QTest::newRow("true and false") << "a = True AND b = false" << QVariantList{}
                                        << QStringList{"a", "b"} << QVariantList{-1, 0};
    }
    void criterion()
    {
        QFETCH(QString, criterion);
        QFETCH(QVariantList, params);
        QFETCH(QStringList, fields);
        QFETCH(QVariantList, values);
        const auto terms = parseCriterion(criterion, params);
        // The counts are compared first, so the loop below never indexes past the end of terms.
        QCOMPARE(qsizetype(terms.size()), fields.size());
        for (qsizetype i = 0; i < fields.size(); ++i) {
            // terms holds (field, value) pairs in the order they appear in the criterion, indexed
            // by size_t.
            QCOMPARE(terms[size_t(i)].first, fields[i]);
            QCOMPARE(terms[size_t(i)].second, values[i]);
        }
    }

    // Every row here must be refused. Only = comparisons joined by AND are allowed, each
    // right-hand side must be a literal or ?, and the number of ? marks must equal the number of
    // params.
    void badCriterion_data()
    {
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<QVariantList>("params");
        QTest::newRow("comparison other than =") << "配布元 > 1" << QVariantList{};
        QTest::newRow("or") << "a = 1 OR b = 2" << QVariantList{};
        QTest::newRow("unterminated text") << "食品名 = 'abc" << QVariantList{};
        QTest::newRow("no field") << "= 1" << QVariantList{};
        QTest::newRow("no value") << "a =" << QVariantList{};
        QTest::newRow("dangling and") << "a = 1 AND" << QVariantList{};
        QTest::newRow("bare word") << "a = b" << QVariantList{};
        QTest::newRow("missing parameter") << "a = ?" << QVariantList{};
        // One extra parameter is an error too, so unused params are not silently ignored.
        QTest::newRow("parameter left over") << "a = 1" << QVariantList{1};
        QTest::newRow("empty") << "" << QVariantList{};
    }
    void badCriterion()
    {
        QFETCH(QString, criterion);
        QFETCH(QVariantList, params);
        try {
            parseCriterion(criterion, params);
            // This line is reached only if no exception was thrown, so the row fails.
            QFAIL("accepted");
        } catch (const db::Error& e) {
            // Every bad row expects this one error number, whatever the actual problem is.
            QCOMPARE(e.number(), db::err::SyntaxErrorInCriterion);
        }
    }
};

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication. Because the class uses Q_OBJECT inside
// a .cpp file, the generated moc file has to be included here.
QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
