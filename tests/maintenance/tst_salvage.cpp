/*
 * Damages copies of a generated system database in set ways and checks what maintenance::Repair
 * does with them. initTestCase builds one pristine file and records its rows, page map and page
 * size. Each test then works on a copy in a folder of its own, so neither the pristine file nor
 * the other cases are touched. A sound file must be reported intact and left unchanged. A damaged
 * one must be rebuilt to pass the integrity check and keep its password, with its damaged bytes
 * kept aside, no row invented or altered, and at least every row the damage left whole recovered.
 * Files that are not this program's database must raise a numbered error and stay as they were.
 */
#include "MaintenanceFixture.h"
#include "maintenance/Repair.h"
#include "platform/db/DbError.h"
#include "schema/Schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <array>

using namespace maintfix;

namespace {

const QString Password = schema::SystemDatabasePassword;

// Writes length bytes at offset. The bytes are random words from a generator seeded with seed, so
// each case's damage is the same on every run, or zeros when seed is 0. fillRange fills length / 4
// words, so a length that is not a multiple of 4 keeps its last bytes zero.
void overwrite(const QString& path, qint64 offset, qint64 length, quint32 seed)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes(length, '\0');
    QRandomGenerator random(seed);
    if (seed != 0)
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), length / 4);
    QVERIFY(f.seek(offset));
    QCOMPARE(f.write(bytes), length);
}

// Returns the number of the db::Error that f throws, or 0 when f returns normally; any other
// exception passes through to the test.
int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const db::Error& e) {
        return e.number();
    }
    return 0;
}

} // namespace

class TestSalvage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_pristine;
    Sample m_sample;
    Rows m_rows;
    std::map<int, PageInfo> m_pages;
    int m_pageSize = 0;
    int m_case = 0;

    // Each call makes a new folder caseN from the shared counter and copies the pristine file into
    // it under the fixed name WQSD13.mdb. This keeps every test's folder listing limited to its
    // own files and makes the damaged-copy name predictable.
    QString freshCopy()
    {
        const QString folder = m_dir.filePath(QStringLiteral("case%1").arg(++m_case));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/WQSD13.mdb");
        copyFile(m_pristine, path);
        return path;
    }

    // Rows a page's loss can take with it: the cells of a table's leaf, the one
    // row an overflow page belongs to.
    qint64 rowsOnPage(int page) const
    {
        // at() throws for a page the map does not know. A page of a name that is not among the
        // recorded tables, such as an index, counts 0.
        const PageInfo& info = m_pages.at(page);
        if (!m_rows.count(info.table))
            return 0;
        // Internal pages hold only links, so losing one costs no row. Wrecking the Foods root,
        // which initTestCase checks is internal, leaves bound at the total.
        return info.kind == QLatin1String("leaf")       ? info.cells
               : info.kind == QLatin1String("overflow") ? 1
                                                        : 0;
    }

    // Missing rows whose related row is missing too: the repair leaves them out
    // so every relation holds.
    struct Link {
        QString child;
        // Position of the parent key among the child row's '|'-separated values.
        int column;
        QString parent;
    };
    static constexpr int LinkCount = 7;
    static std::array<Link, LinkCount> links()
    {
        return {Link{schema::table::Ingredients, 1, schema::table::Dishes},
                Link{schema::table::Recipes, 1, schema::table::Dishes},
                Link{schema::table::EatenFoods, 2, schema::table::Foods},
                // The file declares no relation for these; the system knows them.
                Link{schema::table::Ingredients, 2, schema::table::Foods},
                Link{schema::table::Dishes, 1, schema::table::DishCategories},
                Link{schema::table::HealthRecords, 1, schema::table::Persons},
                Link{schema::table::EatenFoods, 1, schema::table::HealthRecords}};
    }

    // Rows the repair kept though the row they refer to is lost.
    static qint64 keptWithoutParent(const Rows& recovered)
    {
        // For each link, takes the child's value at link.column, drops its first character and
        // reads the rest as a key. It counts the child when no recovered parent row has that key,
        // so a child that has lost two parents through two links counts twice.
        qint64 n = 0;
        for (const Link& link : links()) {
            for (const auto& [key, values] : recovered.at(link.child)) {
                const qint64 parent =
                    values.split(QLatin1Char('|')).at(link.column).mid(1).toLongLong();
                n += recovered.at(link.parent).count(parent) ? 0 : 1;
            }
        }
        return n;
    }

    static qint64 missingWithParent(const Rows& original, const Rows& recovered)
    {
        // Counts, over every link, the original child rows absent from the recovered set whose
        // parent key is also absent there; children that came back are skipped.
        qint64 n = 0;
        for (const Link& link : links()) {
            for (const auto& [key, values] : original.at(link.child)) {
                if (recovered.at(link.child).count(key))
                    continue;
                const qint64 parent =
                    values.split(QLatin1Char('|')).at(link.column).mid(1).toLongLong();
                n += recovered.at(link.parent).count(parent) ? 0 : 1;
            }
        }
        return n;
    }

    std::vector<int> pagesOf(const QString& name, const QString& kind) const
    {
        // m_pages is ordered by page number, so the list comes out ascending and front() is the
        // lowest page of that kind.
        std::vector<int> pages;
        for (const auto& [page, info] : m_pages) {
            if (info.table == name && info.kind == kind)
                pages.push_back(page);
        }
        return pages;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_pristine = m_dir.filePath(QStringLiteral("pristine.mdb"));
        m_sample = makeSystemDatabase(m_pristine);
        m_rows = readRows(m_pristine);
        m_pages = pageMap(m_pristine);
        m_pageSize = pageSize(m_pristine);
        // Preconditions the damage cases rely on: enough rows to lose some, a Recipes overflow
        // page to wreck, and a Foods tree deep enough that its root holds no rows.
        QVERIFY(rowCount(m_rows) > 600);
        QVERIFY(!pagesOf(schema::table::Recipes, QStringLiteral("overflow")).empty());
        QCOMPARE(m_pages.at(rootPage(m_pristine, schema::table::Foods)).kind,
                 QStringLiteral("internal"));
    }

    void soundFileIsOnlyChecked()
    {
        const QString path = freshCopy();
        const QByteArray before = fileHash(path);
        const auto report = maintenance::Repair(path, Password).run();
        QVERIFY(report.intact);
        // An intact file must come back byte for byte, with no damaged copy and no other file left
        // in its folder.
        QCOMPARE(fileHash(path), before);
        QVERIFY(report.damagedCopy.isEmpty());
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files).size(), 1);
    }

    void damagedFileIsRebuiltFromWhatSurvives_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("leaf pages") << QStringLiteral("leaf pages");
        QTest::newRow("overflow page") << QStringLiteral("overflow page");
        QTest::newRow("index page") << QStringLiteral("index page");
        QTest::newRow("table root") << QStringLiteral("table root");
        QTest::newRow("schema page") << QStringLiteral("schema page");
        QTest::newRow("header zeroed") << QStringLiteral("header zeroed");
        QTest::newRow("truncated") << QStringLiteral("truncated");
    }

    void damagedFileIsRebuiltFromWhatSurvives()
    {
        QFETCH(QString, kind);
        const QString path = freshCopy();
        const qint64 total = rowCount(m_rows);
        // Rows whose data the damage leaves whole: every one must come back.
        qint64 bound = total;
        // Pages are numbered from 1, so page 3 starts at 2 * m_pageSize. Each wrecked page lowers
        // bound by the rows it held; for example, a Foods leaf of 40 cells lowers it by 40.
        auto wreck = [&](int page, quint32 seed) {
            overwrite(path, qint64(page - 1) * m_pageSize, m_pageSize, seed);
            bound -= rowsOnPage(page);
        };
        if (kind == QLatin1String("leaf pages")) {
            const auto leaves = pagesOf(schema::table::Foods, QStringLiteral("leaf"));
            // Three Foods leaves spread through the table: the second, the middle one and the
            // last.
            wreck(leaves[1], 11);
            wreck(leaves[leaves.size() / 2], 12);
            wreck(leaves.back(), 13);
        } else if (kind == QLatin1String("overflow page")) {
            wreck(pagesOf(schema::table::Recipes, QStringLiteral("overflow")).front(), 21);
        } else if (kind == QLatin1String("index page")) {
            // An index's page holds no table rows, so bound stays at the total and every row must
            // be recovered.
            wreck(pagesOf(QStringLiteral("成分表.食品番号"), QStringLiteral("leaf")).front(), 31);
        } else if (kind == QLatin1String("table root")) {
            wreck(rootPage(m_pristine, schema::table::Foods), 41);
        } else if (kind == QLatin1String("schema page")) {
            // Keeps page 1's first 100 bytes and overwrites the rest of the page.
            overwrite(path, 100, m_pageSize - 100, 51);
        } else if (kind == QLatin1String("header zeroed")) {
            // Seed 0 writes zeros over the first 100 bytes.
            overwrite(path, 0, 100, 0);
        } else if (kind == QLatin1String("truncated")) {
            // With 50 pages, keep is 30: the file is cut after page 30, and the rows on pages 31
            // to 50 come off bound.
            const int keep = int(m_pages.size() * 6 / 10);
            QVERIFY(QFile::resize(path, qint64(keep) * m_pageSize));
            for (const auto& [page, info] : m_pages) {
                if (page > keep)
                    bound -= rowsOnPage(page);
            }
        }
        // The damage must be visible to the integrity check, or the case would not reach the
        // rebuild at all.
        QVERIFY(integrityCheck(path) != QStringList{QStringLiteral("ok")});
        const QByteArray damaged = fileHash(path);

        const auto report = maintenance::Repair(path, Password).run();

        QVERIFY(!report.intact);
        QCOMPARE(integrityCheck(path), QStringList{QStringLiteral("ok")});
        QVERIFY(opensWithPassword(path, Password));
        QVERIFY(!opensWithPassword(path, QStringLiteral("wrong")));
        // The kept copy must hold exactly the bytes as they were after the damage and before the
        // repair.
        QCOMPARE(fileHash(report.damagedCopy), damaged);
        QVERIFY(QFileInfo(report.damagedCopy)
                    .fileName()
                    .startsWith(QStringLiteral("WQSD13.mdb.damaged-")));
        QVERIFY(!QFileInfo::exists(
            QFileInfo(path).absoluteDir().filePath(QStringLiteral("NewDB.mdb"))));

        const Rows recovered = readRows(path);
        for (const auto& [table, byKey] : recovered) {
            for (const auto& [key, values] : byKey) {
                const auto& original = m_rows.at(table);
                QVERIFY2(original.count(key), qPrintable(table + QStringLiteral(" invented key ") +
                                                         QString::number(key)));
                // Every recovered row must exist in the original under the same key with identical
                // values.
                QCOMPARE(values, original.at(key));
            }
        }
        // Rows deleted when the sample was built must not come back from leftover bytes.
        for (qint64 key : m_sample.deletedFoods)
            QVERIFY(!recovered.at(schema::table::Foods).count(key));
        // Relations and indexes come back too, read from what is left of the table of contents.
        QCOMPARE(declaredObjects(path), declaredObjects(m_pristine));

        QStringList perTable;
        for (const auto& [table, byKey] : m_rows)
            perTable << QStringLiteral("%1 %2/%3")
                            .arg(table)
                            .arg(recovered.at(table).size())
                            .arg(byKey.size());
        qInfo("%s: rows before %lld, whole after the damage %lld, recovered %lld, left out with "
              "their "
              "related row %lld (%s)",
              qPrintable(kind), total, bound, rowCount(recovered),
              missingWithParent(m_rows, recovered), qPrintable(perTable.join(QLatin1String(", "))));
        // A row whose related row is lost stays, and is reported.
        QCOMPARE(missingWithParent(m_rows, recovered), 0);
        // Sums each table's parentLost. The sum must equal the kept rows whose parent is missing,
        // counted link by link as keptWithoutParent does.
        qint64 reportedDependent = 0;
        for (const auto& t : report.tables)
            reportedDependent += t.parentLost;
        QCOMPARE(reportedDependent, keptWithoutParent(recovered));
        // Anything the damage left whole must be recovered; extra rows from partly damaged pages
        // are allowed.
        QVERIFY2(rowCount(recovered) >= bound,
                 qPrintable(QStringLiteral("%1 < %2").arg(rowCount(recovered)).arg(bound)));
    }

    void fileWithNothingOfOursIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("error");
        // 22 bytes repeated 400 times gives 8800 bytes of plain text.
        QTest::newRow("text") << QByteArray("not a database at all\n").repeated(400)
                              << int(db::err::CannotOpenDatabase);
        QTest::newRow("zeros") << QByteArray(8192, '\0') << int(db::err::CannotOpenDatabase);
    }

    void fileWithNothingOfOursIsLeftAlone()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, error);
        const QString folder = m_dir.filePath(QStringLiteral("alien%1").arg(++m_case));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/WQSD13.mdb");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // Both inputs must be refused with a number, the file's SHA-256 must still match its
        // content, and no other file may appear in its folder.
        QCOMPARE(errorOf([&] { maintenance::Repair(path, Password).run(); }), error);
        QCOMPARE(fileHash(path), QCryptographicHash::hash(content, QCryptographicHash::Sha256));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("WQSD13.mdb")});
    }

    void anotherProgramsDatabaseIsRefused()
    {
        const QString folder = m_dir.filePath(QStringLiteral("foreign"));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/WQSD13.mdb");
        copyFile(m_pristine, path);
        // Changes the application id and wrecks the fifth page, so the file is both foreign and
        // damaged; the repair must refuse it before writing anything.
        overwrite(path, 68, 4, 7); // another application id
        overwrite(path, 4 * qint64(m_pageSize), m_pageSize, 8);
        const QByteArray before = fileHash(path);
        QCOMPARE(errorOf([&] { maintenance::Repair(path, Password).run(); }),
                 int(db::err::UnrecognisedFormat));
        QCOMPARE(fileHash(path), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("WQSD13.mdb")});
    }
};

QTEST_GUILESS_MAIN(TestSalvage)
#include "tst_salvage.moc"
