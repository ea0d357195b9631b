#pragma once

#include "shell/ScreenOpeners.h"
#include "shell/StartUp.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>

class ProgressBarProgress;
class Session;
class QAction;
class QMenu;
class QProgressBar;
class QPushButton;
class StatusLine;
class Progress;
namespace legacy {
class Source;
}

// The menu window: the program's first and last window. Six large buttons open
// the function screens modally; a status line explains the button under the
// mouse; the list screens drive its progress bar while they load. Its controls
// carry their designer names as object names.
class Form_UT0 : public QMainWindow {
    Q_OBJECT
public:
    using ScreenOpener = ScreenOpeners::Opener;
    using ProgramEnder = std::function<void()>;

    static constexpr int ButtonCount = ScreenOpeners::ButtonCount;
    static constexpr int ExitButton = 4;
    static constexpr int RepairButton = 3;
    // The buttons that need an open system database.
    static constexpr std::array<int, 5> DataButtons{0, 1, 2, 3, 5};

    explicit Form_UT0(Session& session, ScreenOpeners screens = {}, QWidget* parent = nullptr);
    ~Form_UT0() override;

    // What this run shares with every screen.
    Session& session() const { return m_session; }
    // The progress bar the list screens load with.
    Progress& progress() const;

    // How the exit button and 閉じる end the program; empty restores the default,
    // which leaves the event loop without the close-request handler.
    void setProgramEnder(ProgramEnder ender);
    // The folder start-up makes the working directory; empty means the
    // program's own folder.
    void setProgramFolder(const QString& folder);

    // Start-up as StartUp decides it. False when another instance runs and this
    // one must end without a window.
    bool Form_Load();
    // Probes and opens the system database at DBPath; true when SysDB is open.
    bool DB_Open();
    // How a legacy file at DBPath is read for its conversion; empty restores the
    // reader program beside this one. Tests give a source of their own.
    using LegacySourceMaker = std::function<std::unique_ptr<legacy::Source>(const QString& path)>;
    void setLegacySourceMaker(LegacySourceMaker maker);
    // Enables or disables buttons 0, 1, 2, 3 and 5; データベースの復旧 stays
    // enabled while the file at DBPath is damaged.
    void ButtonOnOff(bool OnSw);

    static QString designedTitle() { return StartUp::designedTitle(); }
    static QString versionTitle() { return StartUp::versionTitle(); }
    static QString generalDescription() { return StartUp::generalDescription(); }
    static QString buttonDescription(int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const StartUp::Outcome& outcome);
    void Command1_Click(int index);
    void Command1_MouseMove(int index);
    void Form_MouseMove();
    void stDB_Click();
    void endProgram();
    void openScreen(const ScreenOpener& opener);

    std::array<QPushButton*, ButtonCount> Command1{};
    QProgressBar* ProgressBar1 = nullptr;
    StatusLine* StBar = nullptr;
    QMenu* mnGamen = nullptr;
    QAction* mnSetu = nullptr;
    QAction* mnTojiru = nullptr;
    QMenu* stSet = nullptr;
    QAction* stDB = nullptr;

    // A legacy file where the system database should be: says what it is and
    // offers to convert it. True when DBPath now holds a file of ours.
    bool offerLegacyConversion();

    QWidget* m_client = nullptr;
    // True while the status line shows the general description.
    bool StBarFlg = false;
    int m_describedButton = -1;
    bool m_centred = false;
    // The last open failed on a damaged file: the repair stays within reach.
    bool m_repairReachable = false;
    Session& m_session;
    StartUp m_startUp;
    ScreenOpeners m_screens;
    ProgramEnder m_programEnder;
    std::unique_ptr<ProgressBarProgress> m_progress;
    LegacySourceMaker m_legacySource;
};
