/*
 * Runs the built program as a child process on copies of one pristine database. Each test checks
 * the exit code and the exact messages, and where a command is refused, it also checks that the
 * file hashes the same and the folder lists the same files afterwards. initTestCase copies the
 * program into a folder of its own and builds the pristine file and a snapshot of its rows.
 * newCopy gives each case a fresh folder with a fresh copy. Every child gets an environment whose
 * config and runtime folders belong to the test. As root, runs that test access rights switch to
 * the nobody account.
 */
#include "MaintenanceFixture.h"
#include "platform/desktop/Settings.h"
#include "schema/Schema.h"
#include "shell/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace maintfix;

namespace {

// code stays -1 when the child timed out or did not exit normally; out and err are then empty.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Access rights mean nothing to root: as root the program runs as nobody, and
// what it may write is given to nobody.
constexpr uid_t Nobody = 65534;

bool asRoot()
{
    return ::geteuid() == 0;
}

// Only root needs this; any other runner already owns the files it made.
void giveAway(const QString& path)
{
    if (asRoot())
        QVERIFY(::chown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0);
}

void setMode(const QString& path, mode_t mode)
{
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Given to every child as XDG_RUNTIME_DIR.
    QTemporaryDir m_runtime;
    // A copy of the program in a folder of its own: what start-up finds below
    // the program's folder must be this test's, not the build folder's.
    QString m_program;
    // Never handed to the program; every case works on its own copy.
    QString m_pristine;
    // Rows of the pristine file, the expected result of a compaction.
    Rows m_rows;
    // Numbers the case folders, so each case gets a folder of its own.
    int m_case = 0;

    QString config() const { return m_dir.filePath(QStringLiteral("config")); }

    // offscreen lets the program start without a display. XDG_CONFIG_HOME points at config(), the
    // folder storeDatabasePath saves into.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        return env;
    }

    // setpriv sets the real and effective user and group to 65534 and clears supplementary groups
    // before starting the program. Closing stdin makes any read by the program see end-of-file
    // instead of waiting.
    Run program(const QStringList& arguments, const QString& folder = {}, bool unprivileged = false)
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        if (!folder.isEmpty())
            p.setWorkingDirectory(folder);
        if (unprivileged && asRoot())
            p.start(QStringLiteral("setpriv"),
                    QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), QStringLiteral("--"), m_program} +
                        arguments);
        else
            p.start(m_program, arguments);
        p.closeWriteChannel();
        Run run;
        // A child that runs past 60 seconds or crashes returns the empty Run with code -1.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
            return run;
        run.code = p.exitCode();
        run.out = QString::fromUtf8(p.readAllStandardOutput());
        run.err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }

    // The file name is always WQSD13.mdb. Since every case has its own folder, the folder listings
    // compare only that case's files.
    QString newCopy()
    {
        const QString folder = m_dir.filePath(QStringLiteral("case%1").arg(++m_case));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/WQSD13.mdb");
        copyFile(m_pristine, path);
        return path;
    }

    // The program's own stored database path, as the file selection saves it.
    void storeDatabasePath(const QString& path)
    {
        // Settings are saved under config() for this scope.
        Settings::ScopedFolder folder(config());
        QVERIFY(Settings::save(QStringLiteral("WQS_VU130"), QStringLiteral("StUp"),
                               QStringLiteral("DBPath"), path));
    }

    // Overwrites the first leaf page of the food table with random bytes from seed 3, the same
    // bytes every run. SQLite numbers pages from 1, so with page 5 and a size of 4096 the write
    // starts at byte 16384.
    static void damage(const QString& path)
    {
        const int size = pageSize(path);
        std::vector<int> leaves;
        for (const auto& [page, info] : pageMap(path)) {
            if (info.table == schema::table::Foods && info.kind == QLatin1String("leaf"))
                leaves.push_back(page);
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes(size, '\0');
        QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        QVERIFY(f.seek(qint64(leaves.front() - 1) * size));
        f.write(bytes);
    }

    // Leaves path as a crash in the middle of a write leaves it: changed pages
    // in the file, the originals in its hot journal. Copied while the writing
    // connection still holds both, which then rolls back its own.
    static void interruptWrite(const QString& path)
    {
        // The work happens on a .writing copy.
        const QString writing = path + QStringLiteral(".writing");
        copyFile(path, writing);
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(writing).constData(), &db, SQLITE_OPEN_READWRITE,
                                 nullptr),
                 SQLITE_OK);
        const auto exec = [db](const char* sql) {
            return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        };
        // A cache of one page forces the deletions to spill changed pages into the file before any
        // commit, while the journal holds the originals.
        QCOMPARE(exec("PRAGMA cache_size = 1; BEGIN; DELETE FROM 摂取食品; DELETE FROM 材料"),
                 SQLITE_OK);
        // Only a non-empty journal counts as hot, so the copy would be no interrupted write
        // without it.
        QVERIFY(QFileInfo(writing + QStringLiteral("-journal")).size() > 0);
        QFile::remove(path);
        copyFile(writing, path);
        copyFile(writing + QStringLiteral("-journal"), path + QStringLiteral("-journal"));
        // The rollback repairs only the .writing copy; path keeps the changed pages and the hot
        // journal.
        QCOMPARE(exec("ROLLBACK"), SQLITE_OK);
        sqlite3_close(db);
        QVERIFY(QFile::remove(writing));
    }

    // "  table: n 件" for every table, as the file holds them now.
    static QStringList rowLines(const Rows& rows)
    {
        // rows.at needs every system table in rows.
        QStringList lines;
        for (const schema::Table& t : schema::systemTables())
            lines << QStringLiteral("  %1: %2 件").arg(t.name).arg(rows.at(t.name).size());
        return lines;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Gives the folder mode 0755 so the unprivileged child can traverse it.
        QVERIFY(m_dir.isValid() && m_runtime.isValid());
        // The unprivileged runs must reach the program and their cases.
        setMode(m_dir.path(), 0755);
        QVERIFY(QFileInfo::exists(binary(QStringLiteral("WQS_VU130"))));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("prog"))));
        m_program = m_dir.filePath(QStringLiteral("prog/WQS_VU130"));
        QVERIFY(QFile::copy(binary(QStringLiteral("WQS_VU130")), m_program));
        m_pristine = m_dir.filePath(QStringLiteral("pristine.mdb"));
        // Smaller than the default Size.
        makeSystemDatabase(m_pristine, {150, 20, 10});
        m_rows = readRows(m_pristine);
    }

    void otherArgumentsAreNoMaintenanceCommand_data()
    {
        // Each list starts with the program name, as argv does; -1 means the arguments are no
        // maintenance command.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList{QStringLiteral("WQS_VU130")};
        QTest::newRow("other word")
            << QStringList{QStringLiteral("WQS_VU130"), QStringLiteral("compress")};
        QTest::newRow("option") << QStringList{
            QStringLiteral("WQS_VU130"), QStringLiteral("-platform"), QStringLiteral("offscreen")};
    }

    void otherArgumentsAreNoMaintenanceCommand()
    {
        QFETCH(QStringList, arguments);
        QCOMPARE(runMaintenanceCommand(arguments), -1);
    }

    void compactionOfAPathRelativeToWhereItWasTyped()
    {
        const QString path = newCopy();
        const qint64 before = QFileInfo(path).size();
        // The bare file name is resolved against the working directory given here, the case
        // folder.
        const Run run = program({QStringLiteral("compact"), QStringLiteral("WQSD13.mdb")},
                                QFileInfo(path).absolutePath());
        QCOMPARE(run.code, 0);
        QCOMPARE(run.err, QString());
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : rowLines(m_rows))
            QVERIFY2(lines.contains(line), qPrintable(line));
        // The size line must name the sizes before and after.
        QVERIFY(lines.contains(QStringLiteral("ファイルサイズ: %1 バイト → %2 バイト")
                                   .arg(before)
                                   .arg(QFileInfo(path).size())));
        QCOMPARE(lines.last(), QStringLiteral("データベースは最適化されました。"));
        QVERIFY(QFileInfo(path).size() < before);
        QCOMPARE(readRows(path), m_rows);
    }

    void withoutPathTheStartUpDatabaseIsUsed()
    {
        const QString path = newCopy();
        storeDatabasePath(path);
        const Run run = program({QStringLiteral("check")});
        // Cleared before any comparison, so a failing check leaves no stored path for later cases.
        storeDatabasePath(QString());
        QCOMPARE(run.code, 0);
        QVERIFY(run.out.startsWith(QStringLiteral("データベースの検査: ") +
                                   QDir::toNativeSeparators(path)));
        QVERIFY(run.out.contains(QStringLiteral("検査: 異常はありません。")));
    }

    void repairReportsWhatCameBackAndKeepsTheDamagedFile()
    {
        const QString path = newCopy();
        damage(path);
        const QByteArray damaged = fileHash(path);

        // check must refuse the damaged file and leave it byte-for-byte as it was.
        const Run check = program({QStringLiteral("check"), path});
        QCOMPARE(check.code, 1);
        QVERIFY2(check.err.startsWith(QStringLiteral("Error 3049：")), qPrintable(check.err));
        // The message names the file itself and says what is wrong in Japanese.
        QVERIFY2(check.err.contains(QDir::toNativeSeparators(path)), qPrintable(check.err));
        QString words = check.err;
        // After the path and "Error" are removed, any run of three or more Latin letters would be
        // an English word in the message.
        words.remove(QDir::toNativeSeparators(path)).remove(QStringLiteral("Error"));
        QVERIFY2(!words.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))),
                 qPrintable(check.err));
        QCOMPARE(fileHash(path), damaged);

        const Run run = program({QStringLiteral("repair"), path});
        QCOMPARE(run.code, 0);
        const Rows recovered = readRows(path);
        QVERIFY(recovered.at(schema::table::Foods).size() < m_rows.at(schema::table::Foods).size());
        // The food table's index still counts what it had.
        QVERIFY2(run.out.contains(QStringLiteral("  %1: 元の件数 %2 件、復旧 %3 件")
                                      .arg(schema::table::Foods)
                                      .arg(m_rows.at(schema::table::Foods).size())
                                      .arg(recovered.at(schema::table::Foods).size())),
                 qPrintable(run.out));
        const QString keptLine =
            run.out.split(QLatin1Char('\n'))
                .filter(QStringLiteral("壊れたファイルは次の名前で残しました: "))
                .value(0);
        // The kept file's path follows the first ": " of that line.
        const QString kept = keptLine.mid(keptLine.indexOf(QStringLiteral(": ")) + 2);
        QCOMPARE(fileHash(kept), damaged);
        QVERIFY(
            run.out.endsWith(QStringLiteral("処理が完了しました。データの確認をしてください。\n")));
        // The repaired file itself must pass SQLite's own check.
        QCOMPARE(integrityCheck(path), QStringList{QStringLiteral("ok")});
    }

    void refusedWhileTheWindowHoldsTheDatabase()
    {
        const QString path = newCopy();
        storeDatabasePath(path);
        QProcess window;
        QProcessEnvironment env = environment();
        // With this set, the program prints "ready" once it is up.
        env.insert(QStringLiteral("WQS_ANNOUNCE_READY"), QStringLiteral("1"));
        window.setProcessEnvironment(env);
        window.start(m_program, {});
        // The loop waits up to 30 s for each read until a whole line has arrived.
        while (!window.canReadLine())
            QVERIFY(window.waitForReadyRead(30000));
        QCOMPARE(window.readLine(), QByteArray("ready\n"));
        const QByteArray before = fileHash(path);

        for (const QString& command :
             {QStringLiteral("compact"), QStringLiteral("repair"), QStringLiteral("check")}) {
            // No path is given, so each command takes the stored path, the file the window holds.
            const Run run = program({command});
            QCOMPARE(run.code, 1);
            QVERIFY2(run.err.startsWith(QStringLiteral("Error 3045：")), qPrintable(run.err));
        }
        // The window is stopped and the stored path cleared before the comparisons.
        window.terminate();
        QVERIFY(window.waitForFinished(30000));
        storeDatabasePath(QString());
        QCOMPARE(fileHash(path), before);
        // Nothing may be left beside the file after the refusals.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
                 QStringList{QStringLiteral("WQSD13.mdb")});
    }

    void gatesOfTheWindowAreKept_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("error");
        const QString protection =
            QStringLiteral("Error 3033：ルテナのパスワードを解除してください。");
        // The password gate and the missing-table gate are tried with all three commands.
        for (const char* command : {"compact", "repair", "check"}) {
            QTest::newRow(qPrintable(QStringLiteral("PWCK 0 %1").arg(QLatin1String(command))))
                << QStringLiteral("UPDATE USERCHECK SET PWCK = 0") << QString::fromLatin1(command)
                << protection;
            QTest::newRow(qPrintable(QStringLiteral("no USERCHECK %1").arg(QLatin1String(command))))
                << QStringLiteral("DROP TABLE USERCHECK") << QString::fromLatin1(command)
                << QStringLiteral("Error 3078：テーブル 'USERCHECK' が見つかりません。");
        }
        QTest::newRow("PWCK null check") << QStringLiteral("UPDATE USERCHECK SET PWCK = NULL")
                                         << QStringLiteral("check") << protection;
        // With foreign keys off, dropping 成分表 runs no key checks. The view has the looked-up
        // columns but is not a table.
        QTest::newRow("成分表 a view check")
            << QStringLiteral("PRAGMA foreign_keys = OFF; DROP TABLE 成分表; CREATE VIEW 成分表 AS "
                              "SELECT 1 AS 成分表ID, '' AS 食品番号, '' AS 食品名")
            << QStringLiteral("check")
            << QStringLiteral("Error 3078：テーブル '成分表' が見つかりません。");
    }

    void gatesOfTheWindowAreKept()
    {
        QFETCH(QString, change);
        QFETCH(QString, command);
        QFETCH(QString, error);
        const QString path = newCopy();
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                                 nullptr),
                 SQLITE_OK);
        // The change goes in through a plain connection, past the program's own checks.
        QCOMPARE(sqlite3_exec(db, change.toUtf8().constData(), nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        const QByteArray before = fileHash(path);
        const Run run = program({command, path});
        QCOMPARE(run.code, 1);
        QCOMPARE(run.err, error + QLatin1Char('\n'));
        // Whatever the error, check must not also report the file as sound.
        QVERIFY(!run.out.contains(QStringLiteral("異常はありません")));
        QCOMPARE(fileHash(path), before);
        // Hidden files count too, so a journal left behind would show.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("WQSD13.mdb")});
    }

    // Each case: the folder's and the file's modes, whether the runner owns the
    // file, and the first line of what the command says.
    void accessRightsAreNamedAsTheyAre_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("state"); // "", "damaged" or "interrupted"
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said"); // %1 the file, %2 its folder

        // %2 stands for the folder, %1 for the file.
        const QString folderShut =
            QStringLiteral("Error 3051：フォルダー '%2' に作業ファイルを作成できません。"
                           "書き込みのアクセス許可がありません。");
        const QString readOnly =
            QStringLiteral("Error 3051：ファイル '%1' を開けません。読み取り専用のファイルです。");
        const QString unreadable = QStringLiteral(
            "Error 3051：ファイル '%1' を開けません。読み取りのアクセス許可がありません。");
        const QString fine = QStringLiteral("検査: 異常はありません。");
        QTest::newRow("compact, folder not writable")
            << QStringLiteral("compact") << QString() << 0555 << 0644 << 1 << folderShut;
        QTest::newRow("repair, folder not writable")
            << QStringLiteral("repair") << QStringLiteral("damaged") << 0555 << 0644 << 1
            << folderShut;
        QTest::newRow("compact, file read-only")
            << QStringLiteral("compact") << QString() << 0755 << 0444 << 1 << readOnly;
        QTest::newRow("repair, file read-only")
            << QStringLiteral("repair") << QStringLiteral("damaged") << 0755 << 0444 << 1
            << readOnly;
        // Checking only reads.
        QTest::newRow("check, file read-only")
            << QStringLiteral("check") << QString() << 0755 << 0444 << 0 << fine;
        QTest::newRow("check, nothing writable")
            << QStringLiteral("check") << QString() << 0555 << 0444 << 0 << fine;
        QTest::newRow("check, damaged and read-only")
            << QStringLiteral("check") << QStringLiteral("damaged") << 0555 << 0444 << 1
            << QStringLiteral("Error 3049：データベース '%1' を開けません。");
        // A hot journal needs a writable file to roll back, so checking fails although it only
        // reads.
        QTest::newRow("check, interrupted write, read-only")
            << QStringLiteral("check") << QStringLiteral("interrupted") << 0755 << 0444 << 1
            << QStringLiteral("Error 3051：ファイル '%1' を検査できません。書き込みが途中で中断"
                              "されたままで、ファイルに書き込めないため元に戻せません。");
        // Mode 0200 lets the owner write but not read.
        QTest::newRow("check, file unreadable")
            << QStringLiteral("check") << QString() << 0755 << 0200 << 1 << unreadable;
    }

    void accessRightsAreNamedAsTheyAre()
    {
        QFETCH(QString, command);
        QFETCH(QString, state);
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        QFETCH(int, code);
        QFETCH(QString, said);
        const QString path = newCopy();
        const QString folder = QFileInfo(path).absolutePath();
        if (state == QLatin1String("damaged"))
            damage(path);
        if (state == QLatin1String("interrupted"))
            interruptWrite(path);
        // The hash and listing are taken before any mode changes.
        const QByteArray before = fileHash(path);
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // The file is given away first, so that for root the modes below bind the unprivileged
        // child.
        giveAway(path);
        setMode(path, mode_t(fileMode));
        setMode(folder, mode_t(folderMode));

        const Run run = program({command, path}, {}, true);
        // Modes are restored right after the run, before any comparison, so a failed check leaves
        // no shut folder for clean-up.
        setMode(folder, 0755);
        setMode(path, 0644);
        QCOMPARE(run.code, code);
        // The markers are filled by text replacement with the native forms of the paths.
        const QString expected =
            QString(said)
                .replace(QStringLiteral("%1"), QDir::toNativeSeparators(path))
                .replace(QStringLiteral("%2"), QDir::toNativeSeparators(folder));
        // Success text is looked for on stdout, errors on stderr.
        QVERIFY2((code == 0 ? run.out : run.err).contains(expected), qPrintable(run.out + run.err));
        QCOMPARE(fileHash(path), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), files);
    }

    // A read-only mount refuses even root; only where this test may make one.
    void aReadOnlyDriveIsNamed_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");
        const QString refused = QStringLiteral(
            "Error 3051：ファイル '%1' を開けません。読み取り専用のドライブにあります。\n");
        QTest::newRow("compact") << QStringLiteral("compact") << 1 << refused;
        QTest::newRow("repair") << QStringLiteral("repair") << 1 << refused;
        // check reads only, so it must succeed with nothing on stderr.
        QTest::newRow("check") << QStringLiteral("check") << 0 << QString();
    }

    void aReadOnlyDriveIsNamed()
    {
        QFETCH(QString, command);
        QFETCH(int, code);
        QFETCH(QString, said);
        const QString path = newCopy();
        const QString folder = QFileInfo(path).absolutePath();
        const QString mount = folder + QStringLiteral("-ro");
        QVERIFY(QDir().mkpath(mount));
        const QString file = mount + QStringLiteral("/WQSD13.mdb");
        const QByteArray before = fileHash(path);
        // $1 is bound onto $2, then the bind is remounted read-only.
        const QString mountReadOnly =
            QStringLiteral("mount --bind \"$1\" \"$2\" && mount -o remount,bind,ro \"$2\"");
        // The mount lives only as long as the namespace: a trial run leaves nothing.
        if (QProcess::execute(QStringLiteral("unshare"),
                              {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                               mountReadOnly, QStringLiteral("sh"), folder, mount}) != 0)
            QSKIP("no read-only mount can be made here");
        QProcess p;
        p.setProcessEnvironment(environment());
        // Inside the namespace $0 is the program, $1 the folder, $2 the mount and $3 the command.
        // A failed mount exits 99, which matches no expected code.
        p.start(
            QStringLiteral("unshare"),
            {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
             mountReadOnly + QStringLiteral(" || exit 99; exec \"$0\" \"$3\" \"$2/WQSD13.mdb\""),
             m_program, folder, mount, command});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), code);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // The program sees the file through the mount, so the message names that path.
        QCOMPARE(err, QString(said).replace(QStringLiteral("%1"), QDir::toNativeSeparators(file)));
        // The bind shares the same file, so an unchanged hash shows nothing was written through
        // the mount.
        QCOMPARE(fileHash(path), before);
    }

    // Qt reads a name that is not UTF-8 as U+FFFD, so such a file would be
    // reported missing; the message says what the name is instead.
    void aNameThatIsNotUtf8IsNamedForWhatItIs_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("check") << QStringLiteral("check \"$n\"");
        QTest::newRow("import-legacy") << QStringLiteral("import-legacy \"$n\"");
        QTest::newRow("create-option") << QStringLiteral("create-option \"$n\"");
        QTest::newRow("export-foods") << QStringLiteral("export-foods \"$n\" --all-allowed");
    }

    void aNameThatIsNotUtf8IsNamedForWhatItIs()
    {
        QFETCH(QString, command);
        const QString path = newCopy();
        const QString folder = QFileInfo(path).absolutePath();
        // 食品.mdb in Shift_JIS.
        const QByteArray name("\x90\x48\x95\x69.mdb");
        // The rename uses raw bytes, since a QString cannot hold a name that is not UTF-8.
        QVERIFY(::rename(QFile::encodeName(path).constData(),
                         (QFile::encodeName(folder) + '/' + name).constData()) == 0);
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setWorkingDirectory(folder);
        // The shell turns the escapes in $1 into raw bytes with printf, so the name reaches the
        // program's argv without passing through Qt.
        p.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("n=$(printf \"$1\") && exec \"$0\" ") + command, m_program,
                 QStringLiteral("\\220H\\225i.mdb")});
        QVERIFY(p.waitForFinished(60000));
        // Out of sight of QDir, so its clean-up would leave it behind.
        QVERIFY(::unlink((QFile::encodeName(folder) + '/' + name).constData()) == 0);
        // The program must leave nothing behind, and the renamed copy is gone.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(err.startsWith(QStringLiteral("Error 3044：ファイル名 '")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("UTF-8")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("Shift_JIS として読むと '食品.mdb'")),
                 qPrintable(err));
        // The name must not be reported as a missing file.
        QVERIFY2(!err.contains(QStringLiteral("見つかりません")), qPrintable(err));
    }

    void noDatabaseAnywhereIsAnError()
    {
        // No path is given, nothing is stored, and the program's own folder has no database.
        const Run run = program({QStringLiteral("repair")});
        QCOMPARE(run.code, 1);
        QCOMPARE(run.err, QStringLiteral("Error 3024：ルテナのデータベースが見つかりません。\n"));
    }

    void unusableArgumentsShowHowToUseIt()
    {
        const Run run =
            program({QStringLiteral("compact"), QStringLiteral("a.mdb"), QStringLiteral("b.mdb")});
        QCOMPARE(run.code, 2);
        // Two paths are more than any command takes; exit code 2 means usage.
        QVERIFY(run.err.contains(QStringLiteral("compact|repair|check [PATH]")));
    }
};

// The test process itself needs no GUI; only the children start the platform plugin.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
