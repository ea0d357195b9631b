/*
 * Tests GetDBPath, which finds the system database in several places in turn. It first tries the
 * file stored in this program's own "StUp"/"DBPath" setting. Next it tries data/WQSD13.mdb under
 * the folder stored in "WQS_130"/"StUp"/"Path". Then it tries Data/WQSD13.mdb relative to the
 * working directory. Otherwise it returns an empty string. Letter case is ignored when matching,
 * and the result is given with the case used on disk. Each data row writes its files and settings
 * into a fresh temporary folder, and the row's expected path is expanded the same way as its
 * inputs.
 */
#include "ShellTestSupport.h"
#include "platform/desktop/FileLookup.h"
#include "platform/desktop/Settings.h"
#include "shell/GetDBPath.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Paths in the table are relative to the test's folder, written as "%R/...";
// the program's folder (the working directory) is %R/prog.
class TestGetDBPath : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Redirects the settings store into the test's config folder, so each test starts with no
    // stored settings.
    std::unique_ptr<Settings::ScopedFolder> m_settings;
    QString m_previousCurrent;

    QString expand(const QString& text) const
    {
        // Replaces every "%R" with the temporary folder. Text without "%R", such as a relative
        // path or an empty string, comes back unchanged.
        return QString(text).replace(QStringLiteral("%R"), m_dir->path());
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("prog"))));
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("config"))));
        m_settings =
            std::make_unique<Settings::ScopedFolder>(m_dir->filePath(QStringLiteral("config")));
        m_previousCurrent = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir->filePath(QStringLiteral("prog"))));
    }
    void cleanup()
    {
        QDir::setCurrent(m_previousCurrent);
        m_settings.reset();
        m_dir.reset();
    }

    void candidates_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("stored");    // own "StUp"/"DBPath"
        QTest::addColumn<QString>("storedApp"); // the application name it is stored under
        QTest::addColumn<QString>("mainPath");  // "WQS_130"/"StUp"/"Path"
        QTest::addColumn<QString>("expected");

        const QString own = QStringLiteral("own");
        const QStringList all{QStringLiteral("%R/chosen/WQSD13.mdb"),
                              QStringLiteral("%R/main/data/WQSD13.mdb"),
                              QStringLiteral("%R/prog/Data/WQSD13.mdb")};

        // The stored path is tried first and is taken as is, without checking its name. It is used
        // only if it names an existing file, not a folder.
        QTest::newRow("stored path wins over the others")
            << all << QStringLiteral("%R/chosen/WQSD13.mdb") << own << QStringLiteral("%R/main")
            << QStringLiteral("%R/chosen/WQSD13.mdb");
        QTest::newRow("stored file of any name is taken without a name check")
            << QStringList{QStringLiteral("%R/chosen/other.bin")}
            << QStringLiteral("%R/chosen/other.bin") << own << QString()
            << QStringLiteral("%R/chosen/other.bin");
        QTest::newRow("stored file deleted: main application's folder")
            << all.mid(1) << QStringLiteral("%R/chosen/WQSD13.mdb") << own
            << QStringLiteral("%R/main") << QStringLiteral("%R/main/data/WQSD13.mdb");
        QTest::newRow("main folder with trailing separator")
            << all.mid(1) << QString() << own << QStringLiteral("%R/main/")
            << QStringLiteral("%R/main/data/WQSD13.mdb");
        QTest::newRow("stored path names a folder: not a file")
            << all.mid(1) << QStringLiteral("%R/main/data") << own << QStringLiteral("%R/main")
            << QStringLiteral("%R/main/data/WQSD13.mdb");
        // When the main folder does not hold the file, the fallback result is the relative path as
        // found, not an absolute one.
        QTest::newRow("main folder without the database: relative path")
            << all.mid(2) << QString() << own << QStringLiteral("%R/main")
            << QStringLiteral("Data/WQSD13.mdb");
        QTest::newRow("no settings: relative path")
            << all.mid(2) << QString() << own << QString() << QStringLiteral("Data/WQSD13.mdb");
        QTest::newRow("nothing anywhere") << QStringList{} << QStringLiteral("%R/chosen/WQSD13.mdb")
                                          << own << QStringLiteral("%R/main") << QString();
        // A setting stored under another program name is ignored. With only that setting, nothing
        // is found.
        QTest::newRow("stored under another program name is not ours")
            << QStringList{QStringLiteral("%R/chosen/WQSD13.mdb")}
            << QStringLiteral("%R/chosen/WQSD13.mdb") << QStringLiteral("WQS_VU130_old")
            << QString() << QString();

        // Letter case of folder and file names is not significant.
        QTest::newRow("main folder: Data and wqsd13.MDB")
            << QStringList{QStringLiteral("%R/main/Data/wqsd13.MDB")} << QString() << own
            << QStringLiteral("%R/main") << QStringLiteral("%R/main/Data/wqsd13.MDB");
        QTest::newRow("main folder named in other case")
            << QStringList{QStringLiteral("%R/Main/data/WQSD13.mdb")} << QString() << own
            << QStringLiteral("%R/MAIN/") << QStringLiteral("%R/Main/data/WQSD13.mdb");
        QTest::newRow("relative: data and WQSD13.MDB")
            << QStringList{QStringLiteral("%R/prog/data/WQSD13.MDB")} << QString() << own
            << QString() << QStringLiteral("data/WQSD13.MDB");
        QTest::newRow("stored path in other case")
            << QStringList{QStringLiteral("%R/Chosen/WQSD13.mdb")}
            << QStringLiteral("%R/chosen/wqsd13.mdb") << own << QString()
            << QStringLiteral("%R/Chosen/WQSD13.mdb");
        // A plain file called "data" in the main folder is skipped, and the search goes on to the
        // folder "DATA".
        QTest::newRow("a file named like the data folder does not stop the search")
            << QStringList{QStringLiteral("%R/main/data"),
                           QStringLiteral("%R/main/DATA/WQSD13.mdb")}
            << QString() << own << QStringLiteral("%R/main")
            << QStringLiteral("%R/main/DATA/WQSD13.mdb");
    }
    void candidates()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, stored);
        QFETCH(QString, storedApp);
        QFETCH(QString, mainPath);
        QFETCH(QString, expected);

        for (const QString& file : files)
            QVERIFY(shelltest::writeFile(expand(file), "x"));
        // "own" in the data stands for this program's name. Any other value is used as the
        // application name as it stands.
        const QString app = storedApp == QLatin1String("own") ? Settings::programName() : storedApp;
        if (!stored.isEmpty())
            QVERIFY(Settings::save(app, QStringLiteral("StUp"), QStringLiteral("DBPath"),
                                   expand(stored)));
        if (!mainPath.isEmpty())
            QVERIFY(Settings::save(QStringLiteral("WQS_130"), QStringLiteral("StUp"),
                                   QStringLiteral("Path"), expand(mainPath)));

        // An empty expected value stays empty after expansion, so the "nothing found" rows require
        // an empty result.
        QCOMPARE(GetDBPath(), expand(expected));
    }

    void lookupKeepsRelativePathsRelative()
    {
        QVERIFY(shelltest::writeFile(m_dir->filePath(QStringLiteral("prog/Sub/File.TXT")), "x"));
        // A leading "./" or "../prog/" is kept as written, while the case of the later components
        // is corrected to match the disk.
        QCOMPARE(existingFileIgnoringCase(QStringLiteral("./sub/file.txt")),
                 QStringLiteral("./Sub/File.TXT"));
        QCOMPARE(existingFileIgnoringCase(QStringLiteral("../prog/SUB/FILE.txt")),
                 QStringLiteral("../prog/Sub/File.TXT"));
        // A name that matches only a folder, or an empty name, gives an empty string: only files
        // are found.
        QCOMPARE(existingFileIgnoringCase(QStringLiteral("sub")), QString());
        QCOMPARE(existingFileIgnoringCase(QString()), QString());
    }
};

QTEST_GUILESS_MAIN(TestGetDBPath)
#include "tst_getdbpath.moc"
