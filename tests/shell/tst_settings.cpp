/*
 * Checks Settings, which stores values by application name, section and key in one ini file per
 * name inside the current settings folder. Saved values must read back unchanged, and missing
 * entries give an empty string or the given default. Files written by hand in the main
 * application's layout must be read, and save must report a folder it cannot make. init puts a
 * ScopedFolder over the one temporary folder of the run and cleanup drops it.
 */
#include "platform/desktop/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A pointer so that a test can end the scope early and see the folder fall back; resetting the
    // already empty pointer again in cleanup does nothing.
    std::unique_ptr<Settings::ScopedFolder> m_settings;

    // Writes raw bytes at the path Settings would use, bypassing save, to stand for a file another
    // program wrote. It returns true only if every byte went out.
    bool writeText(const QString& appName, const QByteArray& text)
    {
        QFile file(Settings::filePath(appName));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_settings = std::make_unique<Settings::ScopedFolder>(m_dir.path());
    }
    void cleanup() { m_settings.reset(); }

    // The rows cover what ini files may treat specially: non-ASCII text, list commas, comment and
    // assignment characters, outer spaces, backslash escapes, quotes and an empty value.
    void savedValueReadsBackUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringLiteral("/home/user/data/WQSD13.mdb");
        QTest::newRow("japanese") << QStringLiteral("/home/利用者/ルテナ　データ/WQSD13.mdb");
        QTest::newRow("comma") << QStringLiteral("/srv/a,b/WQSD13.mdb");
        QTest::newRow("semicolon, equals, hash") << QStringLiteral("/x;y=z#1/WQSD13.mdb");
        QTest::newRow("outer spaces") << QStringLiteral("  /a b/  ");
        QTest::newRow("backslashes") << QStringLiteral("C:\\Program Files\\WQS\\");
        QTest::newRow("quotes") << QStringLiteral("\"quoted\" and 'single'");
        // An empty value must come back empty, not as the default text passed to get below.
        QTest::newRow("empty") << QString();
    }
    void savedValueReadsBackUnchanged()
    {
        QFETCH(QString, value);
        QVERIFY(Settings::save(QStringLiteral("WQS_VU130"), QStringLiteral("StUp"),
                               QStringLiteral("DBPath"), value));
        QCOMPARE(Settings::get(QStringLiteral("WQS_VU130"), QStringLiteral("StUp"),
                               QStringLiteral("DBPath"), QStringLiteral("default")),
                 value);
    }

    void missingKeyGivesEmptyOrTheDefault()
    {
        QVERIFY(Settings::save(QStringLiteral("WQS_VU130"), QStringLiteral("StUp"),
                               QStringLiteral("DBPath"), QStringLiteral("/a")));
        // A missing key and a missing section, read without a default, both give a null QString.
        QCOMPARE(Settings::get(QStringLiteral("WQS_VU130"), QStringLiteral("StUp"),
                               QStringLiteral("GRDBPath")),
                 QString());
        QCOMPARE(Settings::get(QStringLiteral("WQS_VU130"), QStringLiteral("Other"),
                               QStringLiteral("DBPath")),
                 QString());
        // With no file at all for the name, the given default comes back.
        QCOMPARE(Settings::get(QStringLiteral("NoSuchProgram"), QStringLiteral("StUp"),
                               QStringLiteral("DBPath"), QStringLiteral("fallback")),
                 QStringLiteral("fallback"));
    }

    void eachApplicationNameHasItsOwnFile()
    {
        QVERIFY(Settings::save(QStringLiteral("WQS_VU130"), QStringLiteral("StUp"),
                               QStringLiteral("DBPath"), QStringLiteral("/mine")));
        QVERIFY(Settings::save(QStringLiteral("Renamed"), QStringLiteral("StUp"),
                               QStringLiteral("DBPath"), QStringLiteral("/renamed")));
        // The file sits directly in the current folder, with no subfolder per program.
        QCOMPARE(QFileInfo(Settings::filePath(QStringLiteral("WQS_VU130"))).absolutePath(),
                 QFileInfo(m_dir.path()).absoluteFilePath());
        QVERIFY(QFileInfo::exists(m_dir.filePath(QStringLiteral("WQS_VU130.ini"))));
        QVERIFY(QFileInfo::exists(m_dir.filePath(QStringLiteral("Renamed.ini"))));
        QCOMPARE(Settings::get(QStringLiteral("WQS_VU130"), QStringLiteral("StUp"),
                               QStringLiteral("DBPath")),
                 QStringLiteral("/mine"));
        QCOMPARE(Settings::get(QStringLiteral("Renamed"), QStringLiteral("StUp"),
                               QStringLiteral("DBPath")),
                 QStringLiteral("/renamed"));
    }

    // The main application writes its own file; its folder may come with or
    // without quotes and with commas.
    void readsTheMainApplicationsFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("path");
        QTest::newRow("trailing slash")
            << QByteArray("[StUp]\nPath=/opt/wqs/\n") << QStringLiteral("/opt/wqs/");
        // Surrounding quotes are dropped from the value.
        QTest::newRow("quoted") << QByteArray("[StUp]\nPath=\"/opt/ルテナ\"\n")
                                << QStringLiteral("/opt/ルテナ");
        // An unquoted comma stays part of one string rather than splitting the value into a list.
        QTest::newRow("unquoted comma")
            << QByteArray("[StUp]\nPath=/opt/a,b\n") << QStringLiteral("/opt/a,b");
        // Only Path inside StUp counts; the same key in another section and the other keys around
        // it are ignored.
        QTest::newRow("other keys around")
            << QByteArray("[Other]\nPath=/wrong\n[StUp]\nX=1\nPath=/right\n")
            << QStringLiteral("/right");
    }
    void readsTheMainApplicationsFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, path);
        // WQS_130 is written by hand here and never saved through Settings.
        QVERIFY(writeText(QStringLiteral("WQS_130"), text));
        QCOMPARE(Settings::get(QStringLiteral("WQS_130"), QStringLiteral("StUp"),
                               QStringLiteral("Path")),
                 path);
    }

    void saveReportsAFolderThatCannotBeMade()
    {
        // A plain file named blocker means blocker/settings can never be made as a folder, so save
        // has to return false.
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Settings::ScopedFolder blocked(m_dir.filePath(QStringLiteral("blocker/settings")));
        QVERIFY(!Settings::save(QStringLiteral("WQS_VU130"), QStringLiteral("StUp"),
                                QStringLiteral("DBPath"), QStringLiteral("/a")));
    }

    // Nested scopes each put back what was there before them.
    void scopedFolderPutsThePreviousFolderBack()
    {
        const QString outer = Settings::folder();
        QCOMPARE(outer, m_dir.path());
        {
            Settings::ScopedFolder inner(m_dir.filePath(QStringLiteral("inner")));
            QCOMPARE(Settings::folder(), m_dir.filePath(QStringLiteral("inner")));
            QVERIFY(Settings::save(QStringLiteral("Scoped"), QStringLiteral("StUp"),
                                   QStringLiteral("DBPath"), QStringLiteral("/inner")));
            QCOMPARE(Settings::get(QStringLiteral("Scoped"), QStringLiteral("StUp"),
                                   QStringLiteral("DBPath")),
                     QStringLiteral("/inner"));
        }
        QCOMPARE(Settings::folder(), outer);
        // The file saved while inner was in scope lives only in that folder, so the outer folder
        // has no value for it.
        QVERIFY(Settings::get(QStringLiteral("Scoped"), QStringLiteral("StUp"),
                              QStringLiteral("DBPath"))
                    .isEmpty());
        // With no scope left, the folder falls back to the standard generic config location.
        m_settings.reset();
        QCOMPARE(Settings::folder(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
