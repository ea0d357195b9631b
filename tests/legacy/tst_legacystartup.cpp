/*
 * Tests start-up of the Form_UT0 menu when the configured database path holds a legacy Jet file.
 * init gives each test a fresh temporary folder, moves settings and single-instance locks into it,
 * scripts the message boxes, and copies a real Jet 4 file to db/WQSD13.mdb. It records that file's
 * digest and saves its path as DBPath. Two tests replace reading with systemSource so the
 * conversion sees known tables; the third leaves the real reader. cleanup releases the helpers,
 * then leaves the folder before deleting it.
 */
#include "platform/db/DbEngine.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/Settings.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/legacy/MemorySource.h"
#include "schema/Schema.h"
#include "schema/Session.h"
#include "shell/Form_UT0.h"
#include "shell/ShellTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace legacy;

namespace {

// SHA-256 of the whole file, or an empty array when it cannot be read.
QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The smallest legacy system database the main application could have left.
std::unique_ptr<Source> systemSource(const QString&)
{
    auto source = std::make_unique<MemorySource>();
    source->addTable("成分表",
                     {{"成分表ID", ColumnType::Long, 4},
                      {"食品番号", ColumnType::Text, 10},
                      {"食品群", ColumnType::Text, 20},
                      {"食品名", ColumnType::Text, 30},
                      {"細分", ColumnType::Text, 30},
                      {"廃棄率", ColumnType::Double, 8}},
                     {{1, "01001", "穀類", "こめ", "精白米", 0.0}});
    source->addTable("摂取食品",
                     {{"摂取食品ID", ColumnType::Long, 4},
                      {"健康状態管理ID", ColumnType::Long, 4},
                      {"成分表ID", ColumnType::Long, 4}},
                     {{1, 1, 1}, {2, 1, 1}});
    source->addTable("USERCHECK", {{"PWCK", ColumnType::Integer, 2}}, {{1}});
    return source;
}

} // namespace

// A legacy file where the program looks for its database is offered for
// conversion, converted, and then used.
class TestLegacyStartup : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedMessageService> m_messages;
    std::unique_ptr<Settings::ScopedFolder> m_settings;
    std::unique_ptr<SingleInstance::ScopedFolder> m_locks;
    QString m_path;
    QByteArray m_original;

    QString dbFolder() const { return m_dir->filePath(QStringLiteral("db")); }

    // Returns false at the first data button that is disabled.
    bool dataButtonsEnabled(const Form_UT0& menu) const
    {
        for (int index : Form_UT0::DataButtons) {
            if (!shelltest::menuButton(menu, index)->isEnabled())
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("prog")));
        m_settings =
            std::make_unique<Settings::ScopedFolder>(m_dir->filePath(QStringLiteral("config")));
        m_locks = std::make_unique<SingleInstance::ScopedFolder>(m_dir->path());
        m_messages = std::make_unique<ScriptedMessageService>();
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("db")));
        // The legacy file sits where the saved DBPath makes the program look for its database.
        m_path = QDir(dbFolder()).filePath(QStringLiteral("WQSD13.mdb"));
        QVERIFY(QFile::copy(qEnvironmentVariable("WQS_TEST_DATA") +
                                QStringLiteral("/legacy-jet/jet4-types.mdb"),
                            m_path));
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        m_original = digest(m_path);
        QVERIFY(Settings::save(Settings::programName(), QStringLiteral("StUp"),
                               QStringLiteral("DBPath"), m_path));
    }
    void cleanup()
    {
        m_messages.reset();
        m_locks.reset();
        m_settings.reset();
        // Changes the working directory before the folder is deleted, so the process is not left
        // inside it.
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
    }

    // No answer is queued, and the test expects the conversion to proceed. The first box offers it
    // with OK/Cancel and names the format; the second reports counts and the kept original.
    void convertedAtStartUpAndUsed()
    {
        Session session;
        Form_UT0 menu(session);
        menu.setProgramFolder(m_dir->filePath(QStringLiteral("prog")));
        menu.setLegacySourceMaker(systemSource);
        QVERIFY(menu.Form_Load());

        const auto& boxes = m_messages->boxes();
        QCOMPARE(boxes.size(), size_t(2));
        QCOMPARE(boxes[0].buttons, MessageService::Buttons::OkCancel);
        QVERIFY2(boxes[0].text.contains(QStringLiteral("旧形式（Jet 4）")),
                 qPrintable(boxes[0].text));
        QVERIFY2(boxes[1].text.contains(QStringLiteral("摂取食品: 2 件")),
                 qPrintable(boxes[1].text));
        QVERIFY(session.sysDBOpen());
        QVERIFY(session.DBOpenFlg);
        QVERIFY(dataButtonsEnabled(menu));

        // The kept original's name starts with the database name plus ".legacy-", its bytes are
        // the file as it was before, and the report box names it.
        QStringList kept =
            QDir(dbFolder()).entryList({QStringLiteral("WQSD13.mdb.legacy-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(digest(QDir(dbFolder()).filePath(kept.first())), m_original);
        QVERIFY(boxes[1].text.contains(kept.first()));
    }

    // Cancelling must show only the offer, open nothing, and leave the file and folder as they
    // were; hidden files are listed too, so no leftover temporary file goes unseen.
    void declinedLeavesTheFileAlone()
    {
        m_messages->answerNext(MessageService::Answer::Cancel);
        Session session;
        Form_UT0 menu(session);
        menu.setProgramFolder(m_dir->filePath(QStringLiteral("prog")));
        menu.setLegacySourceMaker(systemSource);
        QVERIFY(menu.Form_Load());
        QCOMPARE(m_messages->boxes().size(), size_t(1));
        QVERIFY(!session.sysDBOpen());
        QVERIFY(!dataButtonsEnabled(menu));
        QCOMPARE(digest(m_path), m_original);
        QCOMPARE(QDir(dbFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("WQSD13.mdb")});
    }

    // The real reader on a Jet file that is not the main application's.
    void unconvertibleFileInTheCommonErrorForm()
    {
        Session session;
        session.DBPassword = schema::SystemDatabasePassword;
        session.DBPath = m_path;
        Form_UT0 menu(session);
        QVERIFY(!menu.DB_Open());
        const auto& boxes = m_messages->boxes();
        QCOMPARE(boxes.size(), size_t(2));
        QCOMPARE(boxes[1].title, QStringLiteral("エラー"));
        QVERIFY2(boxes[1].text.startsWith(QStringLiteral("Error 3343：")),
                 qPrintable(boxes[1].text));
        QVERIFY(!session.sysDBOpen());
        QCOMPARE(digest(m_path), m_original);
        QCOMPARE(QDir(dbFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("WQSD13.mdb")});
    }
};

// A full application main, because the test builds the menu's widgets.
QTEST_MAIN(TestLegacyStartup)
#include "tst_legacystartup.moc"
