/*
 * Decides what the menu shows at start and on each reopen, returning an Outcome instead of
 * touching widgets. run sets the working directory, stops on a second instance, fills the
 * session's password, field names and DBPath, then calls openDatabase. openDatabase runs the
 * before-open hook, then checks the password and opens SysDB, sorting failures into refused,
 * damaged or other. Both turn db::Error and bad_alloc into a message.
 */
#include "shell/StartUp.h"

#include "platform/db/DbError.h"
#include "platform/desktop/Settings.h"
#include "platform/desktop/SingleInstance.h"
#include "schema/FieldNames.h"
#include "schema/Schema.h"
#include "schema/Session.h"
#include "shell/B_00.h"
#include "shell/GetDBPath.h"

#include <QCoreApplication>
#include <QDir>
#include <new>

namespace {

StartUp::Message commonError(int number, const QString& description)
{
    return {MessageService::errorText(number, description), MessageService::Icon::Exclamation,
            QStringLiteral("エラー")};
}

StartUp::Message notice(const QString& text)
{
    return {text, MessageService::Icon::Information, QStringLiteral("確認")};
}

} // namespace

StartUp::StartUp(Session& session) : m_session(session) {}

StartUp::~StartUp() = default;

void StartUp::setProgramFolder(const QString& folder)
{
    m_programFolder = folder;
}

QString StartUp::designedTitle()
{
    return QStringLiteral("ルテナVer1.3用　　ユーティリティ");
}

QString StartUp::versionTitle()
{
    return QStringLiteral("ルテナ　　ユーティリティ　Ver ") + QString::number(WQS_VERSION_MAJOR) +
           QLatin1Char('.') + QString::number(WQS_VERSION_MINOR);
}

QString StartUp::generalDescription()
{
    return QStringLiteral("ルテナのデータベースを管理するためのプログラムです。");
}

QString StartUp::closeOthersAdvice()
{
    return QStringLiteral("同時に起動しているルテナ関連のプログラムを閉じてから"
                          "再度実行してみてください。");
}

QString StartUp::repairAdvice()
{
    return QStringLiteral("データベースが壊れています。メニューの「データベースの復旧」で"
                          "修復を試みてください。");
}

StartUp::Outcome StartUp::run()
{
    Outcome outcome;
    try {
        const QString folder =
            m_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_programFolder;
        // Must come first: GetDBPath's last candidate is relative to the working directory.
        if (!QDir::setCurrent(folder))
            db::raise(db::err::PathNotFound);

        // Kept in a member, so the SingleInstance object lives as long as this StartUp rather than
        // just this call.
        m_instance = std::make_unique<SingleInstance>(Settings::programName());
        if (m_instance->anotherIsRunning()) {
            outcome.state = State::SecondInstance;
            return outcome;
        }
        // Set only after the second-instance check, so a second instance never writes the status
        // line.
        outcome.describeProgram = true;

        m_session.DBPassword = schema::SystemDatabasePassword;
        InitFieldNames(m_session.FieldNames);
        m_session.DBPath = GetDBPath();
        if (m_session.DBPath.isEmpty()) {
            outcome.state = State::NoDatabase;
            outcome.message = notice(QStringLiteral("ルテナのデータベースが見つかりません。\n"
                                                    "メニューバーの「設定」でデータベースを"
                                                    "指定してください。"));
            outcome.dataButtons = false;
            return outcome;
        }
        Outcome opened = openDatabase();
        opened.describeProgram = true;
        // Whatever went wrong, the data buttons wait for another file or a repair.
        if (opened.state != State::Open)
            opened.dataButtons = false;
        // Only outcomes that went through openDatabase carry the version title; a missing database
        // keeps the title the window already has.
        opened.title = versionTitle();
        return opened;
    } catch (const db::Error& e) {
        outcome.message = commonError(e.number(), e.description());
    } catch (const std::bad_alloc&) {
        outcome.message = commonError(db::err::OutOfMemory, db::describe(db::err::OutOfMemory));
    }
    // A Failed outcome sets no buttons or ＤＢ指定, and apply keeps the previous repair state for it.
    outcome.state = State::Failed;
    return outcome;
}

StartUp::Outcome StartUp::openDatabase()
{
    Outcome outcome;
    if (m_beforeOpen) {
        // Preset for the hook's failures: a declined conversion returns this with no message.
        outcome.state = State::OpenFailed;
        outcome.dataButtons = false;
        try {
            if (!m_beforeOpen())
                return outcome;
        } catch (const db::Error& e) {
            outcome.message = commonError(e.number(), e.description());
            return outcome;
        } catch (const std::bad_alloc&) {
            outcome.message = commonError(db::err::OutOfMemory, db::describe(db::err::OutOfMemory));
            return outcome;
        }
        // Cleared after the hook succeeds, so the open below starts from a default outcome.
        outcome = Outcome{};
    }
    try {
        // Only a result of 1 opens the file; any other value is reported as a password to remove.
        if (GetPasswordCheck(m_session) == 1) {
            m_session.openSysDB(true);
            m_session.DBOpenFlg = true;
            outcome.state = State::Open;
            outcome.dataButtons = true;
            outcome.dbChoice = true;
            return outcome;
        }
        m_session.DBOpenFlg = false;
        outcome.state = State::Refused;
        outcome.message = notice(QStringLiteral("ルテナのパスワードを解除してください。"));
        outcome.dataButtons = false;
        // Through apply this disables ＤＢ指定.
        outcome.dbChoice = false;
        return outcome;
    } catch (const db::Error& e) {
        // The engine refuses a damaged file with this number; a repair may save it,
        // and closing other programs would not.
        const bool damaged = e.number() == db::err::CannotOpenDatabase;
        // A damaged file sets repairReachable, which apply keeps so the repair button stays
        // enabled while the data buttons are off.
        outcome.state = damaged ? State::Damaged : State::OpenFailed;
        outcome.repairReachable = damaged;
        outcome.message = Message{e.description() + QLatin1Char('\n') +
                                      (damaged ? repairAdvice() : closeOthersAdvice()),
                                  MessageService::Icon::Information, QStringLiteral("エラー")};
        return outcome;
    }
}
