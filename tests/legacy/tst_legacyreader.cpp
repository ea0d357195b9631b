/*
 * Tests ReaderSource and jetFormat against real Jet 3 and Jet 4 fixture files found under
 * WQS_TEST_DATA/legacy-jet. Reading goes through a separate reader program; a source can be given
 * another program and a time limit, which brokenReader uses to substitute shell scripts. Rows come
 * from a cursor per table, and allRows drains it. Several tests damage writable copies of fixtures
 * byte by byte and expect a db::Error instead of data.
 */
#include "platform/db/DbError.h"
#include "platform/legacy/JetFile.h"
#include "platform/legacy/ReaderSource.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace legacy;

namespace {

// Path of a named fixture inside the legacy-jet test data folder.
QString fixture(const QString& name)
{
    return qEnvironmentVariable("WQS_TEST_DATA") + QStringLiteral("/legacy-jet/") + name;
}

// Pulls rows until next returns false. The one Row is refilled on each call and copied into the
// vector.
std::vector<Row> allRows(Source& source, const QString& table)
{
    std::vector<Row> rows;
    auto cursor = source.rows(table);
    Row row;
    while (cursor->next(row))
        rows.push_back(row);
    return rows;
}

// Reads everything the file has; raises db::Error where the reading fails.
qint64 readEverything(ReaderSource& source)
{
    // Forces every table of the file to be read, so damage anywhere in it is reached.
    qint64 rows = 0;
    for (const TableInfo& t : source.tables())
        rows += qint64(allRows(source, t.name).size());
    return rows;
}

} // namespace

class TestLegacyReader : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Removes an earlier copy first, because QFile::copy does not overwrite. The copy is made
    // owner-writable so the test can alter it; qFatal ends the run, since no test can go on
    // without the copy.
    QString copyOf(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        if (!QFile::copy(fixture(name), path))
            qFatal("cannot copy fixture");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // Writes a shell script and makes it owner-executable, so it can be launched as the reader
    // program.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write script");
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private Q_SLOTS:
    // A text file and a missing path must both give None rather than throwing.
    void formatByHeader_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("format");
        QTest::newRow("jet3") << fixture(QStringLiteral("jet3-types.mdb")) << int(JetFormat::Jet3);
        QTest::newRow("jet4") << fixture(QStringLiteral("jet4-types.mdb")) << int(JetFormat::Jet4);
        QTest::newRow("text") << fixture(QStringLiteral("README.md")) << int(JetFormat::None);
        QTest::newRow("missing") << QStringLiteral("/nonexistent.mdb") << int(JetFormat::None);
    }
    void formatByHeader()
    {
        QFETCH(QString, file);
        QFETCH(int, format);
        QCOMPARE(int(jetFormat(file)), format);
    }

    void everyColumnType_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("jet3") << QStringLiteral("jet3-types.mdb");
        QTest::newRow("jet4") << QStringLiteral("jet4-types.mdb");
    }
    void everyColumnType()
    {
        QFETCH(QString, file);
        ReaderSource source(fixture(file));
        source.open();
        QStringList names;
        for (const TableInfo& t : source.tables())
            names << t.name;
        QCOMPARE(names, QStringList({"Table1", "Table2", "Table3", "Table4"}));
        // Asked for "table1", it finds Table1, so table lookup ignores case.
        const TableInfo* table = source.table(QStringLiteral("table1"));
        QVERIFY(table);
        QCOMPARE(table->rows, 2);
        const std::vector<ColumnType> types = {
            ColumnType::Text,     ColumnType::Text,     ColumnType::Byte,
            ColumnType::Integer,  ColumnType::Long,     ColumnType::Double,
            ColumnType::DateTime, ColumnType::Currency, ColumnType::Boolean};
        QCOMPARE(table->columns.size(), types.size());
        for (size_t i = 0; i < types.size(); ++i)
            QCOMPARE(table->columns[i].type, types[i]);
        QCOMPARE(table->columns[0].size, 50);
        QCOMPARE(table->columns[1].size, 100);

        std::vector<Row> rows = allRows(source, table->name);
        QCOMPARE(rows.size(), size_t(2));
        // Sorting by the first text in descending order puts "abcdefg" before "a", whatever order
        // the file stores them in.
        std::sort(rows.begin(), rows.end(),
                  [](const Row& a, const Row& b) { return a[0].toString() > b[0].toString(); });
        const Row& full = rows[0];
        QCOMPARE(full[0].toString(), QStringLiteral("abcdefg"));
        QCOMPARE(full[1].toString(), QStringLiteral("hijklmnop"));
        QCOMPARE(full[2].toInt(), 2);
        QCOMPARE(full[3].toInt(), 222);
        QCOMPARE(full[4].toInt(), 333333333);
        QCOMPARE(full[5].toDouble(), 444.555);
        QCOMPARE(full[6].toDateTime(), QDateTime(QDate(1974, 9, 21), QTime(0, 0), Qt::UTC));
        QCOMPARE(full[7].toDouble(), 3.5);
        // Checks the stored type as well as the value, so a Boolean must not arrive as a number.
        QCOMPARE(full[8].typeId(), QMetaType::Bool);
        QCOMPARE(full[8].toBool(), true);
        const Row& small = rows[1];
        QCOMPARE(small[0].toString(), QStringLiteral("a"));
        QCOMPARE(small[6].toDateTime(), QDateTime(QDate(1981, 12, 12), QTime(0, 0), Qt::UTC));
        QCOMPARE(small[7].toDouble(), 0.0);
        QCOMPARE(small[8].toBool(), false);

        QVERIFY(allRows(source, QStringLiteral("Table3")).empty());
        const TableInfo* guids = source.table(QStringLiteral("Table4"));
        QCOMPARE(guids->columns[1].type, ColumnType::Guid);
    }

    // No open() call here: table() and rows() must work on a source that has not been opened.
    void memoAndDecimal()
    {
        ReaderSource source(fixture(QStringLiteral("jet4-numeric.mdb")));
        const TableInfo* table = source.table(QStringLiteral("test"));
        QVERIFY(table);
        QCOMPARE(table->columns[0].type, ColumnType::Memo);
        QCOMPARE(table->columns[1].type, ColumnType::Numeric);
        const std::vector<Row> rows = allRows(source, table->name);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0][0].toString(), QStringLiteral("some data"));
        // Columns 1 to 6 are the numeric ones, after the memo in column 0, each read as a
        // LongLong.
        const QList<qlonglong> numbers = {1, 0, 0, 4, -1, 1};
        for (int i = 0; i < numbers.size(); ++i) {
            QCOMPARE(rows[0][size_t(i + 1)].typeId(), QMetaType::LongLong);
            QCOMPARE(rows[0][size_t(i + 1)].toLongLong(), numbers[i]);
        }
    }

    // The fixture has a database password, yet its rows must be read without one.
    void passwordDoesNotStopReading()
    {
        ReaderSource source(fixture(QStringLiteral("jet4-password.mdb")));
        const std::vector<Row> rows = allRows(source, QStringLiteral("Table1"));
        QCOMPARE(rows.size(), size_t(3));
        QStringList data;
        for (const Row& r : rows)
            data << QString::number(r[0].toInt()) + QLatin1Char('=') + r[1].toString();
        QCOMPARE(data, QStringList({"1=One", "2=Two", "3=Three"}));
    }

    void emptyFile()
    {
        ReaderSource source(fixture(QStringLiteral("jet4-empty.mdb")));
        source.open();
        QVERIFY(source.tables().empty());
        // An unknown table is an error, not an empty cursor.
        QVERIFY_THROWS_EXCEPTION(db::Error, source.rows(QStringLiteral("Table1")));
    }

    void jet3TextIsJapaneseCodePage()
    {
        // "食品名ｱ" in Shift_JIS has as many bytes as "abcdefg".
        const QString path = copyOf(QStringLiteral("jet3-types.mdb"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // The replacement is done in place and keeps the byte count, so the file's record layout
        // is unchanged.
        const qsizetype at = bytes.indexOf("abcdefg");
        QVERIFY(at > 0);
        bytes.replace(at, 7, QByteArray("\x90\x48\x95\x69\x96\xbc\xb1", 7));
        QVERIFY(f.seek(0));
        QCOMPARE(f.write(bytes), bytes.size());
        f.close();

        // Opened only after the edited bytes are written and the file is closed.
        ReaderSource source(path);
        QStringList texts;
        // The same source is read again after the second edit, and that read is expected to fail,
        // so its rows are not served from the first read.
        const auto readTexts = [&] {
            QStringList all;
            for (const Row& r : allRows(source, QStringLiteral("Table1")))
                all << r[0].toString();
            return all;
        };
        texts = readTexts();
        QVERIFY2(texts.contains(QStringLiteral("食品名ｱ")), qPrintable(texts.join(u',')));

        // A lead byte without its trail byte is no text: never read as U+FFFD.
        QVERIFY(f.open(QIODevice::ReadWrite));
        // at + 6 is the last of the seven replaced bytes.
        QVERIFY(f.seek(at + 6));
        QCOMPARE(f.write("\x81", 1), 1);
        f.close();
        try {
            readTexts();
            QFAIL("undecodable text was read");
        } catch (const db::Error& e) {
            // The error must carry the quoted label, not merely report failure.
            QVERIFY2(e.description().contains(QStringLiteral("文字列（A）")),
                     qPrintable(e.description()));
        }
    }

    // Damaged and hostile files end in db::Error, never in a crash or hang of
    // the program; whatever is read is never more than the file records.
    void hostileFiles_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("truncated") << QStringLiteral("truncated");
        QTest::newRow("random after header") << QStringLiteral("random");
        QTest::newRow("catalogue overwritten") << QStringLiteral("catalogue");
        QTest::newRow("data page overwritten") << QStringLiteral("data");
        QTest::newRow("table definition overwritten") << QStringLiteral("definition");
    }
    // Damages a copy in one of five ways, using a fixed seed so the damage is the same on every
    // run, then reads everything.
    void hostileFiles()
    {
        QFETCH(QString, damage);
        const QString path = copyOf(QStringLiteral("jet4-types.mdb"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        QRandomGenerator random(42);
        if (damage == QLatin1String("truncated")) {
            // Page-size units: three 4096-byte pages plus 100 bytes are kept.
            bytes.truncate(4096 * 3 + 100);
        } else if (damage == QLatin1String("random")) {
            // Everything after the first 0x100 bytes is replaced.
            for (qsizetype i = 0x100; i < bytes.size(); ++i)
                bytes[i] = char(random.bounded(256));
        } else if (damage == QLatin1String("catalogue")) {
            // From the fourth page on, everything is replaced.
            for (qsizetype i = 4096 * 3; i < bytes.size(); ++i)
                bytes[i] = char(random.bounded(256));
        } else {
            // The page holding Table1's rows names its table definition page.
            const qsizetype page = bytes.indexOf("abcdefg") / 4096;
            QVERIFY(page > 0);
            qsizetype target = page;
            if (damage == QLatin1String("definition")) {
                // Bytes 4 to 7 of the data page, little-endian, give the definition page's number.
                // The check on its first byte makes the test fail if that layout assumption is
                // wrong.
                target = qFromLittleEndian<quint32>(bytes.constData() + page * 4096 + 4);
                QCOMPARE(int(bytes.at(target * 4096)), 2);
            }
            // Damage starts at byte 8 of the page, leaving the page's first eight bytes as they
            // were.
            for (qsizetype i = target * 4096 + 8; i < (target + 1) * 4096; ++i)
                bytes[i] = char(random.bounded(256));
        }
        // Truncates first, so the shorter "truncated" content does not keep the old tail.
        QVERIFY(f.resize(0));
        QCOMPARE(f.write(bytes), bytes.size());
        f.close();

        ReaderSource source(path, ReaderSource::defaultReaderProgram(), 5000);
        try {
            readEverything(source);
            QFAIL("a damaged file was read as if whole");
        } catch (const db::Error& e) {
            QCOMPARE(e.number(), db::err::CannotOpenDatabase);
            QVERIFY(e.description().contains(QStringLiteral("旧形式")));
        }
    }

    // The reader program itself misbehaving.
    void brokenReader_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("silent") << QByteArray("exec sleep 30") << QStringLiteral("応答がない");
        QTest::newRow("crash") << QByteArray("kill -SEGV $$") << QStringLiteral("シグナル 11");
        QTest::newRow("huge length")
            << QByteArray("printf 'H\\001\\000\\000\\000\\001T\\377\\377\\377\\377'")
            << QStringLiteral("不正な長さ");
        QTest::newRow("short frame")
            << QByteArray("printf 'H\\001\\000\\000\\000\\001T\\003\\000\\000\\000\\005\\000a'")
            << QStringLiteral("短いフレーム");
        QTest::newRow("stops early") << QByteArray("printf 'H\\001\\000\\000\\000\\001'; exit 4")
                                     << QStringLiteral("終了コード 4");
        // An empty body means no script is written, and the reader path points at a file that does
        // not exist.
        QTest::newRow("missing program") << QByteArray() << QStringLiteral("起動できません");
        QTest::newRow("more rows than the file could hold")
            << QByteArray(
                   "printf 'H\\001\\000\\000\\000\\001T\\011\\000\\000\\000\\001\\000a"
                   "\\377\\377\\377\\177\\000\\000E\\004\\000\\000\\000\\000\\000\\000\\000'")
            << QStringLiteral("ファイルの大きさからありえません");
    }
    void brokenReader()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const QString reader = body.isEmpty() ? m_dir.filePath(QStringLiteral("none"))
                                              : script(QStringLiteral("reader.sh"), body);
        // The short limit lets the silent case end long before the script's 30-second sleep.
        ReaderSource source(fixture(QStringLiteral("jet4-types.mdb")), reader, 500);
        try {
            source.open();
            QFAIL("a broken reader was trusted");
        } catch (const db::Error& e) {
            QVERIFY2(e.description().contains(expected), qPrintable(e.description()));
        }
    }
};

QTEST_GUILESS_MAIN(TestLegacyReader)
#include "tst_legacyreader.moc"
