#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for another dish name when the target has the name already. The caller
// sets the caption, the message and DishName; Result is true when a new name
// was confirmed, which is then in DishName.
class Form_Input : public QDialog {
    Q_OBJECT

public:
    static constexpr int HelpTopic = 5;
    static constexpr int MaxNameLength = 15;

    explicit Form_Input(QWidget* parent = nullptr);

    static QString captionText();
    static QString messageText();
    static QString tooLongText();

    // Shows the dialog for a clash of name and returns the new name, or
    // nullopt when the user skipped or closed it.
    static std::optional<QString> ask(const QString& name, QWidget* parent);

    // Fills the box from DishName and clears Result, as loading does.
    void Form_Load();

    void Command1_Click();
    void Command2_Click();

    QString DishName;
    bool Result = false;

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
};
