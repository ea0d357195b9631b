/*
 * Builds and runs the form that adds, changes or copies one food. The constructor lays out a label
 * for every field index k and a line edit for each index except the group, which gets a combo box.
 * It adds a unit label beside each numeric box and sets the tab order. Form_Load fills the boxes
 * for the request's mode and keeps them in m_loaded, which keyPressEvent compares with entry()
 * before Escape may throw typed values away. Command2_Click runs Input_Check, then inserts or
 * updates through FoodStore and accepts; Command1_Click rejects. Database errors are shown through
 * MessageService and end the step without accepting.
 */
#include "foods/screens/Form_UT2_Tuika.h"

#include "foods/FoodEntryCheck.h"
#include "foods/FoodStore.h"
#include "foods/screens/Form_UT2.h"
#include "platform/db/DbError.h"
#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/HourglassCursor.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/Twips.h"
#include "schema/FieldRoutines.h"
#include "schema/Schema.h"
#include "schema/Session.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Base colours: NumberBoxColour for the number box, RemarkBoxColour for the remark boxes, and
// LockedColour for the group, name and sub-division in change mode.
const QColor NumberBoxColour(192, 255, 255);
const QColor RemarkBoxColour(255, 255, 192);
const QColor LockedColour(224, 224, 224);

// Positions and sizes in twips, turned into pixels by twips::rect; numeric boxes fill columns of
// NumericRows rows, each column ColumnStep further right.
constexpr int LabelLeft = 360;
constexpr int BoxLeft = 1680;
constexpr int BoxHeight = 270;
constexpr int RowStep = 240;
constexpr int NumericTop = 1440;
constexpr int NumericRows = 13;
constexpr int NumericWidth = 735;
constexpr int ColumnStep = 2880; // labels 360 / 3240 / 6120, boxes 1680 / 4560 / 7440

// Base and Button are both set in every colour group, including Disabled, so the disabled group
// combo in lockIdentity keeps its locked colour too.
void setBase(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, colour);
        palette.setColor(group, QPalette::Button, colour);
    }
    widget->setPalette(palette);
}

// A locked box stays as readable as an open one.
void keepTextBlack(QWidget* widget)
{
    // Only the Disabled group changes, so an enabled widget keeps its own text colour.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::black);
    widget->setPalette(palette);
}

// Input method switched off: plain Latin input where the platform offers hints.
void inputMethodOff(QLineEdit* box)
{
    box->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
}

// Hiragana input: the input method stays on; Qt has no hint for the kana mode.
void inputMethodHiragana(QLineEdit* box)
{
    // The attribute is set outright, and ImhNone clears any Latin-only hint.
    box->setAttribute(Qt::WA_InputMethodEnabled, true);
    box->setInputMethodHints(Qt::ImhNone);
}

// Returns 0 for a box with no limit, which the constructor takes as leaving QLineEdit's default;
// name and sub-division take at most 15 characters.
int maxLengthOf(int k)
{
    switch (k) {
    case FoodEntry::Name:
    case FoodEntry::Subdivision:
        return 15;
    case 42:
    case 43:
        return 70;
    case 44:
        return 50;
    case 45:
        return 60;
    default:
        return 0;
    }
}

bool isNumeric(int k)
{
    return FoodEntry::isNumeric(k);
}

} // namespace

// The tests run in order: Refuse and Energy have fixed units before the numeric test, non-numeric
// boxes get an empty text, and boxes that FoodEntry::isBoundedBy100 accepts are grams. Every other
// numeric box falls to the switch, where any index not listed is mg.
QString Form_UT2_Tuika::unitOf(int k)
{
    if (k == FoodEntry::Refuse)
        return QStringLiteral("%");
    if (k == FoodEntry::Energy)
        return QStringLiteral("kcal");
    if (!isNumeric(k))
        return {};
    if (FoodEntry::isBoundedBy100(k))
        return QStringLiteral("g");
    switch (k) {
    case 19:
    case 20:
    case 22:
    case 24:
    case 29:
    case 30:
        return QStringLiteral("μg");
    case 21:
        return QStringLiteral("μgRE");
    default:
        return QStringLiteral("mg");
    }
}

QString Form_UT2_Tuika::discardQuestion()
{
    return QStringLiteral("入力した内容は保存されていません。保存せずに閉じますか？");
}

Form_UT2_Tuika::Form_UT2_Tuika(Session& session, const Request& request, QWidget* parent)
    : QDialog(parent), m_session(session), m_request(request)
{
    setObjectName(QStringLiteral("Form_UT2_Tuika"));
    setWindowTitle(QStringLiteral("ルテナ　食品（成分表）の追加"));
    // With only the title, system menu and close button, and setFixedSize below, the dialog cannot
    // be resized.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(twips::size(9045, 6795));
    HelpLauncher::setHelpTopic(this, HelpTopic);
    look::setWindowBackground(this);

    // Every label has the box height, so it lines up with its box on the same row.
    auto label = [this](const QString& text, int left, int top, int width) {
        auto* l = new QLabel(text, this);
        l->setGeometry(twips::rect(left, top, width, BoxHeight));
        return l;
    };

    // Three layouts by index: the fields up to Subdivision in one column at the top, the numeric
    // fields in columns, and the remarks in wide rows below.
    for (int k = 0; k < BoxCount; ++k) {
        int labelLeft = LabelLeft;
        int boxLeft = BoxLeft;
        int top = 0;
        int width = 0;
        // Example: k = 2 sits at 240 + 240 * 2 = 720 twips; the number box is 1215 wide, the
        // others in this column 3735.
        if (k <= FoodEntry::Subdivision) {
            top = 240 + RowStep * k;
            width = k == FoodEntry::Number ? 1215 : 3735;
        } else if (isNumeric(k)) {
            // The index counts from Refuse. For example, index 15 gives column 15 / 13 = 1 and row
            // 15 % 13 = 2. That puts the label at 360 + 2880 = 3240, the box at 4560 and the top
            // at 1440 + 480 = 1920.
            const int index = k - FoodEntry::Refuse;
            const int column = index / NumericRows;
            labelLeft += ColumnStep * column;
            boxLeft += ColumnStep * column;
            top = NumericTop + RowStep * (index % NumericRows);
            width = NumericWidth;
        } else {
            // Remark rows start at 4800 twips and step 240 from FirstRemark.
            top = 4800 + RowStep * (k - FoodEntry::FirstRemark);
            width = 6975;
        }
        const QString field = FoodEntry::fieldOf(k);
        // The label leaves a 60-twip gap before its box; fitLabels may later widen it to the left.
        Text2[std::size_t(k)] = label(field, labelLeft, top, boxLeft - labelLeft - 60);
        Text2[std::size_t(k)]->setObjectName(QStringLiteral("Text2_%1").arg(k));
        // The group gets a combo box in place of a line edit, so Text1 at the group's index stays
        // null and every loop over Text1 must skip that index.
        if (k == FoodEntry::Group) {
            Combo1 = new QComboBox(this);
            Combo1->setObjectName(QStringLiteral("Combo1"));
            Combo1->setGeometry(twips::rect(boxLeft, top, 2415, BoxHeight + 30));
            Combo1->addItems(schema::foodGroups());
            // No item is selected at first, so currentText() is empty until the user picks a group
            // or setGroup sets one.
            Combo1->setCurrentIndex(-1);
            continue;
        }
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Text1_%1").arg(k));
        box->setGeometry(twips::rect(boxLeft, top, width, BoxHeight));
        if (const int length = maxLengthOf(k))
            box->setMaxLength(length);
        // The number comes only from Form_Load or loadEntry; click focus still lets the user
        // select and copy it.
        if (k == FoodEntry::Number) {
            box->setReadOnly(true);
            box->setFocusPolicy(Qt::ClickFocus); // not reached with Tab
            setBase(box, NumberBoxColour);
            inputMethodOff(box);
        } else if (isNumeric(k)) {
            setBase(box, Qt::white);
            // A new food's numeric boxes start at 0; loadEntry overwrites them in change and copy
            // modes.
            box->setText(QStringLiteral("0"));
            inputMethodOff(box);
            // Unit labels are indexed from Refuse like the numeric boxes; each sits 780 twips
            // right of its box, past the box's 735-twip width.
            const int unit = k - FoodEntry::Refuse;
            Text3[std::size_t(unit)] = label(unitOf(k), boxLeft + 780, top, 600);
            Text3[std::size_t(unit)]->setObjectName(QStringLiteral("Text3_%1").arg(unit));
        } else if (k >= FoodEntry::FirstRemark) {
            setBase(box, RemarkBoxColour);
            inputMethodHiragana(box);
        } else {
            inputMethodHiragana(box);
        }
        Text1[std::size_t(k)] = box;
    }

    Command2 = new QPushButton(QStringLiteral("更新・追加・コピー"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twips::rect(360, 6000, 1455, 615));
    Command1 = new QPushButton(QStringLiteral("閉じる"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twips::rect(7320, 6000, 1455, 615));
    // With auto-default off, no button becomes the dialog's default, so Enter in a box presses
    // neither.
    for (QPushButton* button : {Command2, Command1}) {
        look::setGraphicalStyle(button);
        button->setAutoDefault(false);
    }
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

    // Tab runs through the fields in index order, with the combo box at the group's place, then
    // Command2 and Command1.
    QWidget* previous = Text1[0];
    for (int k = 1; k < BoxCount; ++k) {
        QWidget* next =
            k == FoodEntry::Group ? static_cast<QWidget*>(Combo1) : Text1[std::size_t(k)];
        setTabOrder(previous, next);
        previous = next;
    }
    setTabOrder(previous, Command2);
    setTabOrder(Command2, Command1);
    // fitLabels comes last because it measures the finished labels' geometry and text.
    fitLabels();
}

Form_UT2_Tuika::~Form_UT2_Tuika() = default;

bool Form_UT2_Tuika::Form_Load()
{
    try {
        db::Database& database = m_session.systemDatabase();
        // Each mode sets the save button's text. Change mode also locks the identity fields and
        // loads the stored food, while copy mode loads the list's row.
        switch (m_request.mode) {
        case EntryMode::New:
            Command2->setText(QStringLiteral("新規追加"));
            break;
        case EntryMode::Change: {
            // The row only tells which food; what it shows may be older than the
            // database.
            const std::optional<FoodEntry> stored = FoodStore::loadFood(database, EditID());
            if (!stored) {
                MessageService::notice(Form_UT2::vanishedText(
                    m_request.row[FoodEntry::Name], m_request.row[FoodEntry::Subdivision]));
                return false;
            }
            Command2->setText(QStringLiteral("変更を保存"));
            lockIdentity();
            loadEntry(*stored);
            break;
        }
        case EntryMode::Copy:
            Command2->setText(QStringLiteral("コピーを保存"));
            loadEntry(m_request.row);
            break;
        default:
            // An unknown mode keeps the form from opening.
            return false;
        }
        // New and copy both need a fresh number, so a copied row's number loaded above is replaced
        // here.
        if (m_request.mode != EntryMode::Change) {
            const QString number = NextFoodNumber(database);
            // An empty number means none are left. The user is warned but the form still opens,
            // and Command2_Click refuses to save while the box is blank.
            if (number.isEmpty())
                MessageService::instance().show(
                    foodNumbersExhaustedText(), MessageService::Buttons::Ok,
                    MessageService::Icon::Exclamation, QStringLiteral("エラー"));
            Text1[0]->setText(number);
        }
    } catch (const db::Error& e) {
        MessageService::error(e);
        return false;
    }
    // The snapshot is taken after every box is filled, so Escape right after opening closes
    // without asking.
    m_loaded = entry();
    return true;
}

void Form_UT2_Tuika::lockIdentity()
{
    // The combo is disabled, so keepTextBlack keeps its text readable. Name and sub-division are
    // only read-only, so they still take focus and can be copied.
    Combo1->setEnabled(false);
    setBase(Combo1, LockedColour);
    keepTextBlack(Combo1);
    for (int k : {FoodEntry::Name, FoodEntry::Subdivision}) {
        Text1[std::size_t(k)]->setReadOnly(true);
        setBase(Text1[std::size_t(k)], LockedColour);
    }
}

void Form_UT2_Tuika::loadEntry(const FoodEntry& entry)
{
    // Number and group are set apart because the group has no line edit; the loop covers Name
    // onwards.
    Text1[0]->setText(entry[FoodEntry::Number]);
    setGroup(entry[FoodEntry::Group]);
    for (int k = FoodEntry::Name; k < BoxCount; ++k)
        Text1[std::size_t(k)]->setText(entry[k]);
}

void Form_UT2_Tuika::setGroup(const QString& group)
{
    // A group that is not one of the 18 is kept as it is, as an extra entry.
    int index = Combo1->findText(group);
    // An empty group matches no item and leaves the combo with no selection, index -1.
    if (index < 0 && !group.isEmpty()) {
        Combo1->addItem(group);
        index = Combo1->count() - 1;
    }
    Combo1->setCurrentIndex(index);
}

FoodEntry Form_UT2_Tuika::entry() const
{
    // Reads every box in index order, taking the group's text from the combo; checks, saves and
    // the Escape comparison all use this.
    FoodEntry e;
    for (int k = 0; k < BoxCount; ++k)
        e[k] = k == FoodEntry::Group ? Combo1->currentText() : Text1[std::size_t(k)]->text();
    return e;
}

void Form_UT2_Tuika::focusBox(int k)
{
    if (k == FoodEntry::Group)
        Combo1->setFocus();
    else
        Text1[std::size_t(k)]->setFocus();
}

bool Form_UT2_Tuika::Input_Check()
{
    std::optional<EntryProblem> problem;
    try {
        // Passes the mode and food id along with the entry; a database error is shown and counts
        // as a failed check.
        problem = FoodEntryCheck::check(m_session.systemDatabase(), entry(), ED_Mode(), EditID());
    } catch (const db::Error& e) {
        MessageService::error(e);
        return false;
    }
    if (!problem)
        return true;
    MessageService::notice(problem->message);
    // problem->box is a field index, so a failure about the group moves the focus to the combo.
    focusBox(problem->box);
    return false;
}

void Form_UT2_Tuika::Command2_Click()
{
    // Copy counts as adding: it inserts a new row, and only change mode updates EditID().
    const bool adding = ED_Mode() != EntryMode::Change;
    // A blank number when adding means Form_Load found none left, so saving stops before any
    // check.
    if (adding && Text1[0]->text().trimmed().isEmpty()) {
        MessageService::notice(
            QStringLiteral("食品番号がありません。追加件数が上限に達しているため、"
                           "新しい食品は保存できません。"));
        return;
    }
    if (!Input_Check())
        return;
    try {
        // The hourglass lasts only for the insert or update and ends before any error message
        // appears.
        HourglassCursor hourglass;
        db::Database& database = m_session.systemDatabase();
        if (adding)
            FoodStore::insertFood(database, entry());
        else
            FoodStore::updateFood(database, EditID(), entry());
    } catch (const db::Error& e) {
        MessageService::error(e);
        return;
    }
    // Accepted only after a successful write, so the caller can take Accepted as saved.
    accept();
}

void Form_UT2_Tuika::Command1_Click()
{
    reject();
}

void Form_UT2_Tuika::keyPressEvent(QKeyEvent* event)
{
    // Escape also ends an input-method conversion, so it comes often and by
    // habit: typed values go only when the user says so.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        entry() != m_loaded) {
        // The event is accepted here so QDialog does not also reject; declining the question keeps
        // the form open.
        event->accept();
        if (MessageService::confirm(discardQuestion()))
            reject();
        return;
    }
    // Unchanged boxes and other keys go to QDialog's own handling.
    QDialog::keyPressEvent(event);
}

void Form_UT2_Tuika::fitLabels()
{
    // Unit labels end with their text, so a long field name may use the room
    // the previous column leaves.
    for (QLabel* unit : Text3)
        unit->resize(
            std::min(unit->width(), unit->fontMetrics().horizontalAdvance(unit->text()) + 2),
            unit->height());
    // edge is the 60-twip gap kept between a unit label and the next column's field label.
    const int edge = twips::toPixels(60);
    for (int k = 0; k < BoxCount; ++k) {
        QLabel* label = Text2[std::size_t(k)];
        const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 1;
        if (needed <= label->width())
            continue;
        int left = edge;
        // wanted keeps the right edge and grows left: a label whose right is 199 and that needs
        // 150 pixels gets left 50.
        const QRect wanted(label->geometry().right() + 1 - needed, label->y(), needed,
                           label->height());
        // The left limit is just past the last unit label on the same row to the left, plus the
        // gap. In the first column no unit label lies to the left, so the limit is the gap from
        // the window's edge.
        for (const QLabel* unit : Text3) {
            if (unit->geometry().top() == label->geometry().top() &&
                unit->geometry().right() < label->x())
                left = std::max(left, unit->geometry().right() + 1 + edge);
        }
        QRect place = wanted;
        // When the room runs out, the label stops at the limit and stays narrower than its text.
        place.setLeft(std::max(wanted.left(), left));
        label->setGeometry(place);
    }
}
