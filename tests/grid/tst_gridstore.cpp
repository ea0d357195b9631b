/*
 * Unit tests for GridStore, a table of typed cells. Each test builds its own store, writes cells
 * and checks text and typed reads, resizing, row removal and appending, and sorting by one column.
 * The helper put turns a short description into one setter call. keyed builds a two-column store
 * whose first column tags each row with its starting index, and tags reads those tags back so a
 * test can compare row order after sorting or removal.
 */
#include "platform/grid/GridStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A cell written from a short description: "i:42" integer, "r:12.5" real,
// "t:text" text, "b:1" boolean, "" empty.
void put(GridStore& store, int row, int col, const QString& cell)
{
    const QString value = cell.mid(2);
    // Any description that does not start with i:, r: or b: falls through to setText with its
    // first two characters dropped, not only one that starts with t:.
    if (cell.isEmpty())
        store.clear(row, col);
    else if (cell.startsWith(QLatin1String("i:")))
        store.setInteger(row, col, value.toLongLong());
    else if (cell.startsWith(QLatin1String("r:")))
        store.setReal(row, col, value.toDouble());
    else if (cell.startsWith(QLatin1String("b:")))
        store.setBoolean(row, col, value == QLatin1String("1"));
    else
        store.setText(row, col, value);
}

// Column 0 carries each row's tag, column 1 the sort key.
GridStore keyed(const QStringList& keys)
{
    GridStore store;
    // Two columns, tag and key, with one row per key, so an empty list gives a store with no rows.
    store.setColCount(2);
    store.setRowCount(int(keys.size()));
    for (int r = 0; r < int(keys.size()); ++r) {
        // The tag records the row's starting index (r0, r1, ...), so a later order of tags shows
        // where each row went.
        store.setText(r, 0, QStringLiteral("r%1").arg(r));
        put(store, r, 1, keys[r]);
    }
    return store;
}

QStringList tags(const GridStore& store)
{
    QStringList result;
    // Reads column 0 in the current row order; a row added later without a tag shows as an empty
    // string.
    for (int r = 0; r < store.rowCount(); ++r)
        result << store.text(r, 0);
    return result;
}

} // namespace

class TestGridStore : public QObject {
    Q_OBJECT

private:
    // The throwaway folder, which lives as long as the test object.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Makes the temporary folder the working directory, so any relative path resolves inside
        // it.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void textForm_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("shown");
        QTest::newRow("integer") << "i:42"
                                 << "42";
        QTest::newRow("negative integer") << "i:-7"
                                          << "-7";
        // This value is above 2^53, where a double cannot hold every integer, so the row fails if
        // the integer is shown by way of a double.
        QTest::newRow("large integer") << "i:9007199254740993"
                                       << "9007199254740993";
        QTest::newRow("real") << "r:12.5"
                              << "12.5";
        QTest::newRow("small real") << "r:0.04"
                                    << "0.04";
        QTest::newRow("whole real") << "r:100"
                                    << "100";
        // The text form is expected to read 0.3, not every digit the double carries.
        QTest::newRow("sum that is not exact") << "r:0.30000000000000004"
                                               << "0.3";
        // Negative zero is expected to show without its sign.
        QTest::newRow("negative zero") << "r:-0"
                                       << "0";
        QTest::newRow("many digits") << "r:1234567.891"
                                     << "1234567.891";
        QTest::newRow("japanese text") << "t:たまご焼き"
                                       << "たまご焼き";
        // Booleans show as True and False, not as 1 and 0.
        QTest::newRow("true") << "b:1"
                              << "True";
        QTest::newRow("false") << "b:0"
                               << "False";
        // The empty description clears the cell, so the shown text must be empty.
        QTest::newRow("empty") << ""
                               << "";
    }

    void textForm()
    {
        QFETCH(QString, cell);
        QFETCH(QString, shown);
        GridStore store;
        store.setColCount(1);
        store.setRowCount(1);
        // Text is written first, so each row also checks that the new value, or the clear,
        // replaces it.
        store.setText(0, 0, QStringLiteral("earlier text that must go"));
        put(store, 0, 0, cell);
        QCOMPARE(store.text(0, 0), shown);
    }

    void typedReads()
    {
        GridStore store;
        store.setColCount(4);
        store.setRowCount(1);
        store.setInteger(0, 0, 5);
        store.setReal(0, 1, 2.25);
        store.setText(0, 2, std::string_view("ｶﾅ"));
        QCOMPARE(store.type(0, 0), GridStore::CellType::Integer);
        // An integer cell read as a real gives its value as a double.
        QCOMPARE(store.real(0, 0), 5.0);
        QCOMPARE(store.type(0, 1), GridStore::CellType::Real);
        QCOMPARE(store.real(0, 1), 2.25);
        QCOMPARE(store.type(0, 2), GridStore::CellType::Text);
        // The stored bytes are turned back into a QString, which checks that the half-width kana
        // survive the round trip through UTF-8.
        QCOMPARE(QString::fromUtf8(store.utf8(0, 2).data(), qsizetype(store.utf8(0, 2).size())),
                 QStringLiteral("ｶﾅ"));
        QCOMPARE(store.type(0, 3), GridStore::CellType::Empty);
        // An empty cell gives no bytes.
        QVERIFY(store.utf8(0, 3).empty());
    }

    // A refill writes every cell again, with texts longer or shorter than before,
    // or none: the buffer must stay near what the cells hold.
    void refillKeepsTextBufferBounded()
    {
        constexpr int Rows = 2000;
        constexpr int Cols = 5;
        GridStore store;
        store.setColCount(Cols);
        std::size_t live = 0;
        for (int fill = 0; fill < 12; ++fill) {
            store.setRowCount(Rows);
            // live counts only the current fill's bytes, so at the end it holds what the cells
            // keep after the last fill.
            live = 0;
            // Lengths cycle 20, 45, 70 from fill to fill, and each fill uses another letter, so a
            // stale byte from an earlier fill would show in the reads below.
            const std::string text(std::size_t(20 + (fill % 3) * 25), char('a' + fill));
            for (int r = 0; r < Rows; ++r) {
                for (int c = 0; c < Cols; ++c) {
                    // Fills 3, 7 and 11 clear column 1 instead, so those cells lose their text
                    // entirely.
                    if (fill % 4 == 3 && c == 1) {
                        store.clear(r, c);
                        continue;
                    }
                    store.setText(r, c, text);
                    live += text.size();
                }
            }
            // The two corner cells confirm that each fill's writes landed.
            QCOMPARE(store.utf8(Rows - 1, Cols - 1), std::string_view(text));
            QCOMPARE(store.utf8(0, 0), std::string_view(text));
        }
        // After the last fill (index 11: length 70, column 1 cleared), live is 2000 × 4 × 70 =
        // 560000, so the buffer may reach 1185536 bytes: twice the live text plus 64 KiB.
        QVERIFY2(store.textBufferSize() <= 2 * live + 64 * 1024,
                 qPrintable(QStringLiteral("buffer %1 for %2 bytes of text")
                                .arg(store.textBufferSize())
                                .arg(live)));
    }

    void resizeKeepsRowsAndDropsTheRest()
    {
        // Rows r0 to r3 with kana keys; the colour sits on the last row, which the shrink below
        // drops.
        GridStore store = keyed({"t:あ", "t:い", "t:う", "t:え"});
        store.setBackColor(3, 1, qRgb(255, 0, 0));
        store.setRowCount(2);
        // Growing back gives rows 2 and 3 empty tags, empty keys and no colour: nothing of the
        // dropped rows returns.
        store.setRowCount(4);
        QCOMPARE(tags(store), QStringList({"r0", "r1", "", ""}));
        QCOMPARE(store.text(1, 1), QStringLiteral("い"));
        QCOMPARE(store.text(3, 1), QString());
        QVERIFY(!store.hasBackColor(3, 1));

        // The same holds for columns: dropping column 1 loses its keys, while column 0 keeps its
        // tags.
        store.setColCount(1);
        store.setColCount(2);
        QCOMPARE(store.text(0, 0), QStringLiteral("r0"));
        QCOMPARE(store.text(0, 1), QString());
    }

    void sort_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("order");

        // As numbers, -1 < 2 < 3 < 10 gives r3 r2 r0 r1; as text, "10" would come before "2".
        QTest::newRow("integers ascending, not as text")
            << QStringList{"i:3", "i:10", "i:2", "i:-1"} << false
            << QStringList{"r3", "r2", "r0", "r1"};
        // 12.25, 3, 0.5 in descending order gives r1 r2 r0.
        QTest::newRow("reals descending")
            << QStringList{"r:0.5", "r:12.25", "r:3"} << true << QStringList{"r1", "r2", "r0"};
        // -2.5, 9, 10, 100 gives r3 r1 r0 r2.
        QTest::newRow("numbers written as text compare as numbers")
            << QStringList{"t:10", "t:9", "t:100", "t:-2.5"} << false
            << QStringList{"r3", "r1", "r0", "r2"};
        // By first sound あ, か, さ, た, な this gives r1 r3 r0 r2 r4, with the katakana ナス placed by
        // its sound among the hiragana.
        QTest::newRow("kana in 50-sound order")
            << QStringList{"t:さくら", "t:あめ", "t:たまご", "t:かき", "t:ナス"} << false
            << QStringList{"r1", "r3", "r0", "r2", "r4"};
        QTest::newRow("kana in 50-sound order, descending")
            << QStringList{"t:さくら", "t:あめ", "t:たまご", "t:かき"} << true
            << QStringList{"r2", "r0", "r3", "r1"};
        // カキ and かき compare equal, so they keep their input order, r0 before r2, with あめ ahead of
        // both.
        QTest::newRow("hiragana and katakana alike keep their order")
            << QStringList{"t:カキ", "t:あめ", "t:かき"} << false << QStringList{"r1", "r0", "r2"};
        // Ascending: the two empties in input order (r2, r5), then the numbers 2.5 (r3) and 5
        // (r1), then text, ばなな (r4) before りんご (r0).
        QTest::newRow("mixed, empty first ascending")
            << QStringList{"t:りんご", "i:5", "", "r:2.5", "t:ばなな", ""} << false
            << QStringList{"r2", "r5", "r3", "r1", "r4", "r0"};
        // Descending reverses the groups: text りんご then ばなな, the numbers 5 then 2.5, and the empty
        // cell last.
        QTest::newRow("mixed, empty last descending")
            << QStringList{"t:りんご", "i:5", "", "r:2.5", "t:ばなな"} << true
            << QStringList{"r0", "r4", "r1", "r3", "r2"};
        // Integer 1 and real 1 compare equal, as do the two zeros, and equal keys keep their input
        // order: r1 r3 r0 r2.
        QTest::newRow("stable ascending") << QStringList{"i:1", "i:0", "r:1", "i:0"} << false
                                          << QStringList{"r1", "r3", "r0", "r2"};
        // Descending also keeps equal keys in input order rather than reversing them: r0 r2, then
        // r1 r3.
        QTest::newRow("stable descending") << QStringList{"i:1", "i:0", "r:1", "i:0"} << true
                                           << QStringList{"r0", "r2", "r1", "r3"};
        // The empty r2 comes first, then false r3 before true r1, then the integer 0 of r0.
        QTest::newRow("booleans between empty and numbers")
            << QStringList{"i:0", "b:1", "", "b:0"} << false << QStringList{"r2", "r3", "r1", "r0"};
    }

    void sort()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, descending);
        QFETCH(QStringList, order);
        GridStore store = keyed(keys);
        store.sortRows(1, descending ? GridSortOrder::GenericDescending
                                     : GridSortOrder::GenericAscending);
        QCOMPARE(tags(store), order);
    }

    void sortMovesColoursAndTicksWithTheirRows()
    {
        // Keys 30, 10, 20 sort to r1 r2 r0, so the tick and each colour land on a new row.
        GridStore store = keyed({"i:30", "i:10", "i:20"});
        // The third column is added after keyed, so it starts empty apart from the tick set below.
        store.setColCount(3);
        store.setBoolean(1, 2, true);
        store.setBackColor(0, 0, qRgb(255, 255, 0));
        store.setBackColor(1, 1, qRgb(0, 255, 0));
        store.sortRows(1, GridSortOrder::GenericAscending);
        QCOMPARE(tags(store), QStringList({"r1", "r2", "r0"}));
        QVERIFY(store.boolean(0, 2));
        QVERIFY(!store.boolean(1, 2));
        // r1's green colour, set on column 1, moved with r1 to row 0.
        QCOMPARE(store.backColor(0, 1), qRgb(0, 255, 0));
        QCOMPARE(store.backColor(2, 0), qRgb(255, 255, 0));
        // The old positions are left without colour, so colours are moved, not copied.
        QVERIFY(!store.hasBackColor(0, 0));
        QVERIFY(!store.hasBackColor(1, 1));
    }

    void sortByEmptyColumnKeepsOrder()
    {
        GridStore store = keyed({"", "", ""});
        // Every key is empty and equal, so a stable sort leaves the rows as they were, even in
        // descending order.
        store.sortRows(1, GridSortOrder::GenericDescending);
        QCOMPARE(tags(store), QStringList({"r0", "r1", "r2"}));
    }

    // Removed rows must not come back, and colours must stay with their rows,
    // through sorting, appending and the compaction that a resize does.
    void removeAndAppendRows()
    {
        GridStore store = keyed({"i:4", "i:3", "i:2", "i:1"});
        store.setBackColor(0, 0, qRgb(255, 0, 0));
        store.setBackColor(2, 0, qRgb(0, 0, 255));
        store.sortRows(1, GridSortOrder::GenericAscending); // r3 r2 r1 r0
        store.removeRow(1);                                 // r3 r1 r0
        QCOMPARE(tags(store), QStringList({"r3", "r1", "r0"}));
        // appendRow returns the new row's index, here the old count of 3.
        const int added = store.appendRow();
        QCOMPARE(added, 3);
        QCOMPARE(store.text(added, 0), QString());
        store.setText(added, 0, QStringLiteral("new"));
        store.setBackColor(added, 1, qRgb(0, 255, 0));
        // Red was set on r0, which is at row 2 after sorting and removal.
        QCOMPARE(store.backColor(2, 0), qRgb(255, 0, 0));

        // The resize adds one empty row and must keep every row's tag, colour and key in place.
        store.setRowCount(5);
        QCOMPARE(tags(store), QStringList({"r3", "r1", "r0", "new", ""}));
        QCOMPARE(store.backColor(2, 0), qRgb(255, 0, 0));
        QCOMPARE(store.backColor(3, 1), qRgb(0, 255, 0));
        QVERIFY(!store.hasBackColor(1, 0)); // r2 was blue and is gone
        QVERIFY(!store.hasBackColor(4, 0));
        // Row 0 is r3, whose integer key 1 shows as the text "1".
        QCOMPARE(store.text(0, 1), QStringLiteral("1"));

        store.removeRow(0);
        // Removes the empty row the resize added, leaving r1 r0 new.
        store.removeRow(store.rowCount() - 1);
        QCOMPARE(tags(store), QStringList({"r1", "r0", "new"}));
        store.removeRow(7); // out of range: nothing
        QCOMPARE(store.rowCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestGridStore)
#include "tst_gridstore.moc"
