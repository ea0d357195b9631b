#pragma once

#include "exchange/FoodNames.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a new 食品群, 食品名 and 細分 when a food being copied clashes with
// one in the target. The caller sets the caption and Label1; the answer is in
// Result and names.
class Form_Input_2 : public QDialog {
    Q_OBJECT

public:
    static constexpr int HelpTopic = 2;
    static constexpr int MaxNameLength = 15;

    // Loads the inputs from the names; Result is false until Ｏ　Ｋ succeeds.
    Form_Input_2(const FoodNames& names, QWidget* parent = nullptr);
    ~Form_Input_2() override;

    // The caption and message the copies give the dialog.
    static QString clashCaption();
    static QString clashMessage();

    // Shows the dialog for a clash and returns the new names, or nullopt when
    // the user skipped or closed it.
    static std::optional<FoodNames> ask(const FoodNames& clashing, QWidget* parent);

    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command1 = nullptr; // Ｏ　Ｋ
    QPushButton* Command2 = nullptr; // スキップ

    // True once the user confirmed valid names.
    bool Result = false;
    FoodNames names;

    void Command1_Click();
    void Command2_Click();
};
