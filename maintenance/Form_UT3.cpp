/*
 * Builds and runs the dialog that compacts the system database. The constructor lays out one label
 * and two buttons in twips and fills the label through Form_Load. The run button goes through
 * Command1_Click: it asks for confirmation, clears a leftover work file, closes SysDB, lets
 * maintenance::Compaction rewrite the file and then opens SysDB again. The close button only
 * rejects the dialog.
 */
#include "maintenance/Form_UT3.h"

#include "maintenance/Compaction.h"
#include "maintenance/SystemDatabase.h"
#include "platform/DbError.h"
#include "platform/HelpLauncher.h"
#include "platform/HourglassCursor.h"
#include "platform/Look.h"
#include "platform/MessageService.h"
#include "platform/Twips.h"
#include "shell/AppState.h"

#include <QLabel>
#include <QPushButton>
#include <optional>

Form_UT3::Form_UT3(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_UT3"));
    setWindowTitle(QStringLiteral("ルテナ　データベースの最適化"));
    resize(twips::size(6165, 2550));
    look::setWindowBackground(this);
    HelpLauncher::setHelpTopic(this, HelpTopic);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twips::rect(240, 360, 5775, 1215));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont labelFont = look::font(10);
    labelFont.setPointSizeF(9.75);
    Label1->setFont(labelFont);

    // Both buttons share the row at 1800 twips and a size of 975 by 615, and differ only in name,
    // caption, left edge and tip. autoDefault is off, so neither becomes the default button when
    // it takes focus.
    auto button = [this](const QString& name, const QString& caption, int left,
                         const QString& tip) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setGeometry(twips::rect(left, 1800, 975, 615));
        b->setToolTip(tip);
        b->setFont(look::font(12));
        b->setAutoDefault(false);
        look::setGraphicalStyle(b);
        return b;
    };
    Command1 = button(QStringLiteral("Command1"), QStringLiteral("実行"), 3480,
                      QStringLiteral("最適化を行います。"));
    Command2 = button(QStringLiteral("Command2"), QStringLiteral("閉じる"), 4920,
                      QStringLiteral("ユーテリティメニューに戻ります。"));
    setTabOrder(Command1, Command2);
    connect(Command1, &QPushButton::clicked, this, &Form_UT3::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);

    Form_Load();
}

QString Form_UT3::labelText()
{
    return QStringLiteral("　「WQSD13.mdb」ファイルの未使用になったデータ領域を削除します。\n"
                          "　データの削除が繰り返し行われている場合、最適化を行うことで、"
                          "ファイル容量が小さくなり、処理速度も向上します。\n");
}

void Form_UT3::Form_Load()
{
    Label1->setText(labelText());
    unsetCursor();
}

void Form_UT3::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // m_centred limits centring to the first show, so a dialog shown again keeps its position.
    if (!m_centred) {
        m_centred = true;
        look::centreOnScreen(this);
    }
}

void Form_UT3::Command1_Click()
{
    if (!MessageService::confirm(QStringLiteral("データベースを最適化します。よろしいですか。")))
        return;
    // closed records whether SysDB was closed. A failure before closeSysDB leaves SysDB open and
    // untouched; a failure after it calls reopenAfterFailure.
    bool closed = false;
    // The hourglass is optional so that it starts only after the leftover is removed, and can be
    // dropped before the error message appears.
    std::optional<HourglassCursor> hourglass;
    try {
        maintenance::Compaction compaction(DBPath, DBPassword);
        // A work file of an earlier run goes first; failing here changes nothing.
        compaction.removeLeftover();
        hourglass.emplace();
        closeSysDB();
        closed = true;
        compaction.run();
        MessageService::notice(QStringLiteral("データベースは最適化されました。"));
        maintenance::reopenSystemDatabase();
    } catch (const db::Error& e) {
        // The cursor is reset first so that the normal cursor shows over the error message.
        hourglass.reset();
        MessageService::error(e);
        if (closed)
            maintenance::reopenAfterFailure();
    }
}
