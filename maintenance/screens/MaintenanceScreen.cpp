/*
 * Holds what the compaction and repair dialogs share. The constructor sets the object name, title,
 * size and help topic, converting the size from twips. Subclass constructors then call
 * addButtons() and addLabel(); until they do, Command1, Command2 and Label1 stay null. 実行 calls
 * the subclass's Command1_Click and 閉じる rejects the dialog. showEvent centres the window on its
 * first showing only.
 */
#include "maintenance/screens/MaintenanceScreen.h"

#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/Twips.h"

#include <QLabel>
#include <QPushButton>

MaintenanceScreen::MaintenanceScreen(Session& session, QWidget* parent, const QString& name,
                                     const QString& title, QSize client, int helpTopic)
    : QDialog(parent), m_session(session)
{
    setObjectName(name);
    setWindowTitle(title);
    resize(twips::size(client.width(), client.height()));
    look::setWindowBackground(this);
    HelpLauncher::setHelpTopic(this, helpTopic);
}

void MaintenanceScreen::addButtons(int top, int runLeft, int closeLeft, const QString& runTip)
{
    // Both buttons share the top position and the fixed 975 × 615 twip size.
    auto button = [this, top](const QString& name, const QString& caption, int left,
                              const QString& tip) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setGeometry(twips::rect(left, top, 975, 615));
        b->setToolTip(tip);
        // With auto-default off, Enter does not press whichever button has focus.
        b->setAutoDefault(false);
        look::setGraphicalStyle(b);
        return b;
    };
    Command1 = button(QStringLiteral("Command1"), QStringLiteral("実行"), runLeft, runTip);
    Command2 = button(QStringLiteral("Command2"), QStringLiteral("閉じる"), closeLeft,
                      QStringLiteral("ユーテリティメニューに戻ります。"));
    setTabOrder(Command1, Command2);
    // The lambda calls through the virtual, so the subclass's override runs.
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void MaintenanceScreen::addLabel(const QRect& twipsRect)
{
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(
        twips::rect(twipsRect.x(), twipsRect.y(), twipsRect.width(), twipsRect.height()));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void MaintenanceScreen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first showing centres the window. Later showings keep wherever the window was
    // moved.
    if (!m_centred) {
        m_centred = true;
        look::centreOnScreen(this);
    }
}
