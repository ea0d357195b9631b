#include "foods/screens/Form_UT2_Tuika.h"

#include "foods/FoodStore.h"
#include "foods/screens/Form_UT2.h"
#include "platform/db/DbError.h"
#include "platform/grid/FlexGrid.h"
#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/HourglassCursor.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/Twips.h"
#include "schema/FieldRoutines.h"
#include "schema/Schema.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QColor NumberBoxColour(192, 255, 255);
const QColor RemarkBoxColour(255, 255, 192);
const QColor LockedColour(224, 224, 224);

constexpr int LabelLeft = 360;
constexpr int BoxLeft = 1680;
constexpr int BoxHeight = 270;
constexpr int RowStep = 240;
constexpr int NumericTop = 1440;
constexpr int NumericRows = 13;
constexpr int NumericWidth = 735;
constexpr int ColumnStep = 2880; // labels 360 / 3240 / 6120, boxes 1680 / 4560 / 7440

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
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::black);
    widget->setPalette(palette);
}

// The longest field names do not fit their label at the window's size.
void shrinkToFit(QLabel* label)
{
    QFont font = label->font();
    while (font.pointSizeF() > 6 &&
           QFontMetrics(font).horizontalAdvance(label->text()) > label->width())
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
}

// Input method switched off: plain Latin input where the platform offers hints.
void inputMethodOff(QLineEdit* box)
{
    box->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
}

// Hiragana input: the input method stays on; Qt has no hint for the kana mode.
void inputMethodHiragana(QLineEdit* box)
{
    box->setAttribute(Qt::WA_InputMethodEnabled, true);
    box->setInputMethodHints(Qt::ImhNone);
}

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
    return k >= FoodEntry::Refuse && k <= FoodEntry::LastNutrient;
}

} // namespace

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

Form_UT2_Tuika::Form_UT2_Tuika(Form_UT2& list) : QDialog(&list), m_list(list)
{
    setObjectName(QStringLiteral("Form_UT2_Tuika"));
    setWindowTitle(QStringLiteral("ルテナ　食品（成分表）の追加"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(twips::size(9045, 6795));
    HelpLauncher::setHelpTopic(this, HelpTopic);
    look::setWindowBackground(this);

    auto label = [this](const QString& text, int left, int top, int width) {
        auto* l = new QLabel(text, this);
        l->setGeometry(twips::rect(left, top, width, BoxHeight));
        shrinkToFit(l);
        return l;
    };

    for (int k = 0; k < BoxCount; ++k) {
        int labelLeft = LabelLeft;
        int boxLeft = BoxLeft;
        int top = 0;
        int width = 0;
        if (k <= FoodEntry::Subdivision) {
            top = 240 + RowStep * k;
            width = k == FoodEntry::Number ? 1215 : 3735;
        } else if (isNumeric(k)) {
            const int index = k - FoodEntry::Refuse;
            const int column = index / NumericRows;
            labelLeft += ColumnStep * column;
            boxLeft += ColumnStep * column;
            top = NumericTop + RowStep * (index % NumericRows);
            width = NumericWidth;
        } else {
            top = 4800 + RowStep * (k - FoodEntry::FirstRemark);
            width = 6975;
        }
        const QString field = FoodEntry::fieldOf(k);
        Text2[std::size_t(k)] = label(field, labelLeft, top, boxLeft - labelLeft - 60);
        Text2[std::size_t(k)]->setObjectName(QStringLiteral("Text2_%1").arg(k));
        if (k == FoodEntry::Group) {
            Combo1 = new QComboBox(this);
            Combo1->setObjectName(QStringLiteral("Combo1"));
            Combo1->setGeometry(twips::rect(boxLeft, top, 2415, BoxHeight + 30));
            Combo1->addItems(schema::foodGroups());
            Combo1->setCurrentIndex(-1);
            continue;
        }
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Text1_%1").arg(k));
        box->setGeometry(twips::rect(boxLeft, top, width, BoxHeight));
        if (const int length = maxLengthOf(k))
            box->setMaxLength(length);
        if (k == FoodEntry::Number) {
            box->setReadOnly(true);
            box->setFocusPolicy(Qt::ClickFocus); // not reached with Tab
            setBase(box, NumberBoxColour);
            inputMethodOff(box);
        } else if (isNumeric(k)) {
            setBase(box, Qt::white);
            box->setText(QStringLiteral("0"));
            inputMethodOff(box);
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
    for (QPushButton* button : {Command2, Command1}) {
        look::setGraphicalStyle(button);
        button->setAutoDefault(false);
    }
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

    QWidget* previous = Text1[0];
    for (int k = 1; k < BoxCount; ++k) {
        QWidget* next =
            k == FoodEntry::Group ? static_cast<QWidget*>(Combo1) : Text1[std::size_t(k)];
        setTabOrder(previous, next);
        previous = next;
    }
    setTabOrder(previous, Command2);
    setTabOrder(Command2, Command1);
}

Form_UT2_Tuika::~Form_UT2_Tuika() = default;

bool Form_UT2_Tuika::Form_Load()
{
    try {
        switch (ED_Mode) {
        case 1:
            Command2->setText(QStringLiteral("新規追加"));
            Text1[0]->setText(NextFoodNumber(m_list.systemDatabase()));
            return true;
        case 2: {
            // The grid only tells which food; what it shows may be older than the
            // database after an earlier change.
            const int row = m_list.vsGrid1->row();
            EditID = m_list.vsGrid1->textMatrix(row, Form_UT2::ColId).toInt();
            const std::optional<FoodEntry> stored =
                FoodStore::loadFood(m_list.systemDatabase(), EditID);
            if (!stored) {
                MessageService::notice(Form_UT2::vanishedText(
                    m_list.vsGrid1->textMatrix(row, Form_UT2::ColName),
                    m_list.vsGrid1->textMatrix(row, Form_UT2::ColSubdivision)));
                return false;
            }
            Command2->setText(QStringLiteral("変更を保存"));
            lockIdentity();
            loadEntry(*stored);
            return true;
        }
        case 3: {
            const int row = m_list.vsGrid1->row();
            Command2->setText(QStringLiteral("コピーを保存"));
            Text1[0]->setText(NextFoodNumber(m_list.systemDatabase()));
            EditID = m_list.vsGrid1->textMatrix(row, Form_UT2::ColId).toInt();
            loadFromGrid(row);
            return true;
        }
        default:
            return false;
        }
    } catch (const db::Error& e) {
        MessageService::error(e);
        return false;
    }
}

void Form_UT2_Tuika::lockIdentity()
{
    Combo1->setEnabled(false);
    setBase(Combo1, LockedColour);
    keepTextBlack(Combo1);
    for (int k : {FoodEntry::Name, FoodEntry::Subdivision}) {
        Text1[std::size_t(k)]->setReadOnly(true);
        setBase(Text1[std::size_t(k)], LockedColour);
    }
}

void Form_UT2_Tuika::loadFromGrid(int row)
{
    const FlexGrid& grid = *m_list.vsGrid1;
    setGroup(grid.textMatrix(row, FoodEntry::gridColumnOf(FoodEntry::Group)));
    for (int k = FoodEntry::Name; k < BoxCount; ++k)
        Text1[std::size_t(k)]->setText(grid.textMatrix(row, FoodEntry::gridColumnOf(k)));
}

void Form_UT2_Tuika::loadEntry(const FoodEntry& entry)
{
    Text1[0]->setText(entry[FoodEntry::Number]);
    setGroup(entry[FoodEntry::Group]);
    for (int k = FoodEntry::Name; k < BoxCount; ++k)
        Text1[std::size_t(k)]->setText(entry[k]);
}

void Form_UT2_Tuika::setGroup(const QString& group)
{
    // A group that is not one of the 18 is kept as it is, as an extra entry.
    int index = Combo1->findText(group);
    if (index < 0 && !group.isEmpty()) {
        Combo1->addItem(group);
        index = Combo1->count() - 1;
    }
    Combo1->setCurrentIndex(index);
}

FoodEntry Form_UT2_Tuika::entry() const
{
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

bool Form_UT2_Tuika::Input_Check(int mode)
{
    auto refuse = [this](int k, const QString& text) {
        MessageService::notice(text);
        focusBox(k);
        return false;
    };
    if (Combo1->currentText().trimmed().isEmpty())
        return refuse(FoodEntry::Group, QStringLiteral("食品群を指定してください。"));
    if (Text1[FoodEntry::Name]->text().trimmed().isEmpty())
        return refuse(FoodEntry::Name, QStringLiteral("食品名を入力してください。"));
    if (Text1[FoodEntry::Subdivision]->text().trimmed().isEmpty())
        return refuse(FoodEntry::Subdivision, QStringLiteral("細分を入力してください。"));

    const QString outOfRange = QStringLiteral("0以上、100以下の数値を入れてください。");
    for (int k = FoodEntry::Refuse; k <= FoodEntry::LastNutrient; ++k) {
        const QString t = Text1[std::size_t(k)]->text();
        if (t.trimmed().isEmpty())
            continue;
        if (FormatNumberText(t, 2, true).isEmpty()) {
            focusBox(k); // the message has been shown
            return false;
        }
        const double value = parseNumberText(t).value_or(0.0);
        if (FoodEntry::isBoundedBy100(k) && value > 100)
            return refuse(k, outOfRange);
        if (value < 0)
            return refuse(k, outOfRange);
    }

    const QString refuse100 = Text1[FoodEntry::Refuse]->text();
    if (refuse100.trimmed().isEmpty() || parseNumberText(refuse100).value_or(0.0) >= 100)
        return refuse(FoodEntry::Refuse, QStringLiteral("廃棄率は、必須です。(0以上、100未満)"));

    try {
        const std::optional<qint32> except =
            mode == 2 ? std::optional<qint32>(EditID) : std::nullopt;
        if (FoodStore::nameTaken(m_list.systemDatabase(), Text1[FoodEntry::Name]->text(),
                                 Text1[FoodEntry::Subdivision]->text(), except))
            return refuse(FoodEntry::Subdivision,
                          QStringLiteral("同じ名称の食品が存在します。食品名、細分のいずれかを"
                                         "変更してください。"));
    } catch (const db::Error& e) {
        MessageService::error(e);
        return false;
    }
    return true;
}

void Form_UT2_Tuika::Command2_Click()
{
    const bool adding = ED_Mode == 1 || ED_Mode == 3;
    if (adding && Text1[0]->text().trimmed().isEmpty()) {
        MessageService::notice(
            QStringLiteral("食品番号がありません。追加件数が上限に達しているため、"
                           "新しい食品は保存できません。"));
        return;
    }
    if (!Input_Check(ED_Mode))
        return;
    try {
        HourglassCursor hourglass;
        if (adding)
            FoodStore::insertFood(m_list.systemDatabase(), entry());
        else
            FoodStore::updateFood(m_list.systemDatabase(), EditID, entry());
    } catch (const db::Error& e) {
        MessageService::error(e);
        return;
    }
    accept();
}

void Form_UT2_Tuika::Command1_Click()
{
    reject();
}
