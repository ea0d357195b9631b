#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The compaction screen: rewrites the system database without its unused
// space, closing SysDB around the work and opening it again, shared.
class Form_UT3 : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpTopic = 6;

    explicit Form_UT3(QWidget* parent = nullptr);

    static QString labelText();

    QLabel* Label1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

    void Command1_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    bool m_centred = false;
};
