/*
 * Runs the repair of the system database and reports what it recovered. The constructor sets a
 * 9.75-point window font and adds the buttons before the label, which gives the tab order.
 * Form_Load fills the label and lets it grow toward the buttons. Command1_Click shows the
 * hourglass, closes SysDB, and runs maintenance::Repair. It then shows completionText() for the
 * report and reopens SysDB. On any db::Error it drops the hourglass, shows the error, and reopens
 * SysDB through reopenAfterFailure only if SysDB had been closed.
 */
#include "maintenance/screens/Form_UT4.h"

#include "maintenance/Repair.h"
#include "maintenance/SystemDatabase.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/desktop/HourglassCursor.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/Twips.h"
#include "schema/Session.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <optional>

Form_UT4::Form_UT4(Session& session, QWidget* parent)
    : MaintenanceScreen(session, parent, QStringLiteral("Form_UT4"),
                        QStringLiteral("ルテナ　データベースの復旧"), QSize(6015, 3285), HelpTopic)
{
    QFont windowFont = look::font(10);
    windowFont.setPointSizeF(9.75);
    setFont(windowFont);
    // Tab order: 実行, 閉じる, then the label.
    addButtons(2400, 3240, 4680, QStringLiteral("データベースの復旧を試みます。"));
    addLabel(QRect(240, 360, 5535, 1815));
    Label1->setFont(look::font(9));
    Form_Load();
}

QString Form_UT4::labelText()
{
    return QStringLiteral(
        "　「WQSD13.mdb」ファイルの復旧を試みます。\n"
        "　データベースが壊れた時だけ、実行してください。\n"
        "\n"
        "　データの書き込み中に、停電やエラーなどによって処理が中断された場合、データが完全に更新"
        "されず、一部が壊れてしまう場合があります。\n"
        "　この機能を実行することで、更新途中の矛盾を解消し、データベースを修復します。\n"
        "　この機能を実行しても、データが復旧できない場合には、バックアップまたは、初期状態の"
        "「WQSD13.mdb」ファイルを「DATA」フォルダの中に入れ直してください。");
}

void Form_UT4::Form_Load()
{
    Label1->setText(labelText());
    // The substitute font runs a little taller than the one the layout was made
    // for: the label may reach down to the buttons rather than cut its last line.
    const int room = twips::toPixels(2400 - 360);
    const int needed = Label1->heightForWidth(Label1->width());
    // The label only grows, and never past the room above the buttons. A label that already fits
    // keeps its designed height.
    if (needed > Label1->height())
        Label1->resize(Label1->width(), std::min(needed, room));
    unsetCursor();
}

QString Form_UT4::completionText(const maintenance::RepairReport& report)
{
    QString text = QStringLiteral("処理が完了しました。データの確認をしてください。");
    // An intact file gets the single sentence and no per-table lines.
    if (report.intact)
        return text;
    // A rebuilt file: what each table kept and lost, and where the original is.
    text += QLatin1Char('\n');
    for (const maintenance::RepairReport::Table& t : report.tables) {
        // The damage may have hidden how many rows there were.
        if (t.before < 0) {
            text +=
                QLatin1Char('\n') +
                QStringLiteral("%1: %2 件を復旧、失った件数は不明").arg(t.table).arg(t.recovered);
            continue;
        }
        // Lost rows are before minus recovered, floored at zero. With 120 before and 117
        // recovered, 3 are lost. With 125 recovered, 0 are lost rather than −5.
        text += QLatin1Char('\n') + QStringLiteral("%1: %2 件を復旧、%3 件を失いました")
                                        .arg(t.table)
                                        .arg(t.recovered)
                                        .arg(std::max<qint64>(t.before - t.recovered, 0));
    }
    // The path of the damaged original is added only when the report names one.
    if (!report.damagedCopy.isEmpty())
        text += QStringLiteral("\n\n壊れていた元のファイル: ") +
                QDir::toNativeSeparators(report.damagedCopy);
    return text;
}

void Form_UT4::Command1_Click()
{
    if (!MessageService::confirm(QStringLiteral("データベースを修復を試みます。よろしいですか。")))
        return;
    bool closed = false;
    std::optional<HourglassCursor> hourglass;
    try {
        // Unlike compaction, there is no step before closing, so the hourglass comes first.
        hourglass.emplace();
        m_session.closeSysDB();
        closed = true;
        const maintenance::RepairReport report =
            maintenance::Repair(m_session.DBPath, m_session.DBPassword).run();
        MessageService::notice(completionText(report));
        maintenance::reopenSystemDatabase(m_session);
    } catch (const db::Error& e) {
        // The cursor is restored before the error box appears.
        hourglass.reset();
        MessageService::error(e);
        // SysDB is reopened only if this click had closed it.
        if (closed)
            maintenance::reopenAfterFailure(m_session);
    }
}
