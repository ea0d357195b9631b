#pragma once

#include <QDialog>

struct FoodUsage;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// Asks whether a food that is still used may be deleted; shows where it is
// used. The answer is the dialog's result: Accepted deletes the food, anything
// else (スキップ, the close box) keeps it.
class Form_UT2_Kakunin : public QDialog {
    Q_OBJECT

public:
    Form_UT2_Kakunin(const QString& name, const QString& subdivision, const FoodUsage& usage,
                     QWidget* parent = nullptr);
    ~Form_UT2_Kakunin() override;

    void Command1_Click();
    void Command2_Click();

private:
    // Each line of a usage list shows whole: no horizontal scroll bar.
    static void fitLines(QListWidget* list);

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
};
