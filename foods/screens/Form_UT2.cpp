/*
 * A dialog listing every food in one grid, with six buttons below it. The constructor builds the
 * widgets, then Form_Load fills the grid through Grid_Set, which runs FoodListLoader into a
 * FoodListGrid. Delete runs FoodDeletionRun with a confirmation dialog per food and removes the
 * deleted rows. Change, add and copy open Form_UT2_Tuika, and only a change rereads its row. The
 * status line follows the mouse, with StBarNo recording which text it shows. Form_Resize lays out
 * grid, frame, progress bar and status line from the bottom edge up.
 */
#include "foods/screens/Form_UT2.h"

#include "foods/FoodDeletionRun.h"
#include "foods/FoodListLoader.h"
#include "foods/screens/FoodListGrid.h"
#include "foods/screens/Form_UT2_Kakunin.h"
#include "foods/screens/Form_UT2_Tuika.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/HourglassCursor.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ModalSeam.h"
#include "platform/desktop/ProgressBarProgress.h"
#include "platform/desktop/StatusLine.h"
#include "platform/desktop/Twips.h"
#include "platform/grid/FlexGrid.h"
#include "schema/Schema.h"
#include "schema/Session.h"

#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Twips of the design.
constexpr int GridMargin = 120;
constexpr int FrameHeight = 615;
constexpr int StatusHeight = 255;
constexpr int ProgressHeight = 240;
constexpr int MinOuterWidth = 5400;
constexpr int MinOuterHeight = 4500;

} // namespace

Form_UT2::Form_UT2(Session& session, Progress* loadProgress, QWidget* parent)
    : QDialog(parent), m_session(session), m_loadProgress(loadProgress)
{
    setObjectName(QStringLiteral("Form_UT2"));
    setWindowTitle(QStringLiteral("ルテナ　食品（成分表）の編集"));
    // Title, system menu, maximise and close only; there is no minimise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    HelpLauncher::setHelpTopic(this, HelpTopic);
    look::setWindowBackground(this);
    // Tracking lets moves without a pressed button reach mouseMoveEvent, so the help text follows
    // the pointer.
    setMouseTracking(true);
    resize(twips::size(9525, 6180));

    vsGrid1 = new FlexGrid(this);
    vsGrid1->setObjectName(QStringLiteral("vsGrid1"));
    vsGrid1->setGeometry(twips::rect(120, 120, 9375, 5055));
    vsGrid1->setFont(look::font(9));
    vsGrid1->setCols(ListFields + 1);
    vsGrid1->setRows(1);
    vsGrid1->setSelectionMode(FlexGrid::SelectionMode::ByRow);
    vsGrid1->setCellBackground(Qt::white);
    vsGrid1->setEmptyAreaColor(QColor(192, 255, 255));
    for (int col : {ColNumber, foodlist::FirstRemark, foodlist::FirstRemark + 1,
                    foodlist::FirstRemark + 2, foodlist::LastRemark})
        vsGrid1->setColAlignment(col, Qt::AlignLeft | Qt::AlignVCenter);
    // The column layout is set once on the empty grid and again after each successful load.
    applyColumnLayout();
    connect(vsGrid1, &FlexGrid::clicked, this, [this] { vsGrid1_Click(); });
    // Any move over the grid returns the status line to the general description.
    connect(vsGrid1, &FlexGrid::mouseMoved, this, [this] { showHelpOf(0); });

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::NoFrame);
    Frame1->setGeometry(twips::rect(0, 5280, 9495, FrameHeight));
    look::setWindowBackground(Frame1);
    Frame1->setMouseTracking(true);
    // The frame's moves are filtered so helpAt can map points in the gaps between buttons.
    Frame1->installEventFilter(this);

    struct ButtonDesign {
        QPushButton** button;
        const char16_t* caption;
        int left;
        void (Form_UT2::*click)();
    };
    // Left to right; the tab order is Command1 ... Command6.
    const ButtonDesign designs[] = {
        {&Command1, u"削除", 240, &Form_UT2::Command1_Click},
        {&Command2, u"変更", 1320, &Form_UT2::Command2_Click},
        {&Command3, u"追加", 2400, &Form_UT2::Command3_Click},
        {&Command4, u"コピー", 3480, &Form_UT2::Command4_Click},
        {&Command6, u"再表示", 4560, &Form_UT2::Command6_Click},
        {&Command5, u"閉じる", 5640, &Form_UT2::Command5_Click},
    };
    // This design order puts 再表示 (Command6) left of 閉じる (Command5), so for the last two buttons
    // tab order and screen order differ.
    for (const ButtonDesign& design : designs) {
        auto* button = new QPushButton(QString::fromUtf16(design.caption), Frame1);
        button->setGeometry(twips::rect(design.left, 80, 1095, 495));
        button->setAutoDefault(false);
        look::setGraphicalStyle(button);
        button->setMouseTracking(true);
        // Filtered so eventFilter sees each button's moves and enters.
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, design.click);
        *design.button = button;
    }
    // Names come from this array, so numbering follows the CommandN members, not screen position;
    // buttonDescription and helpAt use the same numbering.
    const std::array<QPushButton*, 6> inTabOrder{Command1, Command2, Command3,
                                                 Command4, Command5, Command6};
    for (std::size_t i = 0; i < inTabOrder.size(); ++i) {
        inTabOrder[i]->setObjectName(QStringLiteral("Command%1").arg(i + 1));
        if (i > 0)
            setTabOrder(inTabOrder[i - 1], inTabOrder[i]);
    }

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    // Used by reloads from 再表示; the first load reports to loadProgress instead.
    m_ownProgress = std::make_unique<ProgressBarProgress>(ProgressBar1);

    StBar = new StatusLine(this);
    StBar->setObjectName(QStringLiteral("StBar"));
    look::setStatusBarLook(StBar);

    Form_Resize();
    Form_Load();
}

Form_UT2::~Form_UT2() = default;

QString Form_UT2::listQuery()
{
    return FoodListLoader::listQuery();
}

QString Form_UT2::generalDescription()
{
    return QStringLiteral("食品の成分値を変更します。初期データ（赤）、再配布不可のデータ（黄）は、"
                          "編集できません。（見出しクリックでソート）");
}

QString Form_UT2::buttonDescription(int index)
{
    switch (index) {
    case 1:
        return QStringLiteral("選択されている食品を削除します。");
    case 2:
        return QStringLiteral("選択されている食品の成分値データを変更します。");
    case 3:
        return QStringLiteral("食品の成分データを新規追加します。");
    case 4:
        return QStringLiteral("選択されている食品を元に、成分データを新規追加します。");
    case 5:
        return QStringLiteral("この画面を閉じます。");
    case 6:
        return QStringLiteral("最新の状態に再表示します。再表示するまで追加、変更した内容は、"
                              "反映してません。");
    default:
        return generalDescription();
    }
}

db::Database& Form_UT2::systemDatabase() const
{
    return m_session.systemDatabase();
}

QString Form_UT2::vanishedText(const QString& name, const QString& subdivision)
{
    return QStringLiteral("「") + name + QStringLiteral("　") + subdivision +
           QStringLiteral("」は、既に削除されています。再表示してください。");
}

void Form_UT2::Form_Load()
{
    // true: the first fill runs before the window is shown, so progress goes to the menu's bar.
    Grid_Set(true);
    // StBarNo 0 matches the general text set here, so showHelpOf will not set it again.
    StBarNo = 0;
    StBar->setText(generalDescription());
}

void Form_UT2::Grid_Set(bool LoadFlg)
{
    // While the screen loads it is not visible yet: the menu shows the progress.
    Progress* bar = LoadFlg ? m_loadProgress : m_ownProgress.get();
    // Redraw stays off during the fill so the grid does not repaint row by row. It is turned on
    // again before any error message, so the grid paints first.
    vsGrid1->setRedraw(false);
    FoodListLoad load;
    try {
        FoodListGrid sink(*vsGrid1, m_session.FieldNames);
        load = FoodListLoader(systemDatabase()).load(sink, bar);
    } catch (const db::Error& e) {
        load.error = e; // no database open
    }
    // After a failed load the layout is not applied again.
    if (!load.error)
        applyColumnLayout();
    vsGrid1->setRedraw(true);
    if (load.error)
        MessageService::error(*load.error);
}

void Form_UT2::applyColumnLayout()
{
    FlexGrid& grid = *vsGrid1;
    // These columns stay hidden but keep their data; the id and source cells are read back by
    // deletion, sourceOf and the entry form.
    for (int col : {foodlist::Id, foodlist::EnergyKj, foodlist::Search, foodlist::Source})
        grid.setColHidden(col, true);
    grid.setColWidth(-1, 800);
    grid.setRowHeight(-1, 440);
    grid.setRowHeight(0, 660);
    grid.setColWidth(0, 120);
    for (int col : {foodlist::Group, foodlist::Name, foodlist::Subdivision, foodlist::FirstRemark,
                    foodlist::FirstRemark + 1, foodlist::FirstRemark + 2, foodlist::LastRemark})
        grid.setColWidth(col, 1500);
}

int Form_UT2::sourceOf(int row) const
{
    bool ok = false;
    // Example: "2" reads as 2, while an empty or non-numeric cell reads as 0 because ok stays
    // false.
    const int code = vsGrid1->textMatrix(row, ColSource).toInt(&ok);
    return ok ? code : 0;
}

Form_UT2::RowRange Form_UT2::selectedRows() const
{
    const int current = vsGrid1->row();
    // A rowSel below 1 counts as a one-row selection at the current row. Example: current 7 and
    // rowSel 3 give top 3, bottom 7, count 5.
    const int other = vsGrid1->rowSel() >= 1 ? vsGrid1->rowSel() : current;
    return {std::min(current, other), std::max(current, other)};
}

bool Form_UT2::hasCurrentRow() const
{
    // rows() > 1 means at least one data row below header row 0.
    return vsGrid1->rows() > 1 && vsGrid1->row() >= 1 && vsGrid1->row() < vsGrid1->rows();
}

void Form_UT2::vsGrid1_Click()
{
    // Only the header row sorts; every header cell counts, column 0 included.
    if (vsGrid1->mouseRow() != 0 || vsGrid1->mouseCol() < 0)
        return;
    const int col = vsGrid1->mouseCol();
    // The first header click sorts descending and the next ascending. The flag is shared, so the
    // direction alternates even when the column changes.
    if (SortFlg) {
        vsGrid1->setColSort(col, GridSortOrder::GenericAscending);
        SortFlg = false;
    } else {
        vsGrid1->setColSort(col, GridSortOrder::GenericDescending);
        SortFlg = true;
    }
    vsGrid1->sort();
}

void Form_UT2::Command1_Click()
{
    if (!hasCurrentRow())
        return;
    const RowRange selection = selectedRows();
    QList<FoodDeletionRun::Food> foods;
    for (int row = selection.top; row <= selection.bottom; ++row) {
        bool ok = false;
        // A row whose id cell holds no integer is left out unless its source is InitialData, so
        // such a row still reaches anyProtected.
        const qint32 id = vsGrid1->textMatrix(row, ColId).toInt(&ok);
        const FoodDeletionRun::Food food{row, id, vsGrid1->textMatrix(row, ColName),
                                         vsGrid1->textMatrix(row, ColSubdivision), sourceOf(row)};
        if (ok || food.source == schema::InitialData)
            foods << food;
    }
    // If anyProtected reports a protected food, nothing is deleted and the user must select again.
    if (FoodDeletionRun::anyProtected(foods)) {
        MessageService::notice(QStringLiteral("元からある成分表データ(赤色)は、削除できません。") +
                               QLatin1Char('\n') + QStringLiteral("選択しなおしてください。"));
        return;
    }
    if (!MessageService::confirm(QStringLiteral("選択されている【") +
                                 QString::number(selection.count()) +
                                 QStringLiteral(" 行】を削除します。よろしいですか？。")))
        return;
    FoodDeletionRun::Outcome outcome;
    try {
        const FoodDeletionRun run(
            systemDatabase(), [this](const FoodDeletionRun::Food& food, const FoodUsage& usage) {
                Form_UT2_Kakunin dialog(food.name, food.subdivision, usage, this);
                return showModal(dialog) == QDialog::Accepted;
            });
        outcome = run.run(foods);
    } catch (const db::Error& e) {
        outcome.error = e; // no database open
    }
    // Bottom first, so each removal leaves the rows still to go where they were.
    for (int row : outcome.deletedRows)
        vsGrid1->removeItem(row);
    // The selection was those rows; what is left of it belongs to other foods.
    if (!outcome.deletedRows.isEmpty()) {
        // After the removals the old current row may lie past the end, so it is clamped to the
        // last row. It is left alone when only the header remains.
        const int current = std::min(vsGrid1->row(), vsGrid1->rows() - 1);
        if (current >= 1)
            vsGrid1->setRow(current);
    }
    // Vanished foods get one notice each, after the grid has been updated.
    for (const FoodDeletionRun::Food& food : outcome.vanished)
        MessageService::notice(vanishedText(food.name, food.subdivision));
    if (outcome.error)
        MessageService::error(*outcome.error);
}

void Form_UT2::Command2_Click()
{
    if (!hasCurrentRow())
        return;
    const RowRange selection = selectedRows();
    const int top = selection.top;
    // openEntryForm works on the current row, so moving the current row to the top makes the form
    // edit the first selected food.
    if (selection.count() > 1) {
        MessageService::notice(
            QStringLiteral("複数行選択されてますが、先頭の行を変更対象とします。"));
        vsGrid1->setRow(top);
    }
    // Any other source, user data included, may be changed.
    switch (sourceOf(top)) {
    case schema::InitialData:
        MessageService::notice(QStringLiteral("元からある成分表データ(赤色)は、変更できません。"));
        return;
    case schema::NoChangeNoRedist:
        MessageService::notice(
            QStringLiteral("変更が禁止されている成分表データ(黄色)です。変更できません。"));
        return;
    default:
        openEntryForm(EntryMode::Change);
    }
}

void Form_UT2::Command3_Click()
{
    openEntryForm(EntryMode::New);
}

void Form_UT2::Command4_Click()
{
    if (!hasCurrentRow())
        return;
    openEntryForm(EntryMode::Copy);
}

void Form_UT2::Command5_Click()
{
    reject();
}

void Form_UT2::Command6_Click()
{
    HourglassCursor hourglass;
    // false: the window is visible, so its own progress bar shows the reload.
    Grid_Set(false);
}

FoodEntry Form_UT2::rowEntry(int row) const
{
    FoodEntry entry;
    // The form starts from what the grid shows, mapped field by field through gridColumnOf, not
    // from a fresh read of the database.
    for (int k = 0; k < FoodEntry::Count; ++k)
        entry[k] = vsGrid1->textMatrix(row, FoodEntry::gridColumnOf(k));
    return entry;
}

void Form_UT2::openEntryForm(EntryMode mode)
{
    Form_UT2_Tuika::Request request{mode, 0, {}};
    // The row is taken before the modal form runs, so refreshRow later writes back to this same
    // row.
    const int row = vsGrid1->row();
    // New starts with foodId 0 and an empty entry.
    if (mode != EntryMode::New) {
        request.foodId = vsGrid1->textMatrix(row, ColId).toInt();
        request.row = rowEntry(row);
    }
    Form_UT2_Tuika form(m_session, request, this);
    // When Form_Load returns false, the form is never shown.
    if (!form.Form_Load())
        return;
    // Only Change refreshes its row; added and copied foods appear after 再表示, as that button's
    // help says.
    if (showModal(form) == QDialog::Accepted && mode == EntryMode::Change)
        refreshRow(row, request.foodId);
}

void Form_UT2::refreshRow(int row, qint32 id)
{
    FlexGrid& grid = *vsGrid1;
    // Colouring the row moves the current cell; the user's selection stays.
    const int current = grid.row();
    const int currentCol = grid.col();
    const int other = grid.rowSel();
    const int otherCol = grid.colSel();
    try {
        FoodListGrid sink(grid, m_session.FieldNames);
        FoodListLoader(systemDatabase()).loadFood(sink, row, id);
    } catch (const db::Error& e) {
        MessageService::error(e);
    }
    // Restored even when the reload raised, so the user's selection survives.
    grid.setRow(current);
    grid.setCol(currentCol);
    grid.setRowSel(other);
    grid.setColSel(otherCol);
}

void Form_UT2::showHelpOf(int number)
{
    // Skipping an unchanged number keeps every mouse move from rewriting the status text.
    if (StBarNo == number)
        return;
    StBar->setText(number == 0 ? generalDescription() : buttonDescription(number));
    StBarNo = qint16(number);
}

void Form_UT2::mouseMoveEvent(QMouseEvent* event)
{
    showHelpOf(helpAt(this, event->position().toPoint()));
    QDialog::mouseMoveEvent(event);
}

int Form_UT2::helpAt(QWidget* source, QPoint pos) const
{
    // A move a button did not take is passed on to the frame and the window;
    // it still belongs to the button under the mouse.
    const std::array<QPushButton*, 6> buttons{Command1, Command2, Command3,
                                              Command4, Command5, Command6};
    // The walk starts at the deepest child under the point and climbs through the parents, so a
    // point over part of a button still finds it. The button's index + 1 is the help number.
    for (QWidget* w = childAt(source->mapTo(this, pos)); w && w != this; w = w->parentWidget()) {
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (w == buttons[i])
                return int(i) + 1;
        }
    }
    return 0;
}

bool Form_UT2::eventFilter(QObject* watched, QEvent* event)
{
    // Frame moves go through helpAt, so the gaps between buttons give 0 and the general text.
    if (event->type() == QEvent::MouseMove && watched == Frame1) {
        showHelpOf(helpAt(Frame1, static_cast<QMouseEvent*>(event)->position().toPoint()));
    } else if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        const std::array<QPushButton*, 6> buttons{Command1, Command2, Command3,
                                                  Command4, Command5, Command6};
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (watched == buttons[i])
                showHelpOf(int(i) + 1);
        }
    }
    // The base result is returned, so the buttons still receive their own moves and enters.
    return QDialog::eventFilter(watched, event);
}

void Form_UT2::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void Form_UT2::Form_Resize()
{
    // The flag stops re-entry when the resize below comes back through resizeEvent. The null
    // checks cover resizes before the grid and status line exist.
    if (m_resizing || !vsGrid1 || !StBar)
        return;
    m_resizing = true;
    // The outer size may not go below 5400 × 4500 twips; the frame is known
    // once the window is shown.
    const QSize frame = isWindow() && isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
    // least is the client size whose outer size, frame added, is 5400 × 4500 twips.
    const QSize least = twips::size(MinOuterWidth, MinOuterHeight) - frame;
    if (minimumSize() != least)
        setMinimumSize(least);
    if (width() < least.width() || height() < least.height())
        resize(std::max(width(), least.width()), std::max(height(), least.height()));

    const int w = width();
    const int h = height();
    // From the bottom up: status line at the bottom edge, progress bar above it, button frame
    // above that, and the grid filling the rest inside a 120-twip margin.
    const int status = twips::toPixels(StatusHeight);
    const int frameHeight = Frame1->height();
    StBar->setGeometry(0, h - status, w, status);
    ProgressBar1->setGeometry(0, h - status - twips::toPixels(ProgressHeight), w,
                              twips::toPixels(ProgressHeight));
    // Widths and heights are clamped at 0, so a window smaller than the fixed parts never gives
    // the grid a negative size.
    vsGrid1->setGeometry(
        twips::toPixels(GridMargin), twips::toPixels(GridMargin),
        std::max(w - twips::toPixels(2 * GridMargin), 0),
        std::max(h - frameHeight - status - twips::toPixels(GridMargin + ProgressHeight), 0));
    // The frame keeps its x; only its top follows the height.
    Frame1->move(Frame1->x(), h - status - frameHeight - twips::toPixels(ProgressHeight));
    m_resizing = false;
}

void Form_UT2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centring happens only on the first show; later shows keep the window where it is.
    if (m_centred)
        return;
    m_centred = true;
    look::centreOnScreen(this);
    // The frame size is known now, so the minimum size is computed again with it.
    Form_Resize();
}
