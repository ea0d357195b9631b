/*
 * Tests the conversion of legacy Jet databases into our schema by driving LegacyWriter,
 * LegacyConversion and LegacyOptionFile with in-memory MemorySource tables rather than parsed
 * files. fillSystem and fillOption build the source contents. Each test works in its own numbered
 * subfolder from folder(), all under one temporary directory, so files left by one test never meet
 * another's. Results are checked in two ways: by opening the written database and counting rows
 * with scalar, and by reading the LegacyReport through resultOf. legacyOriginal supplies a real
 * Jet file so format detection succeeds, while the rows still come from the MemorySource.
 */
#include "common/SystemDbFixture.h"
#include "maintenance/LegacyConversion.h"
#include "maintenance/LegacyOptionFile.h"
#include "maintenance/LegacyWriter.h"
#include "platform/db/DbError.h"
#include "platform/legacy/MemorySource.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace legacy;
using maintenance::LegacyReport;

namespace {

// Builds a Column by aggregate initialisation. The size defaults to 0 for the types whose width
// these tests never set.
Column col(const QString& name, ColumnType type, int size = 0)
{
    return {name, type, size};
}

// A legacy system database with our tables, but for レシピ; 成分表 has a
// column of its own and a row whose name is too long; one table is unknown to us.
void fillSystem(MemorySource& source)
{
    // 食品名 is declared 30 wide, and the third row's name is QString(31, ...), one character over,
    // so that row is the one expected to be refused. 旧メモ is the column our schema lacks, and the
    // null memo of row 9 is later matched by IS NULL.
    std::vector<Column> foods = {
        col("成分表ID", ColumnType::Long),   col("食品番号", ColumnType::Text, 10),
        col("食品群", ColumnType::Text, 20), col("食品名", ColumnType::Text, 30),
        col("細分", ColumnType::Text, 30),   col("廃棄率", ColumnType::Double),
        col("配布元", ColumnType::Byte),     col("旧メモ", ColumnType::Memo)};
    // Keys 5 and 9 are the ones 材料 and 摂取食品 point at, so the join counts in the test only hold if
    // the keys are kept as they are.
    source.addTable(
        "成分表", foods,
        {{5, "01001", "穀類", "こめ", "精白米", 0.0, 0, "初期データ"},
         {9, "00001-A", "穀類", "ごはん", "大盛り", 0.0, 1, QVariant()},
         {12, "00002-A", "穀類", QString(31, QChar(u'長')), "細分", 0.0, 1, "長すぎる"}});
    source.addTable("料理名",
                    {col("料理名ID", ColumnType::Long), col("料理分類ID", ColumnType::Long),
                     col("料理名", ColumnType::Text, 30), col("配布元", ColumnType::Byte)},
                    {{3, 1, "おにぎり", 1}});
    // 分量 100.5 is exactly representable as a Single, so the later equality m.分量 = 100.5 can match.
    source.addTable("材料",
                    {col("材料ID", ColumnType::Long), col("料理名ID", ColumnType::Long),
                     col("成分表ID", ColumnType::Long), col("分量", ColumnType::Single),
                     col("調理法ID", ColumnType::Integer)},
                    {{7, 3, 9, 100.5, 1}});
    source.addTable("個人データ",
                    {col("氏名ID", ColumnType::Long), col("氏名", ColumnType::Text, 30)},
                    {{2, "山田"}});
    // Midnight UTC, so the stored value compares equal to the literal '2001-02-03 00:00:00'.
    source.addTable("健康状態管理",
                    {col("健康状態管理ID", ColumnType::Long), col("氏名ID", ColumnType::Long),
                     col("日付", ColumnType::DateTime)},
                    {{4, 2, QDateTime(QDate(2001, 2, 3), QTime(0, 0), Qt::UTC)}});
    source.addTable("摂取食品",
                    {col("摂取食品ID", ColumnType::Long), col("健康状態管理ID", ColumnType::Long),
                     col("成分表ID", ColumnType::Long), col("分量", ColumnType::Single)},
                    {{1, 4, 5, 80.0}, {2, 4, 9, 20.0}});
    // The password-check table; its PWCK value 1 is read back unchanged after the write.
    source.addTable("USERCHECK", {col("PWCK", ColumnType::Integer)}, {{1}});
    // Not one of our tables. The Boolean true here is later expected to read as -1.
    source.addTable("旧設定", {col("キー", ColumnType::Text, 10), col("有効", ColumnType::Boolean)},
                    {{"印刷", true}, {"色", false}});
}

// Builds an option-file source. The 確認 table holds the marker text that decides the kind. Here 料理名
// carries a text 料理分類 instead of an ID. The second 材料 row points at 料理名ID 99, which no dish has.
// Both 材料 rows use 成分表ID 40, and no food in this source has that key.
void fillOption(MemorySource& source, const QString& marker)
{
    source.addTable("確認", {col("確認", ColumnType::Text, 30)}, {{marker}});
    source.addTable("料理名",
                    {col("料理名ID", ColumnType::Long), col("料理分類", ColumnType::Text, 20),
                     col("料理名", ColumnType::Text, 30), col("配布元", ColumnType::Byte)},
                    {{8, "ごはんもの", "親子丼", 2}});
    source.addTable("材料",
                    {col("材料ID", ColumnType::Long), col("料理名ID", ColumnType::Long),
                     col("成分表ID", ColumnType::Long), col("分量", ColumnType::Single),
                     col("調理法ID", ColumnType::Integer)},
                    {{1, 8, 40, 150.0, 2}, {2, 99, 40, 10.0, 2}});
    source.addTable("レシピ",
                    {col("レシピID", ColumnType::Long), col("料理名ID", ColumnType::Long),
                     col("順番", ColumnType::Integer), col("作り方", ColumnType::Memo),
                     col("写真ファイル", ColumnType::Text, 255)},
                    {{1, 8, 1, "煮る", ""}});
}

// Returns the SHA-256 of the whole file. A missing or unreadable file gives an empty array, so a
// comparison with a real digest fails instead of throwing.
QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Binds params in order to the statement's placeholders and returns the first column of the first
// row. It returns -1 when there is no row, which a count comparison reports as a failure.
qint64 scalar(db::Database& database, const QString& sql, const QVariantList& params = {})
{
    db::Statement s = database.prepare(sql);
    s.bindAll(params);
    if (!s.step())
        return -1;
    return s.columnInt64(0);
}

// Linear search by table name. The pointer refers into report.tables, so it is only valid while
// report lives, and it is null when the table is not listed.
const LegacyReport::Table* resultOf(const LegacyReport& report, const QString& table)
{
    for (const auto& t : report.tables) {
        if (t.table == table)
            return &t;
    }
    return nullptr;
}

} // namespace

class TestLegacyConversion : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counter behind folder(); the prefix increment makes the first subfolder "1".
    int m_case = 0;

    // Creates and returns a fresh subfolder on each call.
    QString folder()
    {
        const QString path = m_dir.filePath(QString::number(++m_case));
        QDir().mkpath(path);
        return path;
    }

    // A legacy original: the bytes of a real Jet file, so the file is recognised.
    QString legacyOriginal(const QString& dir)
    {
        // The copy takes the system database's own file name, because the conversion works on that
        // path.
        const QString path = QDir(dir).filePath(schema::SystemDatabaseName);
        QFile::copy(qEnvironmentVariable("WQS_TEST_DATA") +
                        QStringLiteral("/legacy-jet/jet4-types.mdb"),
                    path);
        // Makes the copy owner-writable, whatever the permissions of the test data, so it can be
        // renamed or replaced in place.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

private Q_SLOTS:
    void systemDatabaseMapsOntoOurSchema()
    {
        MemorySource source;
        fillSystem(source);
        // Detection alone must classify this source as a system database, before anything is
        // written.
        QCOMPARE(maintenance::LegacyWriter::kindOf(source), LegacyReport::Kind::SystemDatabase);
        const QString path = QDir(folder()).filePath("new.mdb");
        const LegacyReport report =
            maintenance::LegacyWriter(source, LegacyReport::Kind::SystemDatabase).write(path);

        // The password gate of the system database.
        QVERIFY_THROWS_EXCEPTION(db::Error, db::DBEngine::instance().OpenDatabase(path));
        // Only the system connect string gets past the password gate checked just above.
        auto database =
            db::DBEngine::instance().OpenDatabase(path, false, false, fixture::systemConnect());

        // Three legacy rows: two written and the 31-character one refused. The problem's row is 3,
        // its position in legacy order, and its message names both the key and the offending
        // column.
        const auto* foods = resultOf(report, "成分表");
        QVERIFY(foods);
        QCOMPARE(foods->legacyRows, 3);
        QCOMPARE(foods->written, 2);
        QCOMPARE(foods->refused, 1);
        QCOMPARE(foods->addedColumns, QStringList{"旧メモ"});
        QCOMPARE(report.problemCount, 1);
        QCOMPARE(report.problems.at(0).table, QStringLiteral("成分表"));
        QCOMPARE(report.problems.at(0).row, 3);
        QVERIFY2(report.problems.at(0).message.contains("成分表ID = 12") &&
                     report.problems.at(0).message.contains("食品名"),
                 qPrintable(report.problems.at(0).message));

        // Keys kept: the references between the tables still hold.
        QCOMPARE(scalar(*database, "SELECT count(*) FROM 成分表 WHERE 成分表ID IN (5, 9)"), 2);
        // The join only finds a row if 材料 kept 成分表ID 9 and 料理名ID 3 as they were in the source.
        QCOMPARE(scalar(*database,
                        "SELECT count(*) FROM 材料 m JOIN 成分表 f ON f.成分表ID = m.成分表ID "
                        "JOIN 料理名 d ON d.料理名ID = m.料理名ID WHERE m.分量 = 100.5"),
                 1);
        QCOMPARE(
            scalar(
                *database,
                "SELECT count(*) FROM 摂取食品 e JOIN 健康状態管理 h "
                "ON h.健康状態管理ID = e.健康状態管理ID JOIN 個人データ p ON p.氏名ID = h.氏名ID"),
            2);
        QCOMPARE(scalar(*database,
                        "SELECT count(*) FROM 健康状態管理 WHERE 日付 = '2001-02-03 00:00:00'"),
                 1);
        QCOMPARE(scalar(*database, "SELECT count(*) FROM 成分表 WHERE 旧メモ = '初期データ'"), 1);
        QCOMPARE(scalar(*database, "SELECT count(*) FROM 成分表 WHERE 旧メモ IS NULL"), 1);
        QCOMPARE(scalar(*database, "SELECT PWCK FROM USERCHECK"), 1);
        // New foods continue after the kept keys; the refused row left no trace.
        database->Execute("INSERT INTO 成分表 (食品番号, 食品群, 食品名, 細分, 廃棄率) VALUES "
                          "('x', 'g', 'n', 's', 0)");
        // The kept keys are 5 and 9, so the inserted food gets 10. That shows the counter
        // continues after the highest kept key, and the refused key 12 did not advance it.
        QCOMPARE(scalar(*database, "SELECT max(成分表ID) FROM 成分表"), 10);

        // A table the legacy file lacks exists, empty; an unknown one survives.
        QCOMPARE(resultOf(report, "レシピ")->legacyRows, -1);
        QCOMPARE(scalar(*database, "SELECT count(*) FROM レシピ"), 0);
        QVERIFY(resultOf(report, "旧設定")->extraTable);
        // The legacy true is stored as -1, Jet's truth value, so that is what the query matches.
        QCOMPARE(scalar(*database, "SELECT count(*) FROM 旧設定 WHERE 有効 = -1 AND キー = '印刷'"),
                 1);
    }

    // 摂取食品 is given two rows but recorded as having three. The write must throw and must not leave
    // a file at path.
    void refusedWhenRowsDoNotMatch()
    {
        MemorySource source;
        fillSystem(source);
        source.setRecordedRows("摂取食品", 3);
        const QString path = QDir(folder()).filePath("new.mdb");
        QVERIFY_THROWS_EXCEPTION(
            db::Error,
            maintenance::LegacyWriter(source, LegacyReport::Kind::SystemDatabase).write(path));
        QVERIFY(!QFile::exists(path));
    }

    // A null marker means no 確認 table at all; the second row supplies a marker other than the
    // expected one.
    void neitherKindIsRefused_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::newRow("no marker table") << QString();
        QTest::newRow("wrong marker") << QStringLiteral("WQSGAIBU");
    }
    void neitherKindIsRefused()
    {
        QFETCH(QString, marker);
        MemorySource source;
        source.addTable("Table1", {col("A", ColumnType::Text, 50)}, {{"a"}});
        // isNull, not isEmpty, separates the no-table case from a marker text.
        if (!marker.isNull())
            source.addTable("確認", {col("確認", ColumnType::Text, 30)}, {{marker}});
        // try/catch instead of QVERIFY_THROWS_EXCEPTION, so that the error number can be checked.
        try {
            maintenance::LegacyWriter::kindOf(source);
            QFAIL("accepted");
        } catch (const db::Error& e) {
            QCOMPARE(e.number(), db::err::UnrecognisedFormat);
        }
    }

    // Converts the real Jet copy in place. The original must survive byte for byte beside the new
    // file.
    void inPlaceKeepsTheOriginalBeside()
    {
        const QString dir = folder();
        const QString path = legacyOriginal(dir);
        const QByteArray before = digest(path);
        MemorySource source;
        fillSystem(source);
        const LegacyReport report = maintenance::LegacyConversion(path, source).convertInPlace();

        // "Jet 4" comes from the file's header, not from the MemorySource.
        QCOMPARE(report.format, QStringLiteral("Jet 4"));
        QVERIFY(report.keptOriginal.startsWith(path + ".legacy-"));
        QCOMPARE(digest(report.keptOriginal), before);
        auto database =
            db::DBEngine::instance().OpenDatabase(path, true, false, fixture::systemConnect());
        QCOMPARE(scalar(*database, "SELECT count(*) FROM 摂取食品"), 2);
        const QStringList left = QDir(dir).entryList(QDir::Files);
        // Exactly two files: no temporary or partial file may remain.
        QCOMPARE(left.size(), 2); // the new file and the kept original, nothing else
    }

    // A recorded-count mismatch in 材料 makes the conversion throw. Afterwards the original must be
    // untouched and alone in the folder.
    void failedConversionLeavesTheOriginal()
    {
        const QString dir = folder();
        const QString path = legacyOriginal(dir);
        const QByteArray before = digest(path);
        MemorySource source;
        fillSystem(source);
        source.setRecordedRows("材料", 5);
        QVERIFY_THROWS_EXCEPTION(db::Error,
                                 maintenance::LegacyConversion(path, source).convertInPlace());
        QCOMPARE(digest(path), before);
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{schema::SystemDatabaseName});
    }

    // An existing output file must be refused with DatabaseExists, and its contents and the folder
    // listing must be unchanged.
    void outputIsNeverOverwritten()
    {
        const QString dir = folder();
        const QString path = legacyOriginal(dir);
        const QString output = QDir(dir).filePath("out.mdb");
        QFile f(output);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the user's own file");
        f.close();
        MemorySource source;
        fillSystem(source);
        try {
            maintenance::LegacyConversion(path, source).convertTo(output);
            QFAIL("overwrote");
        } catch (const db::Error& e) {
            QCOMPARE(e.number(), db::err::DatabaseExists);
        }
        QCOMPARE(digest(output),
                 QCryptographicHash::hash("the user's own file", QCryptographicHash::Sha256));
        QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 2);
    }

    // The converted option file lives in a temporary file owned by the object convert returns. The
    // inner scope ends that object's life, and the file is checked as gone afterwards.
    void optionFileBecomesATemporaryOptionFile()
    {
        const QString path = legacyOriginal(folder());
        MemorySource source;
        fillOption(source, schema::ExternalMarker);
        QString temporary;
        {
            auto file = maintenance::LegacyOptionFile::convert(path, source);
            temporary = file->path();
            QCOMPARE(file->report().kind, LegacyReport::Kind::OptionFile);
            auto database = db::DBEngine::instance().defaultWorkspace().OpenDatabase(temporary);
            QCOMPARE(scalar(*database, "SELECT count(*) FROM 確認 WHERE 確認 = ?",
                            {schema::ExternalMarker}),
                     1);
            QCOMPARE(
                scalar(
                    *database,
                    "SELECT count(*) FROM 料理名 WHERE 料理名ID = 8 AND 料理分類 = 'ごはんもの'"),
                1);
            // The ingredient of a dish that is not there breaks the relation.
            QCOMPARE(scalar(*database, "SELECT count(*) FROM 材料"), 1);
            // One problem, the dish-less ingredient. refusedText is a summary line with the count,
            // followed by a line naming 材料.
            QCOMPARE(file->report().problemCount, 1);
            const QStringList told = file->report().refusedText().split(u'\n');
            QCOMPARE(told.size(), 2);
            QVERIFY2(told.first().contains(QStringLiteral("1 件")), qPrintable(told.first()));
            QVERIFY2(told.last().startsWith(QStringLiteral("材料 ")), qPrintable(told.last()));
            // The option source has no 成分表, yet the table exists, empty.
            QCOMPARE(scalar(*database, "SELECT count(*) FROM 成分表"), 0);
            // Closed inside the scope, before file is destroyed and its temporary removed.
            database->Close();
        }
        QVERIFY(!QFile::exists(temporary));
    }

    // A system-database source passed to the option-file path must be refused.
    void systemDatabaseIsNoOptionFile()
    {
        const QString path = legacyOriginal(folder());
        MemorySource source;
        fillSystem(source);
        QVERIFY_THROWS_EXCEPTION(db::Error, maintenance::LegacyOptionFile::convert(path, source));
    }
};

// A test main without a GUI application; nothing here creates widgets.
QTEST_GUILESS_MAIN(TestLegacyConversion)
#include "tst_legacyconversion.moc"
