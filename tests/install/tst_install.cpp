/*
 * Integration tests against a real installation. initTestCase runs cmake --install of the build
 * folder into a temporary prefix, and every later test reads files under that prefix or starts the
 * installed program from it, so each test depends on that step succeeding first. The WQS_* macros
 * give the cmake command, the build folder and the install folders; dir turns such a macro into a
 * QString, and installed joins it onto the prefix. runInstalled starts the installed program with
 * a stripped environment and collects its exit code and output in a Run.
 */
#include "platform/desktop/ControlLoader.h"
#include "shell/ShellTestSupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// `cmake --install` into a prefix of its own: the files a desktop expects, no
// path of the build folder in any of them, and a program that runs from there
// and finds its control library.
class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir m_prefix;
    // Working folder for the installed program: its current directory, its config home and the
    // database files it is given.
    QTemporaryDir m_work;

    QString installed(const QString& relative) const { return m_prefix.filePath(relative); }

    // code stays -1 when the program timed out or did not exit normally, and out and err are then
    // empty.
    struct Run {
        int code = -1;
        QString out;
        QString err;
    };

    // The installed program, with nothing of the build's environment to help it.
    Run runInstalled(const QStringList& arguments)
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With WQS_BIN_DIR and LD_LIBRARY_PATH removed, the program cannot reach the build's
        // binaries or libraries through these variables and must find them from where it was
        // installed.
        env.remove(QStringLiteral("WQS_BIN_DIR"));
        env.remove(QStringLiteral("LD_LIBRARY_PATH"));
        // Keeps any settings the program writes inside the work folder.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_work.filePath(QStringLiteral("config")));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(m_work.path());
        program.start(installed(dir(WQS_INSTALL_BINDIR) + QStringLiteral("/WQS_VU130")), arguments);
        Run run;
        // Gives up after 60 seconds; a timeout or crash returns the default Run.
        if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit)
            return run;
        run.code = program.exitCode();
        run.out = QString::fromUtf8(program.readAllStandardOutput());
        run.err = QString::fromUtf8(program.readAllStandardError());
        return run;
    }
    // The macros expand to string literals, which are read as UTF-8.
    static QString dir(const char* variable) { return QString::fromUtf8(variable); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid() && m_work.isValid());
        QProcess install;
        // The channels are merged so that, on failure, readAll below reports both the output and
        // the errors of cmake.
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(WQS_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(WQS_BUILD_DIR),
                       QStringLiteral("--prefix"), m_prefix.path()});
        // The install may take up to two minutes before the test fails.
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAll().constData());
    }

    void expectedFiles_data()
    {
        // Each row names a file under the prefix and whether it must carry the executable bit.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("executable");
        const QString bin = dir(WQS_INSTALL_BINDIR);
        const QString lib = dir(WQS_INSTALL_LIBDIR);
        const QString share = dir(WQS_INSTALL_DATADIR);
        QTest::newRow("program") << bin + QStringLiteral("/WQS_VU130") << true;
        QTest::newRow("legacy reader") << bin + QStringLiteral("/wqs-legacy-reader") << true;
        QTest::newRow("control library") << lib + QStringLiteral("/libFoldkit.so") << false;
#ifdef WQS_DESIGNER_PLUGIN
        // The designer plugin is expected only in builds that define WQS_DESIGNER_PLUGIN.
        QTest::newRow("designer plugin")
            << lib + QStringLiteral("/qt6/plugins/designer/libfoldkit_designer.so") << false;
#endif
        QTest::newRow("desktop entry")
            << share + QStringLiteral("/applications/WQS_VU130.desktop") << false;
        QTest::newRow("icon") << share +
                                     QStringLiteral("/icons/hicolor/scalable/apps/wqs_vu130.svg")
                              << false;
    }
    void expectedFiles()
    {
        QFETCH(QString, file);
        QFETCH(bool, executable);
        const QFileInfo info(installed(file));
        QVERIFY2(info.isFile(), qPrintable(info.filePath()));
        // An empty file fails as well as a missing one.
        QVERIFY(info.size() > 0);
        if (executable)
            QVERIFY(info.isExecutable());
    }

    void noFileNamesTheBuildFolder()
    {
#ifdef WQS_SANITIZED_BUILD
        // The compiler's address checks record each source's full name, prefix
        // maps notwithstanding; such a build is for testing, never installed.
        QSKIP("a sanitized build records its source names");
#endif
        // The build folder's path as bytes; each installed file, binary or text, is read whole and
        // searched for it, and every match is listed in the failure message.
        const QByteArray build = QByteArrayLiteral(WQS_BUILD_DIR);
        QStringList files;
        QDirIterator it(m_prefix.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            if (file.readAll().contains(build))
                files << path;
        }
        QVERIFY2(files.isEmpty(), qPrintable(files.join(u'\n')));
    }

    void desktopEntryStartsTheProgramWithItsIcon()
    {
        QFile entry(installed(dir(WQS_INSTALL_DATADIR) +
                              QStringLiteral("/applications/WQS_VU130.desktop")));
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        // Lines are split on newline alone, because Text mode already turns any CRLF into LF on
        // reading.
        const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
        // The group header must be the very first line.
        QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
        for (const QString& line :
             {QStringLiteral("Type=Application"), QStringLiteral("Exec=WQS_VU130"),
              QStringLiteral("Icon=wqs_vu130"), QStringLiteral("Terminal=false")})
            QVERIFY2(lines.contains(line), qPrintable(line));
        // There must be exactly one Name= line, and its value must not be empty.
        QVERIFY(lines.filter(QRegularExpression(QStringLiteral("^Name=.+"))).size() == 1);
    }

    void installedProgramChecksADatabase()
    {
        const QString database = m_work.filePath(QStringLiteral("WQSD13.mdb"));
        // The shell test support builds a database in the work folder; the program must check it,
        // exit with 0 and print the expected Japanese word.
        shelltest::makeSystemDatabase(database);
        const Run run = runInstalled({QStringLiteral("check"), database});
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains(QStringLiteral("成分表")), qPrintable(run.out));
    }

    // The installed program starts its legacy reader: a Jet file is read far
    // enough to tell that it holds neither kind of our data.
    void installedProgramReadsALegacyFile()
    {
        const QString legacy = m_work.filePath(QStringLiteral("legacy.mdb"));
        QVERIFY(QFile::copy(qEnvironmentVariable("WQS_TEST_DATA") +
                                QStringLiteral("/legacy-jet/jet4-types.mdb"),
                            legacy));
        const QString output = m_work.filePath(QStringLiteral("converted.mdb"));
        const Run run = runInstalled({QStringLiteral("import-legacy"), legacy, output});
        // The command must exit with 1 and print the Japanese message on standard error, and it
        // must leave no output file behind.
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("外部料理ファイルでもありません")),
                 qPrintable(run.err));
        QVERIFY(!QFile::exists(output));
    }

    // The installed program looks for the control library where it was installed.
    void installedProgramFindsTheControlLibrary()
    {
        // Removed from this process's environment, so searchFolders works from the program folder
        // alone.
        qunsetenv("WQS_BIN_DIR");
        const QString programFolder = installed(dir(WQS_INSTALL_BINDIR));
        const QStringList folders = ControlLoader::searchFolders(programFolder);
        // The library folder is compared after cleanPath, so the listed folders must be in cleaned
        // form to match.
        QVERIFY(folders.contains(QDir::cleanPath(installed(dir(WQS_INSTALL_LIBDIR)))));
        for (const QString& folder : folders)
            QVERIFY2(!folder.startsWith(QStringLiteral(WQS_BUILD_DIR)), qPrintable(folder));
        QWidget parent;
        QString error;
        int number = -1;
        // Loads the control from the same folders; number is expected to come back as 0, and error
        // gives the reason shown if box is null.
        QWidget* box = ControlLoader::createControl(QStringLiteral("Foldkit.MyCtrl_FileBox"),
                                                    &parent, folders, &error, &number);
        QVERIFY2(box, qPrintable(error));
        QCOMPARE(number, 0);
        // QCOMPARE compares the two C strings by their content.
        QCOMPARE(box->metaObject()->className(), "MyCtrl_FileBox");
    }

#ifdef WQS_DESIGNER_PLUGIN
    // The designer plugin finds the installed Foldkit beside it, not the build's.
    void designerPluginLinksTheInstalledLibrary()
    {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"),
                  {installed(dir(WQS_INSTALL_LIBDIR) +
                             QStringLiteral("/qt6/plugins/designer/libfoldkit_designer.so"))});
        QVERIFY(ldd.waitForFinished(30000));
        const QString out = QString::fromUtf8(ldd.readAllStandardOutput());
        // Takes the path that ldd resolved for libFoldkit.so from its output.
        const QRegularExpressionMatch found =
            QRegularExpression(QStringLiteral("libFoldkit\\.so => (\\S+)")).match(out);
        QVERIFY2(found.hasMatch(), qPrintable(out));
        // canonicalFilePath resolves symbolic links, so a versioned link and the installed file
        // compare equal.
        QCOMPARE(QFileInfo(found.captured(1)).canonicalFilePath(),
                 QFileInfo(installed(dir(WQS_INSTALL_LIBDIR) + QStringLiteral("/libFoldkit.so")))
                     .canonicalFilePath());
    }
#endif
};

// QTEST_MAIN, unlike the guiless tests, creates the application object that the QWidget above
// needs.
QTEST_MAIN(TestInstall)
#include "tst_install.moc"
