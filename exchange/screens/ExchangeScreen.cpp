/*
 * Runs a two-list exchange dialog: the system database's records on the left grid and a chosen
 * option file's records on the right, built from twip coordinates and filled by Form_Load and
 * G_R_Iti_Set. Ticks on either grid go through setTicked, which keeps SelCnt1 and SelCnt2 in step.
 * The copy and delete buttons act on those ticks, and the two copies are left to the derived
 * screen. Long loads and deletions drive the shared Progress bar through a startProgress call
 * followed by endProgress. The status line switches between the general and the button
 * descriptions under StBarFlg, and Form_Resize stretches the layout once the window grows past its
 * minimum outer size.
 */
#include "exchange/screens/ExchangeScreen.h"

#include "exchange/ListLoader.h"
#include "exchange/OptionFile.h"
#include "exchange/screens/Form_UT1_File.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/HourglassCursor.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ModalSeam.h"
#include "platform/desktop/Progress.h"
#include "platform/desktop/StatusLine.h"
#include "platform/desktop/Twips.h"
#include "platform/grid/FlexGrid.h"
#include "platform/legacy/JetFile.h"
#include "schema/GridRecord.h"
#include "schema/Schema.h"
#include "schema/Session.h"
#include "schema/SetRowColor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>
#include <new>

namespace {

// The design, in twips.
constexpr int ClientWidth = 9525;
constexpr int ClientHeight = 6180;
constexpr int GridTop = 480;
constexpr int ButtonWidth = 1095;
constexpr int ButtonHeight = 495;
constexpr int StatusHeight = 255;
// Outer window size in twips above which Form_Resize stretches the layout in that direction. At or
// below it, the layout last applied stays.
constexpr int MinOuterWidth = 9000;
constexpr int MinOuterHeight = 6000;

// Runs shorter than this show no progress.
constexpr long long ProgressFrom = 20;
// The window is repainted at least this often during a long run.
constexpr int PaintEveryMs = 100;

} // namespace

// Every control is built here, so all pointer members are set before any handler can run. The
// lists stay empty until the derived screen calls Form_Load.
ExchangeScreen::ExchangeScreen(Design design, Session& session, Progress* progress, QWidget* parent)
    : QDialog(parent), m_design(std::move(design)), m_session(session), m_progress(progress)
{
    setObjectName(m_design.objectName);
    setWindowTitle(m_design.caption);
    // CustomizeWindowHint drops the default title-bar buttons, so only maximise and close appear,
    // because no minimise hint is given.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    HelpLauncher::setHelpTopic(this, m_design.helpTopic);
    look::setWindowBackground(this);
    // Tracking lets mouseMoveEvent fire without a pressed button, so moving over the dialog's own
    // background brings back the general description.
    setMouseTracking(true);
    resize(twips::size(ClientWidth, ClientHeight));
    buildControls();
}

ExchangeScreen::~ExchangeScreen() = default;

db::Database& ExchangeScreen::systemDatabase()
{
    return m_session.systemDatabase();
}

QString ExchangeScreen::counterText(qint32 count)
{
    return QStringLiteral("選択された行数 ： ") + QString::number(count);
}

void ExchangeScreen::buildControls()
{
    // Each rect is given in twips and converted here. Label3 and Label4 start at zero, and
    // showCounters rewrites them later.
    auto label = [this](const QString& name, const QString& text, QRect twipsRect) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(
            twips::rect(twipsRect.x(), twipsRect.y(), twipsRect.width(), twipsRect.height()));
        return l;
    };
    Label1 = label(QStringLiteral("Label1"), QStringLiteral("ｼｽﾃﾑDB（WQS_130.mdb）"),
                   {120, 120, 2055, 375});
    Label3 = label(QStringLiteral("Label3"), counterText(0), {2400, 120, 1815, 255});
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("外部DB（・・・WQS_130A.mdb）"),
                   {5400, 120, 2295, 375});
    Label4 = label(QStringLiteral("Label4"), counterText(0), {7800, 120, 1815, 255});

    // Both grids get the same column set-up from the Design. The columns come from headerFormat
    // when it is set, otherwise from the headers list.
    auto grid = [this](const QString& name, int left) {
        auto* g = new FlexGrid(this);
        g->setObjectName(name);
        g->setGeometry(twips::rect(left, GridTop, 3975, 4815));
        g->setFont(look::font(9));
        if (!m_design.headerFormat.isEmpty()) {
            g->setFormatString(m_design.headerFormat);
        } else {
            g->setCols(int(m_design.headers.size()));
            for (int c = 0; c < int(m_design.headers.size()); ++c)
                g->setHeaderText(c, m_design.headers[c]);
        }
        // Only the header row at first; the loaders grow the grid.
        g->setRows(1);
        g->setColBoolean(ColTick);
        // The screen decides whether a row may be ticked.
        g->setTickToggleOnClick(false);
        g->setCellBackground(Qt::white);
        applyColumnLayout(*g);
        // One handler serves both grids, and grid_Click tells them apart by address.
        connect(g, &FlexGrid::clicked, this, [this, g] { grid_Click(*g); });
        connect(g, &FlexGrid::mouseMoved, this, [this] { showGeneralHelp(); });
        return g;
    };
    vsGrid1 = grid(QStringLiteral("vsGrid1"), 120);
    vsGrid2 = grid(QStringLiteral("vsGrid2"), 5400);

    // Table of each button's member pointer, caption, twip position and handler. The loop creates,
    // wires and tab-orders the buttons in table order: Command5, 1, 2, 3, 4.
    struct ButtonDesign {
        QPushButton** button;
        const char* name;
        const char16_t* caption;
        QPoint at;
        void (ExchangeScreen::*click)();
    };
    const ButtonDesign designs[] = {
        {&Command5, "Command5", u"ﾌｧｲﾙ指定", {5400, 5400}, &ExchangeScreen::Command5_Click},
        {&Command1, "Command1", u"コピー →", {4200, 1080}, &ExchangeScreen::Command1_Click},
        {&Command2, "Command2", u"← コピー", {4200, 1920}, &ExchangeScreen::Command2_Click},
        {&Command3, "Command3", u"削　除", {6840, 5400}, &ExchangeScreen::Command3_Click},
        {&Command4, "Command4", u"閉じる", {8280, 5400}, &ExchangeScreen::Command4_Click},
    };
    QWidget* previous = nullptr;
    for (const ButtonDesign& d : designs) {
        auto* b = new QPushButton(QString::fromUtf16(d.caption), this);
        b->setObjectName(QString::fromLatin1(d.name));
        b->setGeometry(twips::rect(d.at.x(), d.at.y(), ButtonWidth, ButtonHeight));
        // Keeps a focused button from becoming the dialog's default.
        b->setAutoDefault(false);
        look::setGraphicalStyle(b);
        b->setMouseTracking(true);
        // Lets eventFilter see hover events on this button, so it can show the button's
        // description.
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, d.click);
        if (previous)
            setTabOrder(previous, b);
        previous = b;
        *d.button = b;
    }
    // After the last button, tab moves on to the left grid and then to the right one.
    setTabOrder(Command4, vsGrid1);
    setTabOrder(vsGrid1, vsGrid2);

    StBar = new StatusLine(this);
    StBar->setObjectName(QStringLiteral("StBar"));
    look::setStatusBarLook(StBar);
    StBar->setGeometry(twips::rect(0, ClientHeight - StatusHeight, ClientWidth, StatusHeight));
}

// Hides the key and source columns and applies each width of 0 or more. A width of -1, or a width
// for a column the grid lacks, changes nothing. The layout is applied again after every fill.
void ExchangeScreen::applyColumnLayout(FlexGrid& grid)
{
    grid.setColHidden(m_design.idCol, true);
    grid.setColHidden(m_design.sourceCol, true);
    for (int c = 0; c < int(m_design.widths.size()) && c < grid.cols(); ++c) {
        if (m_design.widths[size_t(c)] >= 0)
            grid.setColWidth(c, m_design.widths[size_t(c)]);
    }
}

// Fills the left grid from the system database with redraw off. filled tracks the last row whose
// cells were all written, so an error keeps only whole rows. Both catch blocks fall through, so
// the counters, buttons and endProgress run on every path.
void ExchangeScreen::Form_Load()
{
    StBarFlg = true;
    StBar->setText(m_design.generalDescription);

    FlexGrid& grid = *vsGrid1;
    const ProgressFn progress = startProgress(ProgressFrom);
    grid.setRedraw(false);
    int filled = 0;
    // Number of query fields a record fills. For example, 8 grid columns give 6 fields, in columns
    // 2 to 7.
    const int fields = grid.cols() - FirstFieldCol;
    try {
        ListLoader::load(
            systemDatabase(), m_design.systemQuery, m_design.systemCountQuery,
            m_design.sourceCol - FirstFieldCol,
            [&grid, &filled, fields](int row, const db::Recordset& record, int source) {
                if (row >= grid.rows())
                    grid.setRows(row + 1);
                grid.setCellChecked(row, ColTick, false);
                setCellsFromRecord(grid, row, FirstFieldCol, record, fields);
                SetRowColor(grid, row, ColTick, source);
                filled = row;
            },
            progress, [&grid](long long n) { grid.setRows(int(n) + 1); });
        // Trims to the rows actually written, in case the records came out fewer than the count.
        grid.setRows(filled + 1);
        if (grid.rows() > 1)
            grid.setRow(1);
    } catch (const db::Error& e) {
        // Only whole rows stay.
        grid.setRows(filled + 1);
        MessageService::error(e);
    } catch (const std::bad_alloc&) {
        grid.setRows(filled + 1);
        MessageService::error(db::err::OutOfMemory, db::describe(db::err::OutOfMemory));
    }
    // The right grid is laid out as well, so its hidden columns and widths are right before any
    // file is chosen.
    applyColumnLayout(*vsGrid1);
    applyColumnLayout(*vsGrid2);
    grid.setRedraw(true);
    // Freshly loaded rows are all unticked.
    SelCnt1 = 0;
    SelCnt2 = 0;
    showCounters();
    // No option file is chosen yet, so the buttons are disabled and Label2 says so.
    ButtonOnOff(false);
    endProgress();
}

QString ExchangeScreen::legacyRefusalText()
{
    return QStringLiteral("旧形式（Jet）の外部ファイルには書き込めません。取込みのみできます。"
                          "書き出すには新しい外部ファイルを作成してください。");
}

// Reads the whole option list first, converting a legacy file when needed. Only then are the grid,
// m_optionPath and m_legacyHold replaced, so a throw from reading leaves all three as they were.
void ExchangeScreen::G_R_Iti_Set(const QString& path)
{
    // A legacy file is read through a converted copy of ours; the list reload
    // after a copy names that copy and keeps it.
    QString readable = path;
    // Reloading the path already shown keeps its hold, so the converted copy stays alive and
    // showsLegacyFile stays true. Any other path starts with no hold.
    std::shared_ptr<void> hold = path == m_optionPath ? m_legacyHold : nullptr;
    if (legacy::jetFormat(path) != legacy::JetFormat::None) {
        // Without a converter a legacy file is refused here, before anything changes.
        if (!m_legacyConverter)
            db::raise(db::err::UnrecognisedFormat, QDir::toNativeSeparators(path));
        HourglassCursor hourglass;
        // The converter returns the copy's path and fills hold with what keeps the copy alive.
        readable = m_legacyConverter(path, hold);
    }
    std::vector<ListLoader::Row> rows;
    {
        // The option database is opened, read into rows and closed within this scope, so the file
        // is shut before the grid is touched.
        auto option = OptionFile::require(readable, OptionFile::Use::Read);
        rows = ListLoader::rows(*option, m_design.optionQuery, m_design.optionCountQuery,
                                m_design.sourceCol - FirstFieldCol, startProgress(ProgressFrom));
        endProgress();
        option->Close();
    }
    // Read whole before anything changes: a file that fails shows nothing of itself.
    FlexGrid& grid = *vsGrid2;
    grid.setRedraw(false);
    // One header row plus one per record. For example, 12 records give 13 rows, with data in rows
    // 1 to 12.
    grid.setRows(int(rows.size()) + 1);
    for (int i = 0; i < int(rows.size()); ++i) {
        const int row = i + 1;
        grid.setCellChecked(row, ColTick, false);
        const QStringList& cells = rows[size_t(i)].cells;
        // Cells beyond the grid's last column are dropped.
        for (int c = 0; c < int(cells.size()) && FirstFieldCol + c < grid.cols(); ++c)
            grid.setTextMatrix(row, FirstFieldCol + c, cells[c]);
        SetRowColor(grid, row, ColTick, rows[size_t(i)].source);
    }
    if (grid.rows() > 1)
        grid.setRow(1);
    applyColumnLayout(grid);
    grid.setRedraw(true);
    // For a legacy file this stores the converted copy's path, so openOption, the copies and the
    // deletion all act on that copy.
    m_optionPath = readable;
    // Replacing the member releases the previous hold, unless it was the same one carried over for
    // a reload.
    m_legacyHold = std::move(hold);
    // A new list has no ticks.
    SelCnt2 = 0;
    showCounters();
    // Buttons stay off and the label shows no file. The caller then enables them and names the
    // file, as Command3's reload does.
    ButtonOnOff(false);
}

// Disabling also resets Label2; enabling leaves the label for setOptionLabel to set.
void ExchangeScreen::ButtonOnOff(bool on)
{
    Command1->setEnabled(on);
    Command2->setEnabled(on);
    Command3->setEnabled(on);
    if (!on)
        Label2->setText(QStringLiteral("外部DB( 未選択 )"));
}

void ExchangeScreen::setOptionLabel(const QString& fileName)
{
    Label2->setText(QStringLiteral("外部DB(") + fileName + QStringLiteral(")"));
}

// An empty path raises FileNotFound without opening anything. Otherwise OptionFile::require checks
// the file again for the given use.
std::unique_ptr<db::Database> ExchangeScreen::openOption(OptionFile::Use use) const
{
    if (m_optionPath.isEmpty())
        db::raise(db::err::FileNotFound);
    return OptionFile::require(m_optionPath, use);
}

std::vector<int> ExchangeScreen::tickedRows(const FlexGrid& grid)
{
    std::vector<int> rows;
    // Starts at row 1 to skip the header.
    for (int row = 1; row < grid.rows(); ++row) {
        if (grid.cellChecked(row, ColTick))
            rows.push_back(row);
    }
    return rows;
}

int ExchangeScreen::appendRow(FlexGrid& grid, const QStringList& cells, int source)
{
    // addItem supplies the new row's index, and the cells and colour are written into that row.
    const int row = grid.addItem();
    grid.setCellChecked(row, ColTick, false);
    for (int c = 0; c < int(cells.size()) && FirstFieldCol + c < grid.cols(); ++c)
        grid.setTextMatrix(row, FirstFieldCol + c, cells[c]);
    SetRowColor(grid, row, ColTick, source);
    return row;
}

// Does nothing when the tick already has this state, so SelCnt1 and SelCnt2 always match the ticks
// shown. The counter is chosen by the grid's address.
void ExchangeScreen::setTicked(FlexGrid& grid, int row, bool ticked)
{
    if (grid.cellChecked(row, ColTick) == ticked)
        return;
    grid.setCellChecked(row, ColTick, ticked);
    qint32& count = &grid == vsGrid1 ? SelCnt1 : SelCnt2;
    count += ticked ? 1 : -1;
    showCounters();
}

void ExchangeScreen::showCounters()
{
    Label3->setText(counterText(SelCnt1));
    Label4->setText(counterText(SelCnt2));
}

int ExchangeScreen::sourceOf(const FlexGrid& grid, int row) const
{
    // Maps the hidden source column's text to its code.
    return ListLoader::sourceCode(grid.textMatrix(row, m_design.sourceCol));
}

// A row below 0 means the click missed every row. A header click sorts by columns 1 to
// lastSortCol. Each grid keeps one sort flag for all its columns, and the flag starts false. The
// first header click on a grid therefore sorts descending, the next ascending, and so on.
void ExchangeScreen::grid_Click(FlexGrid& grid)
{
    const int row = grid.mouseRow();
    const int col = grid.mouseCol();
    if (row < 0)
        return;
    if (row == 0) {
        if (col < 1 || col > m_design.lastSortCol)
            return;
        bool& ascending = &grid == vsGrid1 ? SortFlg1 : SortFlg2;
        grid.setColSort(col, ascending ? GridSortOrder::GenericAscending
                                       : GridSortOrder::GenericDescending);
        ascending = !ascending;
        grid.sort();
        return;
    }
    // Left-grid rows whose source forbids taking them out can never be ticked. Any row on the
    // right can be.
    if (&grid == vsGrid1 && !schema::mayTakeOut(sourceOf(grid, row))) {
        MessageService::notice(m_design.tickRefused);
        return;
    }
    setTicked(grid, row, !grid.cellChecked(row, ColTick));
}

void ExchangeScreen::Command1_Click()
{
    // A legacy file is read only, so exporting to it is refused before the tick count is checked.
    if (showsLegacyFile()) {
        MessageService::notice(legacyRefusalText());
        return;
    }
    if (SelCnt1 > 0)
        copyToOption();
    else
        MessageService::notice(m_design.nothingToExport);
}

void ExchangeScreen::Command2_Click()
{
    // There is no legacy check: importing from a converted legacy copy is allowed.
    if (SelCnt2 > 0)
        copyToSystem();
    else
        MessageService::notice(m_design.nothingToImport);
}

// Checks run in order: legacy file, tick count, confirmation, then opening the file for writing.
// Any refusal or open failure leaves the list and counters untouched.
void ExchangeScreen::Command3_Click()
{
    if (showsLegacyFile()) {
        MessageService::notice(legacyRefusalText());
        return;
    }
    if (SelCnt2 == 0) {
        MessageService::notice(m_design.nothingToDelete);
        return;
    }
    if (!MessageService::confirm(m_design.deleteQuestion.arg(SelCnt2)))
        return;
    std::unique_ptr<db::Database> option;
    try {
        option = openOption(OptionFile::Use::Write);
    } catch (const db::Error& e) {
        MessageService::error(e);
        return;
    }
    // Bottom first, so removing a row does not move the rows still to come.
    std::vector<int> rows = tickedRows(*vsGrid2);
    // Ticks on rows 2 and 5 give keys for row 5 first, then row 2.
    std::reverse(rows.begin(), rows.end());
    std::vector<int> keyRows;
    std::vector<qint64> keys;
    for (int row : rows) {
        // A row whose key cell is not an integer is left out. It is not deleted, stays ticked and
        // still counts in SelCnt2. keyRows runs parallel to keys, so the indexes reported by the
        // run map back to grid rows.
        bool ok = false;
        const qint64 key = vsGrid2->textMatrix(row, m_design.idCol).toLongLong(&ok);
        if (ok) {
            keyRows.push_back(row);
            keys.push_back(key);
        }
    }
    HourglassCursor hourglass;
    const OptionDeletion::Outcome outcome = OptionDeletion::run(
        *option, m_design.deletion, keys,
        [this, &keyRows](int index, bool) {
            // A record the file no longer had is gone from the list as well.
            vsGrid2->removeItem(keyRows[size_t(index)]);
            --SelCnt2;
        },
        startProgress(qint64(keys.size())));
    endProgress();
    option->Close();
    if (outcome.error) {
        db::Error error = *outcome.error;
        // The message is extended with the nameCols texts of the row whose key failed, joined by
        // full-width spaces.
        if (outcome.failedIndex >= 0) {
            const int row = keyRows[size_t(outcome.failedIndex)];
            QStringList names;
            for (int col : m_design.nameCols)
                names << vsGrid2->textMatrix(row, col);
            error = db::Error(error.number(), error.description() + QStringLiteral("\n【") +
                                                  names.join(QStringLiteral("　")) +
                                                  QStringLiteral("】は、削除されていません。"));
        }
        MessageService::error(error);
    }
    // When the run reports that the list was not kept, it is reloaded from the same path. The hold
    // carries over, SelCnt2 drops to 0, and the buttons and label are set again. A failed reload
    // is only reported.
    if (!outcome.kept) {
        try {
            G_R_Iti_Set(m_optionPath);
            ButtonOnOff(true);
            setOptionLabel(QFileInfo(m_optionPath).fileName());
        } catch (const db::Error& e) {
            MessageService::error(e);
        }
    }
    // Shows the decrements made in the callback when there was no reload.
    showCounters();
}

void ExchangeScreen::Command4_Click()
{
    reject();
}

void ExchangeScreen::Command5_Click()
{
    // The chooser is given this screen so it can call back G_R_Iti_Set, ButtonOnOff and
    // setOptionLabel.
    Form_UT1_File chooser(this, this);
    chooser.OyaForm = qint16(m_design.oyaForm);
    showModal(chooser);
}

// Returns an empty function when there is no bar or n is below ProgressFrom. So 19 steps show
// nothing and 20 show a bar. The loaders pass ProgressFrom itself, so they get a bar whenever
// m_progress is set.
ProgressFn ExchangeScreen::startProgress(long long n)
{
    if (!m_progress || n < ProgressFrom)
        return {};
    m_progress->setPercent(0);
    // Shared by every copy of the returned function, so the time since the last paint is measured
    // across all of them.
    auto painted = std::make_shared<QElapsedTimer>();
    painted->start();
    Progress* progress = m_progress;
    return [progress, painted](int percent) {
        progress->setPercent(percent);
        if (painted->elapsed() >= PaintEveryMs) {
            // Paint, but let no click start anything while the run goes on.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            // The next paint waits another PaintEveryMs.
            painted->restart();
        }
    };
}

void ExchangeScreen::endProgress()
{
    // Finishes whenever a bar exists, even if startProgress returned an empty function.
    if (m_progress)
        m_progress->finish();
}

// Only switches away from the general text. Moving straight from one button to another keeps the
// first button's text until the background is crossed. index is 1-based, so Command1 shows
// buttonDescriptions[0].
void ExchangeScreen::showButtonHelp(int index)
{
    if (!StBarFlg)
        return;
    StBar->setText(m_design.buttonDescriptions[size_t(index - 1)]);
    StBarFlg = false;
}

void ExchangeScreen::showGeneralHelp()
{
    // Writes only when a button's text is showing, so repeated mouse moves do not reset the line
    // each time.
    if (StBarFlg)
        return;
    StBar->setText(m_design.generalDescription);
    StBarFlg = true;
}

void ExchangeScreen::mouseMoveEvent(QMouseEvent* event)
{
    showGeneralHelp();
    QDialog::mouseMoveEvent(event);
}

bool ExchangeScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        // Position i + 1 in this array matches the number in CommandN, which showButtonHelp
        // expects.
        const std::array<QPushButton*, 5> buttons{Command1, Command2, Command3, Command4, Command5};
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (watched == buttons[i])
                showButtonHelp(int(i) + 1);
        }
    }
    // The event always goes on, so the buttons still get their own hover handling.
    return QDialog::eventFilter(watched, event);
}

void ExchangeScreen::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void ExchangeScreen::Form_Resize()
{
    // The resize() call in the constructor arrives before buildControls, while these pointers are
    // still null.
    if (!vsGrid1 || !StBar)
        return;
    const int scaleWidth = twips::fromPixels(width());
    const int scaleHeight = twips::fromPixels(height());
    // The outer size is the frame geometry while visible. Before that it is the client size plus a
    // frame of zero.
    const QSize frame = isWindow() && isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
    const int outerWidth =
        twips::fromPixels(frameGeometry().width() > 0 && isVisible() ? frameGeometry().width()
                                                                     : width() + frame.width());
    const int outerHeight =
        twips::fromPixels(frameGeometry().height() > 0 && isVisible() ? frameGeometry().height()
                                                                      : height() + frame.height());
    StBar->setGeometry(0, height() - twips::toPixels(StatusHeight), width(),
                       twips::toPixels(StatusHeight));
    if (outerWidth > MinOuterWidth) {
        // Half the client width left after one button and 480 twips of margins, rounded half to
        // even. At the design width 9525 this gives 3975, and 7951 remaining twips would give
        // 3976.
        const int w = int(std::nearbyint((scaleWidth - ButtonWidth - 480) / 2.0));
        const int px = twips::toPixels(w);
        vsGrid1->resize(px, vsGrid1->height());
        vsGrid2->resize(px, vsGrid2->height());
        vsGrid2->move(twips::toPixels(scaleWidth - w - 120), vsGrid2->y());
        Command1->move(twips::toPixels(w + 240), Command1->y());
        Command2->move(twips::toPixels(w + 240), Command2->y());
        // Buttons are right-aligned from the edge. At 9525 twips, Command4 sits at 8310, Command3
        // at 6855 and Command5 at 5400.
        const int left4 = scaleWidth - ButtonWidth - 120;
        const int left3 = left4 - ButtonWidth - 360;
        const int left5 = left3 - ButtonWidth - 360;
        Command4->move(twips::toPixels(left4), Command4->y());
        Command3->move(twips::toPixels(left3), Command3->y());
        Command5->move(twips::toPixels(left5), Command5->y());
    }
    if (outerHeight > MinOuterHeight) {
        // Client height minus the grid top, status line, one button and 240 twips, clamped at 0.
        // At 6180 twips the grids are 4710 high and the bottom buttons' top is 5310. Command1 and
        // Command2 keep their tops.
        const int h = scaleHeight - GridTop - StatusHeight - ButtonHeight - 240;
        vsGrid1->resize(vsGrid1->width(), twips::toPixels(std::max(h, 0)));
        vsGrid2->resize(vsGrid2->width(), twips::toPixels(std::max(h, 0)));
        const int top = twips::toPixels(scaleHeight - StatusHeight - ButtonHeight - 120);
        Command4->move(Command4->x(), top);
        Command3->move(Command3->x(), top);
        Command5->move(Command5->x(), top);
    }
}

void ExchangeScreen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centres only on the first show, then lays out again now that the real frame size is known.
    if (m_centred)
        return;
    m_centred = true;
    look::centreOnScreen(this);
    Form_Resize();
}
