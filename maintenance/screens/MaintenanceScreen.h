#pragma once

#include <QDialog>

class Session;

class QLabel;
class QPushButton;

// What the compaction and repair screens share: an explanation, 実行 and
// 閉じる, the look, and a place in the middle of the screen.
// Its controls carry their designer names as object names.
class MaintenanceScreen : public QDialog {
    Q_OBJECT
public:
    virtual void Command1_Click() = 0;

protected:
    // Sizes in twips; buttonTop is where both buttons stand.
    MaintenanceScreen(Session& session, QWidget* parent, const QString& name, const QString& title,
                      QSize client, int helpTopic);
    // 実行 at runLeft and 閉じる at closeLeft, 975 × 615 twips each.
    void addButtons(int top, int runLeft, int closeLeft, const QString& runTip);
    void addLabel(const QRect& twipsRect);

    void showEvent(QShowEvent* event) override;

    QLabel* Label1 = nullptr;
    QPushButton* Command1 = nullptr; // 実行
    QPushButton* Command2 = nullptr; // 閉じる
    Session& m_session;

private:
    bool m_centred = false;
};
