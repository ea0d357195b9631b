/*
 * Asks for a replacement dish name when the name clashes. ask builds the dialog, sets the caption
 * and message, seeds DishName, calls Form_Load so the box is filled and Result cleared, and shows
 * the dialog modally. OK trims the text and accepts 1 to MaxNameLength characters. Skip, or
 * closing from the title bar, leaves Result false, so ask returns nullopt.
 */
#include "exchange/screens/Form_Input.h"

#include "exchange/DishList.h"
#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ModalSeam.h"
#include "platform/desktop/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Form_Input::Form_Input(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_Input"));
    HelpLauncher::setHelpTopic(this, HelpTopic);
    look::setWindowBackground(this);
    setFixedSize(twips::size(4815, 2205));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twips::rect(120, 120, 4575, 615));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twips::rect(120, 840, 4575, 375));
    auto button = [this](const char* name, const char16_t* caption, int left) {
        auto* b = new QPushButton(QString::fromUtf16(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(twips::rect(left, 1440, 1335, 495));
        b->setAutoDefault(false);
        look::setGraphicalStyle(b);
        return b;
    };
    Command1 = button("Command1", u"Ｏ　Ｋ", 1800);
    Command2 = button("Command2", u"スキップ", 3360);
    connect(Command1, &QPushButton::clicked, this, &Form_Input::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form_Input::Command2_Click);
}

QString Form_Input::captionText()
{
    return QStringLiteral("料理名の入力");
}

QString Form_Input::messageText()
{
    return QStringLiteral("同じ料理名が存在しています。") + QStringLiteral("\r\n") +
           QStringLiteral("新しい名前を指定してください。");
}

QString Form_Input::tooLongText()
{
    return QStringLiteral("１５文字以下の料理名を入力してください。");
}

void Form_Input::Form_Load()
{
    Result = false;
    Text1->setText(DishName);
}

void Form_Input::Command1_Click()
{
    const QString name = DishList::trimBlanks(Text1->text());
    // The trimmed text is written back, so the user sees what was measured.
    Text1->setText(name);
    // Characters as the user sees them: a full-width character is one.
    const qsizetype length = name.toUcs4().size();
    if (length >= 1 && length <= MaxNameLength) {
        Result = true;
        DishName = name;
        accept();
        return;
    }
    // An empty or too-long name only shows the notice and leaves the dialog open.
    MessageService::notice(tooLongText());
}

void Form_Input::Command2_Click()
{
    Result = false;
    reject();
}

std::optional<QString> Form_Input::ask(const QString& name, QWidget* parent)
{
    Form_Input dialog(parent);
    dialog.setWindowTitle(captionText());
    dialog.Label1->setText(messageText());
    dialog.DishName = name;
    // Form_Load must come before showModal, so the box holds the clashing name and a stale Result
    // cannot leak through.
    dialog.Form_Load();
    showModal(dialog);
    if (!dialog.Result)
        return std::nullopt;
    return dialog.DishName;
}
