/*
 * Exercises the db engine over SQLite files, each test making its own database in a temporary
 * folder with the sample table 見本. The tests cover creating and opening, folder and file rights,
 * passwords and opens shared with another process, field rules, recordsets and their moves and
 * finds, order, relations, Japanese collation, compaction, hostile files, closing and
 * transactions. Cross-process cases start the wqs-dbholder helper from WQS_BIN_DIR, wait for its
 * first line of output, and stop it by closing its standard input. Errors are checked by number
 * through errorOf, which also demands a message with every error.
 */
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlitePath.h"
#include "platform/db/Statement.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace db;

namespace {

// Runs f and returns the engine error number it raised, or 0.
int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        // An error without a description returns -1, so every comparison with an error number also
        // requires that the error carries a message.
        if (e.description().isEmpty())
            return -1;
        return e.number();
    }
    return 0;
}

// SHA-256 of the whole file. If the open fails, readAll returns nothing and the hash is that of
// empty data.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A table with one field of every type and rule the engine enforces.
void createSampleTable(Database& database)
{
    // The rules the tests rely on: the auto-increment 見本ID as primary key, 名前 required and at most
    // 5 characters with no empty string, 備考 and メモ taking empty strings, and one field for each
    // numeric and date type.
    TableDef t = database.CreateTableDef(QStringLiteral("見本"));
    FieldDef id = t.CreateField(QStringLiteral("見本ID"), FieldType::Long);
    id.attributes |= dbAutoIncrField;
    t.fields.push_back(id);
    FieldDef name = t.CreateField(QStringLiteral("名前"), FieldType::Text, 5);
    name.required = true;
    t.fields.push_back(name);
    FieldDef note = t.CreateField(QStringLiteral("備考"), FieldType::Text, 10);
    note.allowZeroLength = true;
    t.fields.push_back(note);
    t.fields.push_back(t.CreateField(QStringLiteral("バイト"), FieldType::Byte));
    t.fields.push_back(t.CreateField(QStringLiteral("整数"), FieldType::Integer));
    t.fields.push_back(t.CreateField(QStringLiteral("長整数"), FieldType::Long));
    t.fields.push_back(t.CreateField(QStringLiteral("単精度"), FieldType::Single));
    t.fields.push_back(t.CreateField(QStringLiteral("倍精度"), FieldType::Double));
    t.fields.push_back(t.CreateField(QStringLiteral("日付"), FieldType::Date));
    FieldDef memo = t.CreateField(QStringLiteral("メモ"), FieldType::Memo);
    memo.allowZeroLength = true;
    t.fields.push_back(memo);
    IndexDef key = t.CreateIndex(QStringLiteral("PrimaryKey"));
    key.fields << QStringLiteral("見本ID");
    key.primary = true;
    t.indexes.push_back(key);
    database.appendTableDef(t);
}

long countRows(Database& database, const QString& table)
{
    // Counts through a dynaset over the whole table; the tests compare the result with exact
    // numbers after inserts, deletes and rollbacks.
    auto rs = database.OpenRecordset(QStringLiteral("SELECT * FROM ") + table, dbOpenDynaset);
    return rs->RecordCount();
}

// Access rights mean nothing to root: while it lives, a root test acts as nobody.
class Unprivileged {
public:
    // Acts only when the effective user is root. It changes the group first, because once the user
    // id is no longer root, setegid would be refused.
    Unprivileged() : m_root(::geteuid() == 0)
    {
        if (m_root && (::setegid(65534) != 0 || ::seteuid(65534) != 0))
            qFatal("cannot act as nobody");
    }
    ~Unprivileged()
    {
        // Regains root as user first, since only then may the group go back to 0.
        if (m_root && (::seteuid(0) != 0 || ::setegid(0) != 0))
            qFatal("cannot act as root again");
    }

private:
    bool m_root;
};

} // namespace

class TestEngine : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Creates the file with the Japanese language setting and the sample table. A password is set,
    // from an empty one, only when one is given.
    std::unique_ptr<Database> newDatabase(const QString& name, const QString& password = {})
    {
        auto database =
            DBEngine::instance().defaultWorkspace().CreateDatabase(path(name), dbLangJapanese);
        createSampleTable(*database);
        if (!password.isEmpty())
            database->NewPassword({}, password);
        return database;
    }

    // Waits up to ten seconds for the holder's first output, either "ready" or an error line, and
    // returns nullptr if none comes.
    QProcess* startHolder(const QString& file, const char* mode, const QString& password = {})
    {
        auto* holder = new QProcess(this);
        QStringList args{file, QString::fromLatin1(mode)};
        if (!password.isEmpty())
            args << password;
        holder->start(
            QString::fromLocal8Bit(qgetenv("WQS_BIN_DIR")) + QStringLiteral("/wqs-dbholder"), args);
        if (!holder->waitForReadyRead(10000))
            return nullptr;
        return holder;
    }

    // Closing its standard input ends the holder's read loop, so it closes its database and exits.
    static void stopHolder(QProcess* holder)
    {
        holder->closeWriteChannel();
        holder->waitForFinished(10000);
        holder->deleteLater();
    }

private Q_SLOTS:
    // Damage met by a statement long after the open names the file, never the
    // statement's text.
    void damageFoundWhileReadingNamesTheFile_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("short path") << QStringLiteral("read-damage");
        // Past SQLite's own limit, the file is given to it below its folder's descriptor.
        const QString part = QStringLiteral("長いフォルダー名").repeated(8); // 192 bytes
        QTest::newRow("long path") << QStringLiteral("read-damage/%1/%1/%1").arg(part);
    }
    void damageFoundWhileReadingNamesTheFile()
    {
        QFETCH(QString, folder);
        QVERIFY(QDir(m_dir.path()).mkpath(folder));
        const QString file = path(folder + QStringLiteral("/damaged.mdb"));
        QVERIFY(!QFileInfo::exists(file));
        const SqlitePath name(file);
        // The short folder has 11 characters and needs no special path; the long one must be
        // reached through a vfs.
        QVERIFY(folder.size() < 20 || name.vfs());
        sqlite3* handle = nullptr;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        // Creates the file with plain SQLite before any damage is written.
        QCOMPARE(sqlite3_open_v2(name.name().constData(), &handle, flags, name.vfs()), SQLITE_OK);
        sqlite3_close(handle);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Writes 0xA5 over the 1024-byte blocks 3 to 19, that is from offset 3072 up to 20480.
            for (qint64 page = 3; page < 20; ++page) {
                QVERIFY(f.seek(page * 1024));
                f.write(QByteArray(1024, '\xa5'));
            }
        }
        // The open still succeeds; the damage must only surface once the statement runs.
        QCOMPARE(sqlite3_open_v2(name.name().constData(), &handle, flags, name.vfs()), SQLITE_OK);
        const QString sql = QStringLiteral("SELECT count(v), max(v) FROM t");
        int number = 0;
        QString text;
        try {
            Statement s(handle, sql);
            while (s.step()) {
            }
        } catch (const Error& e) {
            number = e.number();
            text = e.description();
        }
        sqlite3_close(handle);
        // SQLite tells this damage as a corrupt file or as one that is no database.
        QVERIFY2(number == err::CannotOpenDatabase || number == err::UnrecognisedFormat,
                 qPrintable(text));
        // The message must name the file in native form and must not quote the statement.
        QVERIFY2(text.contains(QDir::toNativeSeparators(file)), qPrintable(text));
        QVERIFY2(!text.contains(sql), qPrintable(text));
    }

    void createFailsOnExistingFileAndLeavesItUntouched()
    {
        newDatabase(QStringLiteral("a.mdb"))->Close();
        const QByteArray before = fileHash(path(QStringLiteral("a.mdb")));
        // Creating over an existing file must fail with DatabaseExists and leave its bytes as they
        // were.
        QCOMPARE(errorOf([&] {
                     DBEngine::instance().defaultWorkspace().CreateDatabase(
                         path(QStringLiteral("a.mdb")), dbLangJapanese);
                 }),
                 err::DatabaseExists);
        QCOMPARE(fileHash(path(QStringLiteral("a.mdb"))), before);
        // A folder that does not exist is reported as an invalid path.
        QCOMPARE(errorOf([&] {
                     DBEngine::instance().defaultWorkspace().CreateDatabase(
                         path(QStringLiteral("no/such/folder.mdb")), dbLangJapanese);
                 }),
                 err::NotValidPath);
    }

    // Each case: the folder's and the file's modes (-1: no file), what is
    // done, and what the error says (%1 the file, %2 its folder).
    void accessRightsAreNamedAsTheyAre_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("said");
        // The folder has mode 0555 and no file exists, so the create meets a folder it cannot
        // write into.
        QTest::newRow("create in a folder not writable")
            << 0555 << -1 << QStringLiteral("create") << int(err::CannotOpenFile)
            << QStringLiteral("フォルダー '%2' にファイル 'f.mdb' を作成できません。"
                              "書き込みのアクセス許可がありません。");
        // An existing file is reported as existing, even though the folder would refuse the create
        // anyway.
        QTest::newRow("create over a file in a folder not writable")
            << 0555 << 0644 << QStringLiteral("create") << int(err::DatabaseExists)
            << QStringLiteral("データベース '%1' は既に存在します。");
        QTest::newRow("open a read-only file")
            << 0755 << 0444 << QStringLiteral("open") << int(err::CannotOpenFile)
            << QStringLiteral("ファイル '%1' を開けません。読み取り専用のファイルです。");
        // The file is made by root with mode 0644 and then opened as nobody, so it can be read but
        // not written.
        QTest::newRow("open another's file")
            << 0755 << 0644 << QStringLiteral("open") << int(err::CannotOpenFile)
            << QStringLiteral("ファイル '%1' を開けません。書き込みのアクセス許可がありません。");
        QTest::newRow("open an unreadable file")
            << 0755 << 0200 << QStringLiteral("open") << int(err::CannotOpenFile)
            << QStringLiteral("ファイル '%1' を開けません。読み取りのアクセス許可がありません。");
        // A read-only open of a read-only file in a read-only folder must succeed with no error
        // and no message.
        QTest::newRow("open a read-only file to read")
            << 0555 << 0444 << QStringLiteral("read") << 0 << QString();
    }

    void accessRightsAreNamedAsTheyAre()
    {
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        QFETCH(QString, action);
        QFETCH(int, number);
        QFETCH(QString, said);
        // The row needs the file to belong to someone other than the opener, which only works when
        // root makes the file and Unprivileged then drops to nobody.
        if (QTest::currentDataTag() == QByteArrayView("open another's file") && ::geteuid() != 0)
            QSKIP("only root can make a file of another user's");
        // The counter gives each data row a folder of its own, rights1, rights2 and so on.
        static int round = 0;
        const QString folder = path(QStringLiteral("rights%1").arg(++round));
        const QString file = folder + QStringLiteral("/f.mdb");
        QVERIFY(QDir().mkpath(folder));
        // QTemporaryDir creates its folder with mode 0700; 0755 lets nobody pass through it to the
        // folders inside.
        QVERIFY(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) == 0);
        if (fileMode >= 0) {
            // The file is made before the folder loses write access, so its mode can be set
            // afterwards.
            DBEngine::instance().defaultWorkspace().CreateDatabase(file, dbLangJapanese)->Close();
            QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(fileMode)) == 0);
        }
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
        QString description;
        int raised = 0;
        {
            // Only the create or open runs unprivileged; the guard restores root before the
            // folder's mode is reset.
            Unprivileged nobody;
            try {
                if (action == QLatin1String("create"))
                    DBEngine::instance().defaultWorkspace().CreateDatabase(file, dbLangJapanese);
                else
                    DBEngine::instance().OpenDatabase(file, false, action == QLatin1String("read"));
            } catch (const Error& e) {
                raised = e.number();
                description = e.description();
            }
        }
        // The folder is made writable again before any comparison, since a failing QCOMPARE
        // returns at once and the temporary folder must still be removable.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        QCOMPARE(raised, number);
        QCOMPARE(description, QString(said)
                                  .replace(QStringLiteral("%1"), QDir::toNativeSeparators(file))
                                  .replace(QStringLiteral("%2"), QDir::toNativeSeparators(folder)));
        // Nothing else may appear in the folder, hidden journal or lock files included.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 fileMode >= 0 ? QStringList{QStringLiteral("f.mdb")} : QStringList());
    }

    void passwordGatesEveryOpen_data()
    {
        QTest::addColumn<QString>("connect");
        QTest::addColumn<int>("error");
        QTest::newRow("right") << QStringLiteral(";pwd=kondate") << 0;
        // Differs from the right password only in the case of its last letter, so passwords
        // compare case-sensitively.
        QTest::newRow("wrong") << QStringLiteral(";pwd=kondatE") << err::NotValidPassword;
        QTest::newRow("missing") << QString() << err::NotValidPassword;
        QTest::newRow("empty") << QStringLiteral(";pwd=") << err::NotValidPassword;
    }
    void passwordGatesEveryOpen()
    {
        QFETCH(QString, connect);
        QFETCH(int, error);
        const QString file = path(QStringLiteral("pwd.mdb"));
        // The file is made once, by the first data row, and reused by the rows after it.
        if (!QFile::exists(file))
            newDatabase(QStringLiteral("pwd.mdb"), QStringLiteral("kondate"))->Close();
        // Shared and exclusive opens must both check the password.
        QCOMPARE(errorOf([&] { DBEngine::instance().OpenDatabase(file, false, false, connect); }),
                 error);
        QCOMPARE(errorOf([&] { DBEngine::instance().OpenDatabase(file, true, false, connect); }),
                 error);
    }

    void exclusiveOpensAcrossProcesses()
    {
        const QString file = path(QStringLiteral("lock.mdb"));
        newDatabase(QStringLiteral("lock.mdb"))->Close();

        QProcess* exclusive = startHolder(file, "exclusive");
        QVERIFY(exclusive);
        // waitForReadyRead returned once output arrived; trimmed drops the newline after "ready".
        QCOMPARE(exclusive->readAll().trimmed(), QByteArray("ready"));
        // While the holder has the file exclusively, both our shared and our exclusive opens fail
        // with FileInUse.
        QCOMPARE(errorOf([&] { DBEngine::instance().OpenDatabase(file, false); }), err::FileInUse);
        QCOMPARE(errorOf([&] { DBEngine::instance().OpenDatabase(file, true); }), err::FileInUse);
        stopHolder(exclusive);

        QProcess* shared = startHolder(file, "shared");
        QVERIFY(shared);
        QCOMPARE(shared->readAll().trimmed(), QByteArray("ready"));
        // Another process's shared open blocks our exclusive one, and the message says so.
        try {
            DBEngine::instance().OpenDatabase(file, true);
            QFAIL("exclusive open succeeded while another process had the file open");
        } catch (const Error& e) {
            QCOMPARE(e.number(), err::FileInUse);
            QVERIFY(e.description().contains(QStringLiteral("排他モードで開けません")));
        }
        // A second shared open beside the holder's must succeed.
        QCOMPARE(errorOf([&] { DBEngine::instance().OpenDatabase(file, false)->Close(); }), 0);
        stopHolder(shared);

        // Ours exclusive: the other process is refused.
        auto mine = DBEngine::instance().OpenDatabase(file, true);
        QProcess* refused = startHolder(file, "shared");
        QVERIFY(refused);
        // The holder's open fails before its input loop, so it ends by itself and prints its error
        // line.
        QVERIFY(refused->waitForFinished(10000));
        QCOMPARE(refused->readAll().trimmed(), QByteArray("error 3045"));
        mine->Close();
        // Once our handle is closed, an exclusive open works again, so the lock went with it.
        QCOMPARE(errorOf([&] { DBEngine::instance().OpenDatabase(file, true)->Close(); }), 0);
    }

    void eachRuleIsEnforcedAndNothingIsHalfWritten_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("error");
        // The limit counts characters, not bytes: five kana are 15 bytes in UTF-8 and pass, while
        // six fail.
        QTest::newRow("text too long")
            << QStringLiteral("名前") << QVariant(QStringLiteral("あいうえおか"))
            << err::FieldTooSmall;
        QTest::newRow("text at limit")
            << QStringLiteral("名前") << QVariant(QStringLiteral("あいうえお")) << 0;
        QTest::newRow("required null")
            << QStringLiteral("名前") << QVariant() << err::RequiredField;
        QTest::newRow("zero length refused")
            << QStringLiteral("名前") << QVariant(QString(u""_qs)) << err::ZeroLengthString;
        QTest::newRow("zero length allowed")
            << QStringLiteral("備考") << QVariant(QString(u""_qs)) << 0;
        QTest::newRow("byte 255") << QStringLiteral("バイト") << QVariant(255) << 0;
        // A Byte holds 0 to 255, so both 256 and -1 overflow.
        QTest::newRow("byte 256") << QStringLiteral("バイト") << QVariant(256)
                                  << err::NumericOverflow;
        QTest::newRow("byte -1") << QStringLiteral("バイト") << QVariant(-1)
                                 << err::NumericOverflow;
        // An Integer holds -32768 to 32767, so the low end passes and 32768 overflows.
        QTest::newRow("integer 32768")
            << QStringLiteral("整数") << QVariant(32768) << err::NumericOverflow;
        QTest::newRow("integer -32768") << QStringLiteral("整数") << QVariant(-32768) << 0;
        // 1 shifted left by 31 is 2147483648, one past the largest Long.
        QTest::newRow("long 2^31")
            << QStringLiteral("長整数") << QVariant(qlonglong(1) << 31) << err::NumericOverflow;
        QTest::newRow("long from text")
            << QStringLiteral("長整数") << QVariant(QStringLiteral("12")) << 0;
        // A Long accepts text that reads as a whole number, but refuses a fraction rather than
        // rounding it.
        QTest::newRow("long fraction")
            << QStringLiteral("長整数") << QVariant(1.5) << err::TypeConversion;
        QTest::newRow("double from letters")
            << QStringLiteral("倍精度") << QVariant(QStringLiteral("abc")) << err::TypeConversion;
        QTest::newRow("double from text")
            << QStringLiteral("倍精度") << QVariant(QStringLiteral("12.25")) << 0;
        // 1e39 is beyond the largest Single, about 3.4e38.
        QTest::newRow("single overflow")
            << QStringLiteral("単精度") << QVariant(1e39) << err::NumericOverflow;
        QTest::newRow("date not a date")
            << QStringLiteral("日付") << QVariant(QStringLiteral("昨日")) << err::TypeConversion;
        QTest::newRow("date") << QStringLiteral("日付")
                              << QVariant(QDateTime(QDate(2002, 4, 1), QTime(0, 0))) << 0;
    }
    // Each data row has its own file, named from its tag with spaces made underscores.
    void eachRuleIsEnforcedAndNothingIsHalfWritten()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, error);
        auto database = newDatabase(
            QStringLiteral("rules-%1.mdb").arg(QTest::currentDataTag()).replace(u' ', u'_'));
        auto rs = database->OpenRecordset(QStringLiteral("見本"), dbOpenTable);
        rs->AddNew();
        // The required 名前 is filled unless it is the field under test, so only the tested rule can
        // fail.
        if (field != QStringLiteral("名前"))
            rs->Fields(QStringLiteral("名前")).setValue(QStringLiteral("なまえ"));
        rs->Fields(QStringLiteral("備考")).setValue(QStringLiteral("備考"));
        rs->Fields(field).setValue(value);
        // Update must raise exactly the expected error, or none at all.
        QCOMPARE(errorOf([&] { rs->Update(); }), error);
        if (error) {
            // The row stays in the edit buffer; cancelling leaves no trace.
            rs->CancelUpdate();
            QCOMPARE(countRows(*database, QStringLiteral("見本")), 0L);
        } else {
            QCOMPARE(countRows(*database, QStringLiteral("見本")), 1L);
        }
        // The file itself keeps the rule: a statement that bypasses recordsets
        // meets the same error.
        const QString sql =
            field == QStringLiteral("名前")
                ? QStringLiteral("INSERT INTO 見本 (名前) VALUES (?)")
                : QStringLiteral("INSERT INTO 見本 (名前, \"%1\") VALUES ('x', ?)").arg(field);
        // The direct insert names 名前 as 'x' when another field is tested, and quotes that field's
        // name.
        QCOMPARE(errorOf([&] { database->Execute(sql, {value}); }), error);
    }

    void newRowKeyIsReadableBeforeUpdateAndRowIsWholeOrAbsent()
    {
        auto database = newDatabase(QStringLiteral("addnew.mdb"));
        auto rs = database->OpenRecordset(QStringLiteral("SELECT * FROM 見本;"), dbOpenDynaset);
        QVERIFY(rs->Eof());
        rs->AddNew();
        // On an empty table, AddNew already shows the next key, 1, before anything is saved.
        const int key = rs->Fields(QStringLiteral("見本ID")).Value().toInt();
        QCOMPARE(key, 1);
        QVERIFY(rs->Fields(QStringLiteral("倍精度")).Value().isNull());
        rs->Fields(QStringLiteral("名前")).setValue(QStringLiteral("一"));
        rs->Update();

        rs->AddNew();
        // The second AddNew shows 2; after it is cancelled, the next key is read back rather than
        // assumed.
        QCOMPARE(rs->Fields(QStringLiteral("見本ID")).Value().toInt(), 2);
        rs->CancelUpdate();
        rs->AddNew();
        const int third = rs->Fields(QStringLiteral("見本ID")).Value().toInt();
        rs->Fields(QStringLiteral("名前")).setValue(QStringLiteral("三"));
        rs->Fields(QStringLiteral("倍精度")).setValue(2.5);
        rs->Update();

        // Reads the third row back by its key, through a bound parameter.
        auto check = database->OpenRecordset(
            QStringLiteral("SELECT 見本ID, 名前, 倍精度 FROM 見本 WHERE 見本ID = ?"),
            dbOpenForwardOnly, {third});
        QVERIFY(!check->Eof());
        QCOMPARE(check->Fields(QStringLiteral("名前")).Value().toString(), QStringLiteral("三"));
        QCOMPARE(check->Fields(QStringLiteral("倍精度")).Value().toDouble(), 2.5);
        // Auto-increment keys are not written by hand.
        rs->AddNew();
        // Writing the auto-increment key raises the error straight away, at setValue.
        QCOMPARE(errorOf([&] { rs->Fields(QStringLiteral("見本ID")).setValue(99); }),
                 err::FieldNotUpdatable);
        rs->CancelUpdate();
    }

    void recordCountMovesAndFindFirst()
    {
        auto database = newDatabase(QStringLiteral("find.mdb"));
        const QStringList names = {QStringLiteral("Apple"), QStringLiteral("O'Ne"),
                                   QStringLiteral("りんご"), QStringLiteral("みかん"),
                                   QStringLiteral("apple")};
        // 長整数 is i * 10, so Apple is 0, O'Ne 10, りんご 20, みかん 30 and apple 40.
        for (int i = 0; i < names.size(); ++i)
            database->Execute(QStringLiteral("INSERT INTO 見本 (名前, 長整数) VALUES (?, ?)"),
                              {names[i], i * 10});
        auto rs = database->OpenRecordset(QStringLiteral("SELECT * FROM 見本 ORDER BY 見本ID"),
                                          dbOpenDynaset);
        // The count is checked after MoveLast, when all 5 rows have been visited.
        rs->MoveLast();
        QCOMPARE(rs->RecordCount(), 5L);
        rs->MoveFirst();

        // A quote inside a criterion's text is written twice.
        rs->FindFirst(QStringLiteral("名前 = 'O''Ne'"));
        QVERIFY(!rs->NoMatch());
        QCOMPARE(rs->Fields(QStringLiteral("長整数")).Value().toInt(), 10);
        rs->FindFirst(QStringLiteral("長整数 = 30"));
        QCOMPARE(rs->Fields(QStringLiteral("名前")).Value().toString(), QStringLiteral("みかん"));
        // Text compares without regard to letter case; the first in order wins.
        rs->FindFirst(QStringLiteral("名前 = 'APPLE'"));
        // Apple, with value 0, comes before apple in key order; FindNext then moves on to apple,
        // with 40.
        QCOMPARE(rs->Fields(QStringLiteral("長整数")).Value().toInt(), 0);
        rs->FindNext(QStringLiteral("名前 = 'APPLE'"));
        QCOMPARE(rs->Fields(QStringLiteral("長整数")).Value().toInt(), 40);
        rs->FindFirst(QStringLiteral("名前 = 'apple' AND 長整数 = 40"));
        QVERIFY(!rs->NoMatch());
        QCOMPARE(rs->Fields(QStringLiteral("長整数")).Value().toInt(), 40);
        rs->FindFirst(QStringLiteral("名前 = ? AND 長整数 = ?"), {QStringLiteral("りんご"), 20});
        QVERIFY(!rs->NoMatch());
        rs->FindFirst(QStringLiteral("名前 = 'なし'"));
        QVERIFY(rs->NoMatch());
        // LIKE is refused in a criterion, and an unknown field name is ItemNotFound.
        QCOMPARE(errorOf([&] { rs->FindFirst(QStringLiteral("名前 LIKE 'a'")); }),
                 err::SyntaxErrorInCriterion);
        QCOMPARE(errorOf([&] { rs->FindFirst(QStringLiteral("ない = 1")); }), err::ItemNotFound);

        // Delete takes the row out of the set and the file.
        rs->FindFirst(QStringLiteral("長整数 = 20"));
        rs->Delete();
        QCOMPARE(errorOf([&] { rs->Fields(QStringLiteral("名前")).Value(); }), err::RecordDeleted);
        rs->MoveLast();
        QCOMPARE(rs->RecordCount(), 4L);
        QCOMPARE(countRows(*database, QStringLiteral("見本")), 4L);

        // A row deleted behind the recordset's back is reported, never another row.
        auto stale = database->OpenRecordset(QStringLiteral("SELECT * From 見本 ;"), dbOpenDynaset);
        database->Execute(QStringLiteral("DELETE FROM 見本 WHERE 長整数 = ?"), {30});
        stale->FindFirst(QStringLiteral("長整数 = 30"));
        QVERIFY(stale->NoMatch());
        stale->MoveFirst();
        stale->MoveNext();
        stale->MoveNext();
        // The test relies on the third row of the set being the one deleted behind its back:
        // Delete reports it and removes nothing else, leaving 3 rows.
        QCOMPARE(errorOf([&] { stale->Delete(); }), err::RecordDeleted);
        QCOMPARE(countRows(*database, QStringLiteral("見本")), 3L);

        auto empty = database->OpenRecordset(QStringLiteral("SELECT * FROM 見本 WHERE 長整数 = ?"),
                                             dbOpenDynaset, {-5});
        QVERIFY(empty->Eof());
        // An empty set has no current record, for moves as for reads.
        QCOMPARE(errorOf([&] { empty->MoveLast(); }), err::NoCurrentRecord);
        QCOMPARE(errorOf([&] { empty->Fields(QStringLiteral("名前")).Value(); }),
                 err::NoCurrentRecord);
    }

    void dynasetsKeepTheQueryOrder_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QList<int>>("keys");
        // Rows go in with keys 5, 2 and 9 and names う, い and あ, so key order reads 2, 5, 9 and
        // Japanese name order reads 9, 2, 5.
        QTest::newRow("key order")
            << QStringLiteral("SELECT * FROM 見本 ORDER BY 見本ID;") << QList<int>{2, 5, 9};
        QTest::newRow("rowid order")
            << QStringLiteral("SELECT 名前 FROM 見本 ORDER BY rowid") << QList<int>{2, 5, 9};
        QTest::newRow("key descending")
            << QStringLiteral("SELECT * FROM 見本 ORDER BY 見本ID DESC") << QList<int>{9, 5, 2};
        QTest::newRow("name order")
            << QStringLiteral("SELECT * FROM 見本 ORDER BY 名前 COLLATE JAPANESE")
            << QList<int>{9, 2, 5};
        // A bare table name opens a table-type recordset, which must also read in key order.
        QTest::newRow("table") << QStringLiteral("見本") << QList<int>{2, 5, 9};
    }
    void dynasetsKeepTheQueryOrder()
    {
        QFETCH(QString, sql);
        QFETCH(QList<int>, keys);
        auto database = newDatabase(
            QStringLiteral("order-%1.mdb").arg(QTest::currentDataTag()).replace(u' ', u'_'));
        // An index whose order differs from the key order, that a key scan may use.
        database->appendIndex(QStringLiteral("見本"),
                              {QStringLiteral("名前"), {QStringLiteral("名前")}, false, false});
        database->Execute(QStringLiteral(
            "INSERT INTO 見本 (見本ID, 名前) VALUES (5, 'う'), (2, 'い'), (9, 'あ')"));
        // Text starting with SELECT opens a dynaset; anything else is treated as a table name.
        auto rs = database->OpenRecordset(
            sql, sql.startsWith(QLatin1String("SELECT")) ? dbOpenDynaset : dbOpenTable);
        // Some queries select only 名前, so each row's key is found from its name.
        const QHash<QString, int> keyOf{
            {QStringLiteral("あ"), 9}, {QStringLiteral("い"), 2}, {QStringLiteral("う"), 5}};
        QList<int> seen;
        for (; !rs->Eof(); rs->MoveNext())
            seen << keyOf.value(rs->Fields(QStringLiteral("名前")).Value().toString());
        QCOMPARE(seen, keys);
    }

    void joinsAreReadInOrderAndCountedAfterMoveLast()
    {
        auto database = newDatabase(QStringLiteral("join.mdb"));
        TableDef t = database->CreateTableDef(QStringLiteral("子"));
        FieldDef parent = t.CreateField(QStringLiteral("見本ID"), FieldType::Long);
        t.fields.push_back(parent);
        database->appendTableDef(t);
        database->Execute(QStringLiteral("INSERT INTO 見本 (名前) VALUES ('親')"));
        // Twelve child rows, all pointing to the one parent, which gets key 1.
        for (int i = 0; i < 12; ++i)
            database->Execute(QStringLiteral("INSERT INTO 子 (見本ID) VALUES (1)"));
        auto rs =
            database->OpenRecordset(QStringLiteral("SELECT 名前 FROM 見本 INNER JOIN 子 ON "
                                                   "見本.見本ID = 子.見本ID WHERE 子.見本ID=?;"),
                                    dbOpenDynaset, {1});
        QVERIFY(!rs->Eof());
        QCOMPARE(rs->Fields(QStringLiteral("名前")).Value().toString(), QStringLiteral("親"));
        rs->MoveLast();
        // After MoveLast the join counts all 12 rows, and it refuses Edit as read-only.
        QCOMPARE(rs->RecordCount(), 12L);
        QCOMPARE(errorOf([&] { rs->Edit(); }), err::ReadOnly);
    }

    void valuesAreBoundNeverSpliced()
    {
        auto database = newDatabase(QStringLiteral("bound.mdb"));
        const QString hostile = QStringLiteral("x'); DROP TABLE 見本; --");
        // The quote and the statement text go in as parameters, so they are stored as data and run
        // nothing.
        database->Execute(QStringLiteral("INSERT INTO 見本 (名前, メモ) VALUES (?, ?)"),
                          {QStringLiteral("a'b"), hostile});
        auto rs = database->OpenRecordset(QStringLiteral("SELECT * FROM 見本 WHERE メモ = ?"),
                                          dbOpenDynaset, {hostile});
        QCOMPARE(rs->RecordCount(), 1L);
        QCOMPARE(rs->Fields(QStringLiteral("名前")).Value().toString(), QStringLiteral("a'b"));
        // A second statement in one text is refused, not run.
        QCOMPARE(errorOf([&] {
                     // Text holding two statements is refused as a syntax error, and the table
                     // survives.
                     database->Execute(QStringLiteral("DELETE FROM 見本; DROP TABLE 見本"));
                 }),
                 err::SyntaxErrorInQuery);
        QVERIFY(database->hasTable(QStringLiteral("見本")));
    }

    void relationsCascadeInTheFileItself()
    {
        auto database = newDatabase(QStringLiteral("rel.mdb"));
        TableDef child = database->CreateTableDef(QStringLiteral("子"));
        FieldDef childId = child.CreateField(QStringLiteral("子ID"), FieldType::Long);
        childId.attributes |= dbAutoIncrField;
        child.fields.push_back(childId);
        child.fields.push_back(child.CreateField(QStringLiteral("見本ID"), FieldType::Long));
        IndexDef key = child.CreateIndex(QStringLiteral("PrimaryKey"));
        key.fields << QStringLiteral("子ID");
        key.primary = true;
        child.indexes.push_back(key);
        database->appendTableDef(child);
        database->Execute(QStringLiteral("INSERT INTO 見本 (名前) VALUES ('親')"));
        database->Execute(QStringLiteral("INSERT INTO 子 (見本ID) VALUES (1)"));
        database->Execute(QStringLiteral("INSERT INTO 子 (見本ID) VALUES (1)"));

        // The relation is added after two children already refer to parent 1, so the existing rows
        // satisfy it.
        RelationDef rel = database->CreateRelation(
            QStringLiteral("FK_親"), QStringLiteral("見本"), QStringLiteral("子"),
            dbRelationUpdateCascade | dbRelationDeleteCascade);
        rel.fields.push_back({QStringLiteral("見本ID"), QStringLiteral("見本ID")});
        database->appendRelation(rel);
        QCOMPARE(countRows(*database, QStringLiteral("子")), 2L);
        const auto relations = database->relations();
        QCOMPARE(int(relations.size()), 1);
        QCOMPARE(relations[0].name, QStringLiteral("FK_親"));
        QCOMPARE(relations[0].attributes, 4352L);

        // A child whose parent key 7 has no row is refused.
        QCOMPARE(errorOf([&] {
                     database->Execute(QStringLiteral("INSERT INTO 子 (見本ID) VALUES (7)"));
                 }),
                 err::RelatedRecordRequired);
        // Changing the parent's key to 5 carries both children along, and deleting the parent then
        // removes them.
        database->Execute(QStringLiteral("UPDATE 見本 SET 見本ID = 5"));
        QCOMPARE(database->OpenRecordset(QStringLiteral("SELECT * FROM 子 WHERE 見本ID = 5"))
                     ->RecordCount(),
                 2L);
        database->Execute(QStringLiteral("DELETE FROM 見本"));
        QCOMPARE(countRows(*database, QStringLiteral("子")), 0L);

        // The relation is part of the file: a new connection enforces it too.
        database->Close();
        // A fresh open enforces the relation as well, so it is stored in the file itself.
        auto again = DBEngine::instance().OpenDatabase(path(QStringLiteral("rel.mdb")));
        QCOMPARE(
            errorOf([&] { again->Execute(QStringLiteral("INSERT INTO 子 (見本ID) VALUES (7)")); }),
            err::RelatedRecordRequired);
    }

    void japaneseOrderAndCaseInsensitiveNames()
    {
        auto database = newDatabase(QStringLiteral("ja.mdb"));
        const QStringList names = {QStringLiteral("さかな"), QStringLiteral("あじ"),
                                   QStringLiteral("カツオ"), QStringLiteral("ｲﾜｼ"),
                                   QStringLiteral("Beef")};
        for (const QString& n : names)
            database->Execute(QStringLiteral("INSERT INTO 見本 (名前) VALUES (?)"), {n});
        auto rs = database->OpenRecordset(
            QStringLiteral("SELECT 名前 FROM 見本 ORDER BY 名前 COLLATE JAPANESE"),
            dbOpenForwardOnly);
        QStringList sorted;
        for (; !rs->Eof(); rs->MoveNext())
            sorted << rs->Fields(QStringLiteral("名前")).Value().toString();
        // Latin text sorts first. Kana then sort by reading, whatever their script or width: あ, ｲ,
        // カ, さ.
        QCOMPARE(sorted,
                 (QStringList{QStringLiteral("Beef"), QStringLiteral("あじ"), QStringLiteral("ｲﾜｼ"),
                              QStringLiteral("カツオ"), QStringLiteral("さかな")}));
        auto same = database->OpenRecordset(
            QStringLiteral("SELECT * FROM 見本 WHERE 名前 = ? COLLATE JAPANESE"), dbOpenDynaset,
            {QStringLiteral("BEEF")});
        // BEEF matches Beef under the JAPANESE collation.
        QCOMPARE(same->RecordCount(), 1L);
    }

    void filesStayUsableWithTheStandardTool()
    {
        const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        // Skipped when the sqlite3 command cannot be found.
        if (sqlite3.isEmpty())
            QSKIP("the sqlite3 command is not installed");
        auto database = newDatabase(QStringLiteral("tool.mdb"), QStringLiteral("kondate"));
        database->Execute(QStringLiteral("INSERT INTO 見本 (名前) VALUES ('あ')"));
        database->Close();
        QProcess tool;
        tool.start(sqlite3,
                   {path(QStringLiteral("tool.mdb")),
                    QStringLiteral(
                        "PRAGMA integrity_check; INSERT INTO 見本 (名前) VALUES ('い'); VACUUM; "
                        "SELECT count(*) FROM 見本;")});
        QVERIFY(tool.waitForFinished(10000));
        // The tool must read the password-protected file, find it sound, insert a row and VACUUM
        // it, and then count 2 rows.
        QCOMPARE(tool.readAllStandardOutput(), QByteArray("ok\n2\n"));
        // After the tool's changes, the engine opens the file with its password and sees both
        // rows.
        auto again = DBEngine::instance().OpenDatabase(path(QStringLiteral("tool.mdb")), true,
                                                       false, QStringLiteral(";pwd=kondate"));
        QCOMPARE(countRows(*again, QStringLiteral("見本")), 2L);
    }

    void compactKeepsRowsAndPassword()
    {
        auto database = newDatabase(QStringLiteral("big.mdb"), QStringLiteral("kondate"));
        // 2000 rows with 500-character memos go in one transaction. Deleting keys above 100 then
        // leaves 100 rows and plenty of free space.
        database->BeginTrans();
        for (int i = 0; i < 2000; ++i)
            database->Execute(QStringLiteral("INSERT INTO 見本 (名前, メモ) VALUES (?, ?)"),
                              {QString::number(i), QString(500, QLatin1Char('x'))});
        database->CommitTrans();
        database->Execute(QStringLiteral("DELETE FROM 見本 WHERE 見本ID > 100"));
        database->Close();
        const QString source = path(QStringLiteral("big.mdb"));
        const QString copy = path(QStringLiteral("NewDB.mdb"));
        DBEngine::instance().CompactDatabase(source, copy, dbLangJapanese, dbEncrypt,
                                             QStringLiteral(";pwd=kondate"));
        // The compacted copy must be smaller, must need the same password and must hold the 100
        // rows.
        QVERIFY(QFileInfo(copy).size() < QFileInfo(source).size());
        QCOMPARE(errorOf([&] { DBEngine::instance().OpenDatabase(copy); }), err::NotValidPassword);
        auto compacted =
            DBEngine::instance().OpenDatabase(copy, true, false, QStringLiteral(";pwd=kondate"));
        QCOMPARE(countRows(*compacted, QStringLiteral("見本")), 100L);
        compacted->Close();
        const QByteArray before = fileHash(copy);
        // Compacting onto an existing file fails and leaves that file's bytes as they were.
        QCOMPARE(errorOf([&] {
                     DBEngine::instance().CompactDatabase(source, copy, dbLangJapanese, 0,
                                                          QStringLiteral(";pwd=kondate"));
                 }),
                 err::DatabaseExists);
        QCOMPARE(fileHash(copy), before);
        // Without the password the source cannot be compacted, and no target file is left behind.
        QCOMPARE(errorOf([&] {
                     DBEngine::instance().CompactDatabase(source, path(QStringLiteral("c2.mdb")));
                 }),
                 err::NotValidPassword);
        QVERIFY(!QFile::exists(path(QStringLiteral("c2.mdb"))));
    }

    void foreignDamagedAndHostileFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("missing") << QStringLiteral("missing") << err::FileNotFound;
        QTest::newRow("text file") << QStringLiteral("text") << err::UnrecognisedFormat;
        QTest::newRow("empty file") << QStringLiteral("empty") << err::UnrecognisedFormat;
        QTest::newRow("other sqlite file") << QStringLiteral("foreign") << err::UnrecognisedFormat;
        QTest::newRow("legacy header") << QStringLiteral("legacy") << err::UnrecognisedFormat;
        QTest::newRow("damaged pages") << QStringLiteral("damaged") << err::CannotOpenDatabase;
        QTest::newRow("truncated") << QStringLiteral("truncated") << err::CannotOpenDatabase;
    }
    void foreignDamagedAndHostileFiles()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);
        const QString file = path(kind + QStringLiteral(".mdb"));
        if (kind == QLatin1String("text")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("This is not a database at all, just some text long enough to have a header.\n"
                    "More text to pass one hundred bytes of header length easily.\n");
        } else if (kind == QLatin1String("empty")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("foreign")) {
            sqlite3* raw = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &raw), SQLITE_OK);
            QCOMPARE(sqlite3_exec(raw, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(raw);
        } else if (kind == QLatin1String("legacy")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray header(4096, '\0');
            // A 4096-byte block of zeros with a fixed text at offset 4.
            header.replace(4, 15, "Standard Jet DB");
            f.write(header);
        } else if (kind == QLatin1String("damaged") || kind == QLatin1String("truncated")) {
            auto database = newDatabase(kind + QStringLiteral(".mdb"));
            database->BeginTrans();
            // 3000 rows with 200-character memos give the file enough pages to damage or to cut.
            for (int i = 0; i < 3000; ++i)
                database->Execute(QStringLiteral("INSERT INTO 見本 (名前, メモ) VALUES ('x', ?)"),
                                  {QString(200, QLatin1Char('m'))});
            database->CommitTrans();
            database->Close();
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            if (kind == QLatin1String("damaged")) {
                f.seek(4096); // page 2 onwards: the schema's pages and the table's root
                f.write(QByteArray(4096 * 3, '\xA5'));
            } else {
                // Keeps the first third of the file.
                f.resize(f.size() / 3);
            }
        }
        // The defensive open (option files) checks the whole file; every case is
        // an error with a number, never a crash.
        QCOMPARE(errorOf([&] {
                     // Opens through the workspace and reads every row by MoveLast. Whether the
                     // problem shows at the open or during the read, the result must be the
                     // expected number.
                     auto database = DBEngine::instance().defaultWorkspace().OpenDatabase(file);
                     database->OpenRecordset(QStringLiteral("SELECT * FROM 見本"))->MoveLast();
                 }),
                 error);
    }

    void storedTriggersAndViewsNeverRun()
    {
        const QString file = path(QStringLiteral("hostile.mdb"));
        newDatabase(QStringLiteral("hostile.mdb"))->Close();
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &raw), SQLITE_OK);
        // Adds, through plain SQLite, a table, a trigger on inserts into 見本 and a view.
        QCOMPARE(
            sqlite3_exec(
                raw,
                "CREATE TABLE 記録(x); "
                "CREATE TRIGGER 罠 AFTER INSERT ON 見本 BEGIN INSERT INTO 記録 VALUES (1); END; "
                "CREATE VIEW 確認 AS SELECT 'WQSGAIBU･RYOURI･KAKUNIN･13' AS 確認;",
                nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(raw);
        auto database = DBEngine::instance().defaultWorkspace().OpenDatabase(file);
        database->Execute(QStringLiteral("INSERT INTO 見本 (名前) VALUES ('a')"));
        // The engine's insert must not fire the stored trigger, so 記録 stays empty.
        QCOMPARE(countRows(*database, QStringLiteral("記録")), 0L);
        // A view posing as a table is not one.
        QCOMPARE(errorOf([&] { database->OpenRecordset(QStringLiteral("確認"), dbOpenTable); }),
                 err::NoSuchTable);
        // The view is not offered as a table, whether opened by name or by a query.
        QCOMPARE(errorOf([&] { database->OpenRecordset(QStringLiteral("SELECT * FROM 確認")); }),
                 err::NoSuchTable);
        QVERIFY(!database->hasTable(QStringLiteral("確認")));
    }

    void closedDatabaseClosesItsRecordsets()
    {
        auto database = newDatabase(QStringLiteral("close.mdb"));
        database->Execute(QStringLiteral("INSERT INTO 見本 (名前) VALUES ('a')"));
        auto rs = database->OpenRecordset(QStringLiteral("見本"), dbOpenTable);
        // This recordset is left with a pending AddNew that is never saved.
        rs->AddNew();
        // Raw reads guard the current record and the column like every read.
        auto forward = database->OpenRecordset(QStringLiteral("SELECT 見本ID, 名前 FROM 見本"),
                                               dbOpenForwardOnly);
        // The raw reads take column positions. The set has two columns, so position 2 is
        // ItemNotFound.
        QCOMPARE(forward->int64Value(0), 1);
        QCOMPARE(errorOf([&] { forward->utf8Value(2); }), err::ItemNotFound);
        forward->MoveNext();
        QVERIFY(forward->Eof());
        QCOMPARE(errorOf([&] { forward->int64Value(0); }), err::NoCurrentRecord);
        database->Close();
        // A second Close raises nothing.
        database->Close(); // closing twice is harmless
        // Recordsets of a closed database, and new opens on it, raise ObjectClosed.
        QCOMPARE(errorOf([&] { rs->MoveFirst(); }), err::ObjectClosed);
        QCOMPARE(errorOf([&] { forward->doubleValue(0); }), err::ObjectClosed);
        QCOMPARE(errorOf([&] { database->OpenRecordset(QStringLiteral("見本")); }),
                 err::ObjectClosed);
        // The reopened file holds only the one inserted row; the pending AddNew was not saved.
        auto again = DBEngine::instance().OpenDatabase(path(QStringLiteral("close.mdb")), true);
        QCOMPARE(countRows(*again, QStringLiteral("見本")), 1L);
    }

    void statementOfAClosedDatabaseIsClosedWithIt()
    {
        const QString file = path(QStringLiteral("statement.mdb"));
        auto database = newDatabase(QStringLiteral("statement.mdb"));
        database->Execute(QStringLiteral("INSERT INTO 見本 (名前) VALUES ('a')"));
        Statement kept = database->prepare(QStringLiteral("SELECT 名前 FROM 見本"));
        QVERIFY(kept.step());
        // kept is stepped before the move; both it and moved must then report ObjectClosed after
        // the database closes.
        Statement moved = std::move(kept);
        database->Close();
        QCOMPARE(errorOf([&] { moved.reset(); }), err::ObjectClosed);
        QCOMPARE(errorOf([&] { moved.step(); }), err::ObjectClosed);
        QCOMPARE(errorOf([&] { kept.step(); }), err::ObjectClosed);
        // Nothing of ours keeps the file open: another process gets it exclusively.
        QProcess* other = startHolder(file, "exclusive");
        QVERIFY(other);
        QCOMPARE(other->readAll().trimmed(), QByteArray("ready"));
        // Reads still fail after another process has taken the file.
        QCOMPARE(errorOf([&] { moved.value(0); }), err::ObjectClosed);
        stopHolder(other);
    }

    void transactionRollsBackUnlessCommitted()
    {
        auto database = newDatabase(QStringLiteral("tx.mdb"));
        {
            // Without commit, leaving the scope rolls back both the statement's row and the
            // recordset's Update.
            Transaction tx(*database);
            database->Execute(QStringLiteral("INSERT INTO 見本 (名前) VALUES ('a')"));
            auto rs = database->OpenRecordset(QStringLiteral("見本"), dbOpenTable);
            rs->AddNew();
            rs->Fields(QStringLiteral("名前")).setValue(QStringLiteral("b"));
            rs->Update();
        }
        QCOMPARE(countRows(*database, QStringLiteral("見本")), 0L);
        {
            Transaction tx(*database);
            database->Execute(QStringLiteral("INSERT INTO 見本 (名前) VALUES ('a')"));
            // After commit, leaving the scope keeps the row.
            tx.commit();
        }
        QCOMPARE(countRows(*database, QStringLiteral("見本")), 1L);
    }
};

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
