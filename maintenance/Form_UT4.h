#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The repair screen: has the engine repair the system database after an
// interrupted write, closing SysDB around the work and opening it again, shared.
class Form_UT4 : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpTopic = 7;

    explicit Form_UT4(QWidget* parent = nullptr);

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
