#pragma once

#include <QDialog>

class DriveListBox;
class FolderListBox;
class Form_UT1_File;
class QLabel;
class QLineEdit;
class QPushButton;

// Makes a new, empty option file in the folder shown and points the chooser
// at that folder; the user then chooses the file there.
class Form_UT1_New : public QDialog {
    Q_OBJECT

public:
    static constexpr int HelpTopic = 8;

    explicit Form_UT1_New(Form_UT1_File& chooser);

    // The name as it will be created: blanks gone, ".mdb" added unless it ends
    // in ".mdb" or ".MDB". Empty for a blank name.
    static QString completeName(const QString& typed);

    void Command1_Click();

    DriveListBox* Drive1 = nullptr;
    FolderListBox* Dir1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

private:
    Form_UT1_File& m_chooser;
};
