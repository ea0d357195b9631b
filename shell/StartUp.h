#pragma once

#include "platform/desktop/MessageService.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Session;
class SingleInstance;

// The start of a run and the opening of the system database, without a window:
// each step says what the menu window is to show and enable, and the window
// only applies it.
class StartUp {
public:
    enum class State {
        SecondInstance, // another instance runs: end at once, silently
        Failed,         // an error stopped the sequence; the message says which
        NoDatabase,
        Refused, // the main application's password protection is on
        OpenFailed,
        Damaged, // the file is damaged: only a repair can help
        Open,
    };

    struct Message {
        QString text;
        MessageService::Icon icon = MessageService::Icon::Information;
        QString title;
    };

    struct Outcome {
        State state = State::Failed;
        // Buttons 0, 1, 2, 3 and 5; unset leaves them as they are.
        std::optional<bool> dataButtons;
        // The menu item ＤＢ指定; unset leaves it as it is.
        std::optional<bool> dbChoice;
        // データベースの復旧 stays usable while the other data buttons are off.
        bool repairReachable = false;
        // Empty leaves the title as it is.
        QString title;
        // Whether the status line is to show the general description.
        bool describeProgram = false;
        std::optional<Message> message;
    };

    explicit StartUp(Session& session);
    ~StartUp();
    StartUp(const StartUp&) = delete;
    StartUp& operator=(const StartUp&) = delete;

    // The folder the run works in; empty means the program's own. Tests keep
    // start-up away from the build folder.
    void setProgramFolder(const QString& folder);

    // Working directory, single instance, password, field names, database path
    // and open, title. The instance lock is held for as long as this object lives.
    Outcome run();
    // Probes the password protection and opens SysDB at DBPath exclusively.
    Outcome openDatabase();

    // Runs before every open of DBPath (the menu offers to convert a legacy
    // file there); false stops the open, the user having been told why.
    using BeforeOpen = std::function<bool()>;
    void setBeforeOpen(BeforeOpen hook) { m_beforeOpen = std::move(hook); }

    static QString designedTitle();
    static QString versionTitle();
    static QString generalDescription();
    static QString closeOthersAdvice();
    static QString repairAdvice();

private:
    Session& m_session;
    QString m_programFolder;
    std::unique_ptr<SingleInstance> m_instance;
    BeforeOpen m_beforeOpen;
};
