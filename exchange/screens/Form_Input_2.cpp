/*
 * Asks for a new food group, name and subdivision when all three clash with an existing food. The
 * constructor copies the clashing names into the combo and the two boxes. OK checks the fields in
 * order: the group must not be blank, then the name and subdivision are trimmed, written back, and
 * must be non-blank and at most MaxNameLength code points. The first failing field gets a notice
 * and the focus. Only when all pass are Result and names set, and ask returns names or nullopt.
 */
#include "exchange/screens/Form_Input_2.h"

#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ModalSeam.h"
#include "platform/desktop/Twips.h"
#include "schema/Schema.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Characters as the user sees them: a full-width letter, or one outside the
// basic plane, counts once.
qsizetype characters(const QString& text)
{
    return text.toUcs4().size();
}

bool blank(const QString& text)
{
    // A name of spaces only, full-width ones included, is no name.
    return text.trimmed().isEmpty();
}

} // namespace

Form_Input_2::Form_Input_2(const FoodNames& work, QWidget* parent) : QDialog(parent), names(work)
{
    setObjectName(QStringLiteral("Form_Input_2"));
    HelpLauncher::setHelpTopic(this, HelpTopic);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(twips::size(5535, 2805));
    look::setWindowBackground(this);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twips::rect(240, 120, 3735, 495));

    auto caption = [this](const char16_t* text, int top) {
        auto* label = new QLabel(QString::fromUtf16(text), this);
        label->setGeometry(twips::rect(240, top, 1695, 375));
        return label;
    };
    caption(u"食 品 群　：", 840);
    caption(u"食 品 名　：", 1200);
    caption(u"細     分　：", 1560);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    // Typed text is not added to the list but stays as currentText, so a group outside
    // schema::foodGroups passes the check.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->addItems(schema::foodGroups());
    Combo1->setGeometry(twips::rect(1560, 840, 3495, 360));

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twips::rect(1560, 1200, 3495, 375));
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setGeometry(twips::rect(1560, 1560, 3495, 375));

    Command1 = new QPushButton(QStringLiteral("Ｏ　Ｋ"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twips::rect(360, 2160, 1575, 495));
    Command1->setAutoDefault(false);
    look::setGraphicalStyle(Command1);
    connect(Command1, &QPushButton::clicked, this, &Form_Input_2::Command1_Click);
    Command2 = new QPushButton(QStringLiteral("スキップ"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twips::rect(3600, 2160, 1575, 495));
    Command2->setAutoDefault(false);
    look::setGraphicalStyle(Command2);
    connect(Command2, &QPushButton::clicked, this, &Form_Input_2::Command2_Click);

    setTabOrder(Combo1, Text1);
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Command1);
    setTabOrder(Command1, Command2);

    Result = false;
    // Clears the selection first, so no list item is preselected and the edit text shows the
    // clashing group, even one not in the list.
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(names.group);
    Text1->setText(names.name);
    Text2->setText(names.subdivision);
}

Form_Input_2::~Form_Input_2() = default;

QString Form_Input_2::clashCaption()
{
    return QStringLiteral("食品名の入力");
}

QString Form_Input_2::clashMessage()
{
    return QStringLiteral("食品名、細分とも同じものが存在しています。") + QStringLiteral("\r\n") +
           QStringLiteral("新しい名前を指定してください。");
}

std::optional<FoodNames> Form_Input_2::ask(const FoodNames& clashing, QWidget* parent)
{
    Form_Input_2 dialog(clashing, parent);
    dialog.setWindowTitle(clashCaption());
    dialog.Label1->setText(clashMessage());
    showModal(dialog);
    // Skip, or closing from the title bar, leaves Result false.
    if (!dialog.Result)
        return std::nullopt;
    return dialog.names;
}

void Form_Input_2::Command1_Click()
{
    if (blank(Combo1->currentText())) {
        MessageService::notice(QStringLiteral("食品群を選択してください。"));
        Combo1->setFocus();
        return;
    }
    Text1->setText(FoodNames::trimBlanks(Text1->text()));
    // Blank after trimming, or longer than 15 code points, fails. For example, 16 full-width
    // characters fail and 15 pass.
    if (blank(Text1->text()) || characters(Text1->text()) > MaxNameLength) {
        MessageService::notice(QStringLiteral("１５文字以下の食品名を入力してください。"));
        Text1->setFocus();
        return;
    }
    Text2->setText(FoodNames::trimBlanks(Text2->text()));
    if (blank(Text2->text()) || characters(Text2->text()) > MaxNameLength) {
        MessageService::notice(QStringLiteral("１５文字以下の細分を入力してください。"));
        Text2->setFocus();
        return;
    }
    Result = true;
    // The group is taken as typed, without trimming.
    names = {Combo1->currentText(), Text1->text(), Text2->text()};
    accept();
}

void Form_Input_2::Command2_Click()
{
    Result = false;
    reject();
}
