/*
 * Launches the built program as child processes and checks, through exit results and the database
 * engine, that only one copy runs at once. Each child gets the offscreen platform, its own config
 * and runtime folders and a request to announce readiness. init makes a fresh system database and
 * saves its path in the settings file the child reads. start records every process so that cleanup
 * can kill any survivors before the temporary folders are removed.
 */
#include "ShellTestSupport.h"
#include "platform/db/DbError.h"
#include "platform/desktop/Settings.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

// Starts the real program, in a folder of settings and a runtime folder of its own.
class TestProgram : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_runtime; // must be private to the user
    // Holds unique_ptrs so the QProcess references returned by start stay valid when the vector
    // grows; it is cleared only in cleanup.
    std::vector<std::unique_ptr<QProcess>> m_processes;

    QString databasePath() const { return m_dir->filePath(QStringLiteral("db/WQSD13.mdb")); }

    QProcess& start()
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        // waitReady expects the first line the child writes on stdout to be exactly ready followed
        // by a newline.
        env.insert(QStringLiteral("WQS_ANNOUNCE_READY"), QStringLiteral("1"));
        process->setProcessEnvironment(env);
        process->start(shelltest::binary(QStringLiteral("WQS_VU130")), {});
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }

    // Waits up to 30 seconds per read for a whole line. It returns false on a timeout, when the
    // child ends without writing a line, or when the first line is anything else.
    static bool waitReady(QProcess& process)
    {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(30000))
                return false;
        }
        return process.readLine() == "ready\n";
    }

    // The engine error number of opening the database here, 0 when it opens.
    int openError(bool exclusive)
    {
        try {
            // A shared open fails with FileInUse while the running program holds the file
            // exclusively; an exclusive open succeeds only once nobody holds it.
            auto database = db::DBEngine::instance().OpenDatabase(
                databasePath(), exclusive, false,
                QStringLiteral(";pwd=") + schema::SystemDatabasePassword);
            database->Close();
        } catch (const db::Error& e) {
            return e.number();
        }
        return 0;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid() && m_runtime->isValid());
        shelltest::makeSystemDatabase(databasePath());
        // The program's settings, under its own name, where it will look for them.
        Settings::ScopedFolder folder(m_dir->filePath(QStringLiteral("config")));
        // The scope ends with init, so the save has to happen inside it for the file to land under
        // config, the folder XDG_CONFIG_HOME points the child at.
        QVERIFY(Settings::save(QStringLiteral("WQS_VU130"), QStringLiteral("StUp"),
                               QStringLiteral("DBPath"), databasePath()));
    }

    void cleanup()
    {
        for (auto& process : m_processes) {
            // Processes are stopped before the temporary folders go, so none is left using them.
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(30000);
            }
        }
        m_processes.clear();
        m_runtime.reset();
        m_dir.reset();
    }

    void runsAloneAndClosesCleanly()
    {
        QProcess& first = start();
        QVERIFY(waitReady(first));
        // It holds the system database exclusively.
        QCOMPARE(openError(false), db::err::FileInUse);

        // A second start ends by itself at once: no window, no message to wait on.
        QProcess& second = start();
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // Empty output shows the second copy never reached its ready announcement.
        QCOMPARE(second.readAllStandardOutput(), QByteArray());
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(openError(true), 0);

        // Once the first has gone, the program starts again.
        QProcess& third = start();
        QVERIFY(waitReady(third));
        third.terminate();
        QVERIFY(third.waitForFinished(30000));
        QCOMPARE(third.exitCode(), 0);
    }

    void aKilledInstanceDoesNotKeepTheNextOut()
    {
        QProcess& first = start();
        QVERIFY(waitReady(first));
        // kill ends the program without a chance to close normally; the next start must still
        // reach ready.
        first.kill();
        QVERIFY(first.waitForFinished(30000));

        QProcess& next = start();
        QVERIFY(waitReady(next));
        next.terminate();
        QVERIFY(next.waitForFinished(30000));
        QCOMPARE(next.exitStatus(), QProcess::NormalExit);
        QCOMPARE(next.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
