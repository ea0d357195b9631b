#include "foods/screens/Form_UT2_Kakunin.h"

#include "foods/FoodUsage.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/Twips.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>

namespace {

// Background of every read-only box and list, set through setBase as the palette's Base colour.
const QColor ListColour(192, 255, 255);
constexpr int ItemTextMargin = 4; // pixels the view keeps on each side of a line
constexpr double LeastPointSize = 7;

void setBase(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, ListColour);
    widget->setPalette(palette);
}

} // namespace

Form_UT2_Kakunin::Form_UT2_Kakunin(const QString& name, const QString& subdivision,
                                   const FoodUsage& usage, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_UT2_Kakunin"));
    setWindowTitle(QStringLiteral("食品（成分表）の削除確認"));
    // Fixed tool-window border; no help topic of its own.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(twips::size(6105, 4080));
    look::setWindowBackground(this);

    auto label = [this](const char16_t* text, const char* name, QRect where) {
        auto* l = new QLabel(QString::fromUtf16(text), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(where);
        return l;
    };
    auto count = [this](const char* name, QRect where) {
        // Each count box starts at "0 件" and is overwritten once the usage is known.
        auto* box = new QLineEdit(QStringLiteral("0 件"), this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(where);
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // NoFocus keeps tab movement on the two buttons.
        box->setFocusPolicy(Qt::NoFocus);
        setBase(box);
        return box;
    };
    auto usageList = [this](const char* name, QRect where) {
        auto* box = new QListWidget(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(where);
        box->setFocusPolicy(Qt::NoFocus);
        // With no horizontal scroll bar, an over-long line has to fit through font size or
        // elision.
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setBase(box);
        return box;
    };

    Text3 = new QPlainTextEdit(this);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text3->setGeometry(twips::rect(240, 120, 3015, 495));
    Text3->setReadOnly(true);
    Text3->setFocusPolicy(Qt::NoFocus);
    // Text3 holds two lines, name then subdivision, with no scroll bar.
    Text3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text3->document()->setDocumentMargin(2);
    setBase(Text3);
    Label5 = label(u"は、下記の中で使われています。", "Label5", twips::rect(3360, 360, 2535, 255));
    Label2 = label(u"料理マスタ", "Label2", twips::rect(360, 1080, 1095, 255));
    Text1 = count("Text1", twips::rect(1680, 1080, 1335, 270));
    Label3 = label(u"摂取料理", "Label3", twips::rect(3240, 1080, 2535, 255));
    Text2 = count("Text2", twips::rect(4560, 1080, 1335, 270));
    List1 = usageList("List1", twips::rect(240, 1320, 2775, 1320));
    List2 = usageList("List2", twips::rect(3120, 1320, 2775, 1320));
    Label4 = label(
        u"　削除すると、上記の【料理マスタ】の材料、【摂取した料理】の材料からも削除されます。",
        "Label4", twips::rect(240, 2760, 5655, 375));
    Label4->setWordWrap(true);
    Label1 = label(u"この食品を削除しますか？", "Label1", twips::rect(360, 3360, 2055, 255));

    Command1 = new QPushButton(QStringLiteral("削　除"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twips::rect(3480, 3240, 1095, 615));
    Command2 = new QPushButton(QStringLiteral("スキップ"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twips::rect(4800, 3240, 1095, 615));
    for (QPushButton* button : {Command1, Command2}) {
        look::setGraphicalStyle(button);
        // With auto-default off, neither button becomes the default by taking focus.
        button->setAutoDefault(false);
    }
    setTabOrder(Command1, Command2);
    Command1->setFocus();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });

    Text3->setPlainText(name + QLatin1Char('\n') + subdivision);
    List1->addItems(usage.dishes);
    Text1->setText(QString::number(usage.dishCount) + QStringLiteral(" 件"));
    List2->addItems(usage.dietRecords);
    Text2->setText(QString::number(usage.dietCount) + QStringLiteral(" 件"));
    // Fitting runs after addItems because it measures the items' texts.
    fitLines(List1);
    fitLines(List2);
}

Form_UT2_Kakunin::~Form_UT2_Kakunin() = default;

void Form_UT2_Kakunin::Command1_Click()
{
    accept();
}

void Form_UT2_Kakunin::Command2_Click()
{
    reject();
}

void Form_UT2_Kakunin::fitLines(QListWidget* list)
{
    // A date with a long name is wider than the list: the font gives way down
    // to a size still readable; a line even that cannot hold is cut in the
    // middle, the whole line in its tip.
    const int room = list->width() - 2 * list->frameWidth() -
                     list->verticalScrollBar()->sizeHint().width() - 2 * ItemTextMargin;
    auto widest = [list](const QFont& font) {
        const QFontMetrics metrics(font);
        int wide = 0;
        for (int i = 0; i < list->count(); ++i)
            wide = std::max(wide, metrics.horizontalAdvance(list->item(i)->text()));
        return wide;
    };
    QFont font = list->font();
    // Example: a 9 pt font whose widest line is 260 px against 240 px of room tries 8.5, 8, 7.5
    // and 7 in turn, stopping at the first size that fits or at 7.
    while (font.pointSizeF() > LeastPointSize && widest(font) > room)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    list->setFont(font);
    // A line still too wide at the final size is cut in the middle; its tooltip keeps the whole
    // text.
    list->setTextElideMode(Qt::ElideMiddle);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setToolTip(list->item(i)->text());
}
