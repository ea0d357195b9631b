/*
 * Runs the built program from WQS_BIN_DIR on copies of a legacy Jet fixture. Each test checks that
 * maintenance, exchange and import commands refuse the file with exit code 1 and an error naming
 * the old format and the import-legacy command, and that no new file is left in the folder.
 * program starts the program with its config home in the temporary folder and returns a Run, and
 * legacyFile makes each copy. Cases that share the top folder remove their copy at the end,
 * because the next data row copies to the same name.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The command line on legacy files, run as the user would run it.
class TestLegacyCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    struct Run {
        // Stays -1 on a timeout or an abnormal exit.
        int code = -1;
        QString out;
        QString err;
    };

    Run program(const QStringList& arguments)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path());
        // Unlike the install test, this runs the build's program from the folder named by
        // WQS_BIN_DIR.
        p.start(qEnvironmentVariable("WQS_BIN_DIR") + QStringLiteral("/WQS_VU130"), arguments);
        Run run;
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
            return run;
        run.code = p.exitCode();
        run.out = QString::fromUtf8(p.readAllStandardOutput());
        run.err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }

    // A copy of a legacy fixture under that name; empty when the copy could not
    // be made (a file of that name is there already).
    QString legacyFile(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        // QFile::copy does not overwrite an existing file, which is why a leftover copy makes this
        // return empty.
        if (!QFile::copy(qEnvironmentVariable("WQS_TEST_DATA") +
                             QStringLiteral("/legacy-jet/jet4-types.mdb"),
                         path))
            return {};
        // Leaves the copy readable and writable by its owner, whatever permissions the fixture
        // has.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

private Q_SLOTS:
    void maintenanceNamesTheLegacyFormat_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("check") << QStringLiteral("check");
        QTest::newRow("compact") << QStringLiteral("compact");
        QTest::newRow("repair") << QStringLiteral("repair");
    }
    void maintenanceNamesTheLegacyFormat()
    {
        QFETCH(QString, command);
        const QString path = legacyFile(QStringLiteral("WQSD13.mdb"));
        const Run run = program({command, path});
        QCOMPARE(run.code, 1);
        // The error must carry the Error 3343 prefix and name both the old format and
        // import-legacy.
        QVERIFY2(run.err.contains(QStringLiteral("Error 3343：")), qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("旧形式（Jet 4）")) &&
                     run.err.contains(QStringLiteral("import-legacy")),
                 qPrintable(run.err));
        // Only the copy remains: the command made no backup, temporary or converted file beside
        // it.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("WQSD13.mdb")});
        // Frees the name for the next data row's copy.
        QFile::remove(path);
    }

    // The exchange commands read our option files only; a legacy one is named
    // with the command that converts it.
    void exchangeCommandsNameTheLegacyFormat_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("list-dishes") << QStringLiteral("list-dishes");
        QTest::newRow("list-foods") << QStringLiteral("list-foods");
    }
    void exchangeCommandsNameTheLegacyFormat()
    {
        QFETCH(QString, command);
        // A folder of its own, so the other cases see only their own files.
        QVERIFY(QDir(m_dir.path()).mkpath(command));
        const QString path = legacyFile(command + QStringLiteral("/ryouri.mdb"));
        QVERIFY(!path.isEmpty());
        const Run run = program({command, path});
        QCOMPARE(run.code, 1);
        // Here the message must start with the error prefix, not merely contain it.
        QVERIFY2(run.err.startsWith(QStringLiteral("Error 3343：")), qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("旧形式（Jet 4）")) &&
                     run.err.contains(QStringLiteral("import-legacy")),
                 qPrintable(run.err));
        // Named, never converted on the way.
        QCOMPARE(QDir(m_dir.filePath(command)).entryList(QDir::Files),
                 QStringList{QStringLiteral("ryouri.mdb")});
    }

    void importRefusesAJetFileThatIsNeither_data()
    {
        QTest::addColumn<bool>("withOutput");
        QTest::newRow("in place") << false;
        QTest::newRow("to output") << true;
    }
    void importRefusesAJetFileThatIsNeither()
    {
        QFETCH(bool, withOutput);
        const QString path = legacyFile(QStringLiteral("other.mdb"));
        QStringList arguments{QStringLiteral("import-legacy"), path};
        // "out.mdb" is a relative path, so it would land in the working folder, where the listing
        // below would show it.
        if (withOutput)
            arguments << QStringLiteral("out.mdb");
        const Run run = program(arguments);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Error 3343：")), qPrintable(run.err));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("other.mdb")});
        QFile::remove(path);
    }

    // Without a file argument, import-legacy exits with 2, which sets it apart from the 1 of a
    // refused file.
    void importUsage() { QCOMPARE(program({QStringLiteral("import-legacy")}).code, 2); }
};

QTEST_GUILESS_MAIN(TestLegacyCommand)
#include "tst_legacycommand.moc"
