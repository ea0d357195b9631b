#pragma once

#include "foods/FoodEntry.h"

#include <QDialog>
#include <array>

class Session;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace db {
class Database;
}

// The entry form for one food: new, change of the list's current food, or a
// new food copied from the list's current row.
class Form_UT2_Tuika : public QDialog {
    Q_OBJECT

public:
    static constexpr int HelpTopic = 4;
    static constexpr int BoxCount = FoodEntry::Count; // Text1(0 ... 45), no Text1(1)
    static constexpr int UnitCount = 38;              // Text3(0 ... 37)

    // What the list gives the form: the mode and, to change or copy, the food
    // and its row's cells.
    struct Request {
        EntryMode mode = EntryMode::New;
        qint32 foodId = 0;
        FoodEntry row;
    };

    Form_UT2_Tuika(Session& session, const Request& request, QWidget* parent = nullptr);
    ~Form_UT2_Tuika() override;

    // Fills the boxes for the mode. False when the form must not open: the food
    // to change is no longer in the database (the user has been told).
    bool Form_Load();

    // The checks before a save, in their order; shows the first failure's
    // message, moves the focus to its box and returns false.
    bool Input_Check();

    // The texts of the boxes, the food group's as Text1(1).
    FoodEntry entry() const;

    static QString unitOf(int k); // the unit of numeric box k, empty for others
    // The question before Escape throws typed values away.
    static QString discardQuestion();

    EntryMode ED_Mode() const { return m_request.mode; }
    qint32 EditID() const { return m_request.foodId; }

    void Command1_Click();
    void Command2_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void loadEntry(const FoodEntry& entry);
    void setGroup(const QString& group);
    void lockIdentity();
    void focusBox(int k);
    // Labels of one size: a name wider than its place takes room to its left.
    void fitLabels();

    std::array<QLineEdit*, BoxCount> Text1{}; // Text1[1] is null: the group is Combo1
    QComboBox* Combo1 = nullptr;
    std::array<QLabel*, BoxCount> Text2{};
    std::array<QLabel*, UnitCount> Text3{};
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

    Session& m_session;
    Request m_request;
    FoodEntry m_loaded; // the boxes as the form opened
};
