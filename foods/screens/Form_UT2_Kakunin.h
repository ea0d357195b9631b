#pragma once

#include <QDialog>

class Form_UT2;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// Asks whether a food that is still used may be deleted; shows where it is
// used. The answer goes into the list screen's SakuJoFlg.
class Form_UT2_Kakunin : public QDialog {
    Q_OBJECT

public:
    // Opening counts as skipping until 削　除 is chosen.
    explicit Form_UT2_Kakunin(Form_UT2& list);
    ~Form_UT2_Kakunin() override;

    QPlainTextEdit* Text3 = nullptr; // name, line break, sub-division
    QLabel* Label5 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text1 = nullptr; // dish uses
    QLabel* Label3 = nullptr;
    QLineEdit* Text2 = nullptr; // diet-record uses
    QListWidget* List1 = nullptr;
    QListWidget* List2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Command1 = nullptr; // 削　除
    QPushButton* Command2 = nullptr; // スキップ

    void Command1_Click();
    void Command2_Click();

private:
    Form_UT2& m_list;
};
