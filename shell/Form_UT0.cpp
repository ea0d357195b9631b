/*
 * Builds the fixed-size menu window and routes everything through it: the constructor lays out the
 * six buttons, progress bar, status line and menus from twip coordinates, and Form_Load and
 * DB_Open hand StartUp's outcome to apply, which shows its message and switches buttons, title and
 * ＤＢ指定. Button clicks and ＤＢ指定 call the openers held in m_screens, and a repair is followed by a
 * fresh open. Mouse moves over the client area and entries into enabled buttons swap the status
 * line between the general description and a button's own, with StBarFlg and m_describedButton
 * remembering which is shown.
 */
#include "shell/Form_UT0.h"

#include "maintenance/LegacyConversion.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/HourglassCursor.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ProgressBarProgress.h"
#include "platform/desktop/StatusLine.h"
#include "platform/desktop/Twips.h"
#include "platform/legacy/JetFile.h"
#include "platform/legacy/ReaderSource.h"
#include "schema/Session.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr int HelpTopic = 1;

// One button's layout: index is its slot in Command1 and the number ScreenOpeners and
// Command1_Click use, and top is its twip offset from the client's top edge.
struct ButtonDesign {
    int index;
    int top;
    const char16_t* caption;
    const char16_t* description;
};

// Top to bottom, which is also the tab order.
constexpr ButtonDesign Buttons[] = {
    {0, 120, u"料理の取込み・取出し",
     u"オプションの料理集データを追加したり、自分で作成した料理を取り出します。"},
    {1, 960, u"食品（成分表）の編集", u"自分で、新しい食品の成分値を追加したり、変更します。"},
    {5, 1800, u"食品（成分表）の取込み・取出し",
     u"オプションの食品の成分データを追加したり、取り出します。"},
    {2, 2655, u"データベースの最適化", u"データベースを最適化します。"},
    {3, 3495, u"データベースの復旧", u"データベースが壊れた場合、復旧を試みます。"},
    {4, 4335, u"終　　　了", u"ユーテリティを終了します。"},
};

// The menu window's own pointer shows the hourglass while a screen is open.
class MenuHourglass {
public:
    // Sets the cursor on the menu window only; the destructor unsets it, so leaving the scope by
    // return or by an exception both restore the pointer.
    explicit MenuHourglass(QWidget* window) : m_window(window)
    {
        m_window->setCursor(Qt::WaitCursor);
    }
    ~MenuHourglass() { m_window->unsetCursor(); }
    MenuHourglass(const MenuHourglass&) = delete;
    MenuHourglass& operator=(const MenuHourglass&) = delete;

private:
    QWidget* m_window;
};

} // namespace

Form_UT0::Form_UT0(Session& session, ScreenOpeners screens, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_startUp(session), m_screens(std::move(screens))
{
    // StartUp's before-open hook is this window's legacy check, so every openDatabase call, from
    // Form_Load or DB_Open, first offers to convert a legacy file.
    m_startUp.setBeforeOpen([this] { return offerLegacyConversion(); });
    setObjectName(QStringLiteral("Form_UT0"));
    setWindowTitle(designedTitle());
    HelpLauncher::setHelpTopic(this, HelpTopic);
    // Fixed single border: no resizing, no maximising.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    // The client area is 5955 x 5745 twips, the status line's 255 included.
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    // 5490 is the area above the status line: the progress bar below, at top 5250 with height 240,
    // ends exactly at 5490.
    m_client->setFixedSize(twips::size(5955, 5490));
    look::setWindowBackground(m_client);
    // Without tracking, the client gets MouseMove only while a mouse button is held, and the
    // status line would not return to the general description.
    m_client->setMouseTracking(true);
    // The filter sees the client's mouse moves and each button's Enter; it always passes on to the
    // base filter, so no event is consumed.
    m_client->installEventFilter(this);
    setCentralWidget(m_client);

    QWidget* previous = nullptr;
    for (const ButtonDesign& design : Buttons) {
        // Buttons are made in array order, which is not index order: index 5 is the third from the
        // top.
        auto* button = new QPushButton(QString::fromUtf16(design.caption), m_client);
        button->setObjectName(QStringLiteral("Command1_%1").arg(design.index));
        button->setGeometry(twips::rect(720, design.top, 4455, 675));
        button->setFont(look::font(12, true));
        look::setGraphicalStyle(button);
        button->installEventFilter(this);
        const int index = design.index;
        // The index is copied into the lambda, so Command1_Click receives the design index, not
        // the position.
        connect(button, &QPushButton::clicked, this, [this, index] { Command1_Click(index); });
        // Filled by design index, so Command1[5] is the third button down and Command1[4] the
        // last.
        Command1[std::size_t(index)] = button;
        if (previous)
            setTabOrder(previous, button);
        previous = button;
    }

    ProgressBar1 = new QProgressBar(m_client);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(twips::rect(0, 5250, 5955, 240));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    // m_progress owns only the wrapper; the bar itself belongs to m_client as its Qt parent.
    m_progress = std::make_unique<ProgressBarProgress>(ProgressBar1);

    StBar = new StatusLine(this);
    StBar->setObjectName(QStringLiteral("StBar"));
    StBar->setFixedHeight(twips::toPixels(255));
    setStatusBar(StBar);

    mnGamen = menuBar()->addMenu(QStringLiteral("画面(&G)"));
    mnGamen->setObjectName(QStringLiteral("mnGamen"));
    mnSetu = mnGamen->addAction(QStringLiteral("説明(&H)"));
    mnSetu->setObjectName(QStringLiteral("mnSetu"));
    mnSetu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(mnSetu, &QAction::triggered, this, [] { HelpLauncher::sendF1(); });
    mnTojiru = mnGamen->addAction(QStringLiteral("閉じる(&Q)"));
    mnTojiru->setObjectName(QStringLiteral("mnTojiru"));
    mnTojiru->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(mnTojiru, &QAction::triggered, this, [this] { endProgram(); });

    stSet = menuBar()->addMenu(QStringLiteral("設定(&S)"));
    stSet->setObjectName(QStringLiteral("stSet"));
    stDB = stSet->addAction(QStringLiteral("ＤＢ指定(&D)"));
    stDB->setObjectName(QStringLiteral("stDB"));
    stDB->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(stDB, &QAction::triggered, this, [this] { stDB_Click(); });

    // With the central widget fixed in size, this holds the window at that size plus menu bar and
    // status line.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

Form_UT0::~Form_UT0() {}

Progress& Form_UT0::progress() const
{
    return *m_progress;
}

void Form_UT0::setProgramEnder(ProgramEnder ender)
{
    m_programEnder = std::move(ender);
}

void Form_UT0::setProgramFolder(const QString& folder)
{
    m_startUp.setProgramFolder(folder);
}

// Looks up by design index, not by position in Buttons; an unknown index gives an empty string,
// which blanks the status line.
QString Form_UT0::buttonDescription(int index)
{
    for (const ButtonDesign& design : Buttons) {
        if (design.index == index)
            return QString::fromUtf16(design.description);
    }
    return {};
}

bool Form_UT0::Form_Load()
{
    const StartUp::Outcome outcome = m_startUp.run();
    // A second instance returns before apply, so it shows no message and touches no control.
    if (outcome.state == StartUp::State::SecondInstance)
        return false;
    apply(outcome);
    return true;
}

void Form_UT0::setLegacySourceMaker(LegacySourceMaker maker)
{
    m_legacySource = std::move(maker);
}

bool Form_UT0::offerLegacyConversion()
{
    const legacy::JetFormat format = legacy::jetFormat(m_session.DBPath);
    // No legacy format means nothing to convert, and true lets the open go ahead; a declined offer
    // returns false, which StartUp turns into a failed open with the data buttons off.
    if (format == legacy::JetFormat::None)
        return true;
    const QString name = QFileInfo(m_session.DBPath).fileName();
    if (!MessageService::confirm(
            QStringLiteral(
                "「%1」は旧形式（%2）のデータベースなので、このままでは使えません。\n"
                "このプログラムの形式に変換しますか？\n"
                "元のファイルは「%1.legacy-日付-時刻」という名前で同じフォルダに残します。")
                .arg(name, legacy::jetFormatName(format))))
        return false;
    // The conversion runs in its own scope so the hourglass is gone before the result notice
    // appears; an exception from it passes through to StartUp::openDatabase, which reports it.
    maintenance::LegacyReport report;
    {
        HourglassCursor hourglass;
        // The maker from setLegacySourceMaker wins; without one the reader source for the same
        // path is used.
        std::unique_ptr<legacy::Source> source =
            m_legacySource ? m_legacySource(m_session.DBPath)
                           : std::make_unique<legacy::ReaderSource>(m_session.DBPath);
        report = maintenance::LegacyConversion(m_session.DBPath, *source).convertInPlace();
    }
    QString text = QStringLiteral("データベースを変換しました。");
    for (const auto& t : report.tables) {
        // Tables reported with a negative legacyRows are left out of the count list.
        if (t.legacyRows >= 0)
            text += QStringLiteral("\n%1: %2 件").arg(t.table).arg(t.written);
    }
    if (const QString refused = report.refusedText(); !refused.isEmpty())
        text += QStringLiteral("\n\n") + refused;
    text += QStringLiteral("\n\n元のファイル: ") + QDir::toNativeSeparators(report.keptOriginal);
    MessageService::notice(text);
    return true;
}

bool Form_UT0::DB_Open()
{
    const StartUp::Outcome outcome = m_startUp.openDatabase();
    // apply runs for every outcome, so a failed reopen still shows its message and leaves the data
    // buttons off.
    apply(outcome);
    return outcome.state == StartUp::State::Open;
}

void Form_UT0::apply(const StartUp::Outcome& outcome)
{
    if (outcome.message) {
        MessageService::instance().show(outcome.message->text, MessageService::Buttons::Ok,
                                        outcome.message->icon, outcome.message->title);
    }
    if (outcome.describeProgram) {
        StBarFlg = true;
        m_describedButton = -1;
        StBar->setText(generalDescription());
    }
    // A Failed start keeps the previous repair state, since it never reached the file.
    if (outcome.state != StartUp::State::Failed)
        m_repairReachable = outcome.repairReachable;
    if (outcome.dataButtons)
        ButtonOnOff(*outcome.dataButtons);
    // Repeated here because an outcome without dataButtons skips ButtonOnOff but must still bring
    // the repair button back.
    if (m_repairReachable)
        Command1[RepairButton]->setEnabled(true);
    if (outcome.dbChoice)
        stDB->setEnabled(*outcome.dbChoice);
    if (!outcome.title.isEmpty())
        setWindowTitle(outcome.title);
}

void Form_UT0::ButtonOnOff(bool OnSw)
{
    // Button 4, exit, is never disabled; turning the data buttons off also disables 3, which the
    // next line re-enables while the file is damaged.
    for (int index : DataButtons)
        Command1[std::size_t(index)]->setEnabled(OnSw);
    if (m_repairReachable)
        Command1[RepairButton]->setEnabled(true);
}

void Form_UT0::closeEvent(QCloseEvent* event)
{
    // Compaction or repair may have left SysDB closed; closing it again is harmless.
    m_session.closeSysDB();
    event->accept();
}

void Form_UT0::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Centres on the first show only; later shows after a hide keep the window where it was.
    if (m_centred)
        return;
    m_centred = true;
    look::centreOnScreen(this);
}

bool Form_UT0::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_client && event->type() == QEvent::MouseMove) {
        Form_MouseMove();
    } else if (event->type() == QEvent::Enter) {
        // Only an enabled button describes itself; entering a disabled one leaves the status line
        // as it was.
        for (int index = 0; index < ButtonCount; ++index) {
            if (watched == Command1[std::size_t(index)] &&
                Command1[std::size_t(index)]->isEnabled())
                Command1_MouseMove(index);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form_UT0::Command1_MouseMove(int index)
{
    // Written once per entry into a button, also when the mouse goes straight
    // from one button to the next.
    if (!StBarFlg && m_describedButton == index)
        return;
    // Example: with the general text shown, entering button 2 writes its text and records 2;
    // moving onto the client restores the general text and -1, so entering 2 again writes once
    // more.
    StBar->setText(buttonDescription(index));
    StBarFlg = false;
    m_describedButton = index;
}

void Form_UT0::Form_MouseMove()
{
    // Mouse moves over the client arrive constantly; this test keeps the status line from being
    // rewritten on each one.
    if (StBarFlg)
        return;
    StBar->setText(generalDescription());
    StBarFlg = true;
    m_describedButton = -1;
}

void Form_UT0::Command1_Click(int index)
{
    // Exit is handled here, as ScreenOpeners never holds an opener for it.
    if (index == ExitButton) {
        endProgram();
        return;
    }
    const ScreenOpener opener = m_screens.button(index);
    // A button with no opener set does nothing.
    if (!opener)
        return;
    {
        MenuHourglass hourglass(this);
        openScreen(opener);
    }
    // A repair reopens the damaged file shared; open it the usual way now, so the
    // other buttons come back when it is sound again.
    if (index == RepairButton && m_repairReachable && m_session.sysDBOpen()) {
        // Closing first lets DB_Open reopen through StartUp::openDatabase, and apply then switches
        // the data buttons by the result.
        m_session.closeSysDB();
        DB_Open();
    }
}

void Form_UT0::stDB_Click()
{
    const ScreenOpener opener = m_screens.fileSel();
    // Unlike the buttons, ＤＢ指定 opens its window without the menu hourglass.
    if (opener)
        openScreen(opener);
}

void Form_UT0::openScreen(const ScreenOpener& opener)
{
    // Screens report their own errors; one that escapes still gets the common form.
    try {
        // Only db::Error is caught here; any other exception leaves this method.
        opener(*this);
    } catch (const db::Error& e) {
        MessageService::error(e);
    }
}

void Form_UT0::endProgram()
{
    // The ender set through setProgramEnder replaces the default exit.
    if (m_programEnder)
        m_programEnder();
    else
        QCoreApplication::exit(0);
}
