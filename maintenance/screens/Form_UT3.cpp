/*
 * Runs the compaction of the system database from a confirmation dialog. The constructor lays out
 * the label and buttons in twips, then fills the label. Command1_Click removes any leftover work
 * file while SysDB is still open, so a failure there leaves the session untouched. It then closes
 * SysDB, compacts the file, and reopens SysDB. The closed flag decides whether a failure also
 * calls reopenAfterFailure.
 */
#include "maintenance/screens/Form_UT3.h"

#include "maintenance/Compaction.h"
#include "maintenance/SystemDatabase.h"
#include "platform/db/DbError.h"
#include "platform/desktop/HourglassCursor.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "schema/Session.h"

#include <QLabel>
#include <QPushButton>
#include <optional>

Form_UT3::Form_UT3(Session& session, QWidget* parent)
    : MaintenanceScreen(session, parent, QStringLiteral("Form_UT3"),
                        QStringLiteral("ルテナ　データベースの最適化"), QSize(6165, 2550),
                        HelpTopic)
{
    // Tab order: the label, then 実行 and 閉じる.
    addLabel(QRect(240, 360, 5775, 1215));
    QFont labelFont = look::font(10);
    // The label is set to 9.75 points rather than the 10 that look::font returned.
    labelFont.setPointSizeF(9.75);
    Label1->setFont(labelFont);
    addButtons(1800, 3480, 4920, QStringLiteral("最適化を行います。"));
    Command1->setFont(look::font(12));
    Command2->setFont(look::font(12));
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

void Form_UT3::Command1_Click()
{
    if (!MessageService::confirm(QStringLiteral("データベースを最適化します。よろしいですか。")))
        return;
    bool closed = false;
    std::optional<HourglassCursor> hourglass;
    try {
        maintenance::Compaction compaction(m_session.DBPath, m_session.DBPassword);
        // A work file of an earlier run goes first; failing here changes nothing.
        compaction.removeLeftover();
        // The hourglass appears only once the leftover step has passed.
        hourglass.emplace();
        m_session.closeSysDB();
        closed = true;
        compaction.run();
        MessageService::notice(QStringLiteral("データベースは最適化されました。"));
        // Reached only after the compaction and its notice have completed.
        maintenance::reopenSystemDatabase(m_session);
    } catch (const db::Error& e) {
        // The cursor is restored before the error box appears.
        hourglass.reset();
        MessageService::error(e);
        // A failure before SysDB was closed needs no reopening.
        if (closed)
            maintenance::reopenAfterFailure(m_session);
    }
}
