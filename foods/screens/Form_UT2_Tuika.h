#pragma once

#include "foods/FoodEntry.h"

#include <QDialog>
#include <array>

class Form_UT2;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The entry form for one food: new (mode 1), change of the list's current food
// (mode 2) or a new food copied from the list's current row (mode 3).
class Form_UT2_Tuika : public QDialog {
    Q_OBJECT

public:
    static constexpr int HelpTopic = 4;
    static constexpr int BoxCount = FoodEntry::Count; // Text1(0 ... 45), no Text1(1)
    static constexpr int UnitCount = 38;              // Text3(0 ... 37)

    explicit Form_UT2_Tuika(Form_UT2& list);
    ~Form_UT2_Tuika() override;

    // Fills the boxes for ED_Mode. False when the form must not open: the food
    // to change is no longer in the database (the user has been told).
    bool Form_Load();

    // The checks before a save, in their order; shows the first failure's
    // message, moves the focus to its box and returns false.
    bool Input_Check(int mode);

    // The texts of the boxes, the food group's as Text1(1).
    FoodEntry entry() const;

    static QString unitOf(int k); // the unit of numeric box k, empty for others

    qint16 ED_Mode = 0;
    qint32 EditID = 0;

    std::array<QLineEdit*, BoxCount> Text1{}; // Text1[1] is null: the group is Combo1
    QComboBox* Combo1 = nullptr;
    std::array<QLabel*, BoxCount> Text2{};
    std::array<QLabel*, UnitCount> Text3{};
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

    void Command1_Click();
    void Command2_Click();

private:
    void loadFromGrid(int row);
    void loadEntry(const FoodEntry& entry);
    void setGroup(const QString& group);
    void lockIdentity();
    void focusBox(int k);

    Form_UT2& m_list;
};
