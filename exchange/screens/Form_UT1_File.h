#pragma once

#include <QDialog>

class DriveListBox;
class ExchangeScreen;
class FileListBox;
class FolderListBox;
class QPushButton;

// The option-file chooser of both exchange screens: drive, folder and file
// lists, 選択, キャンセル and 新規. A valid choice calls the screen back
// (G_R_Iti_Set, ButtonOnOff(true), its label) and closes; anything refused
// leaves the screen as it was and the chooser open.
class Form_UT1_File : public QDialog {
    Q_OBJECT

public:
    static constexpr int HelpTopic = 8;

    // screen is called back when OyaForm is 1 or 2; it may be null.
    Form_UT1_File(ExchangeScreen* screen, QWidget* parent = nullptr);

    // Which screen opened the chooser: 1 dishes, 2 foods; set before it is shown.
    qint16 OyaForm = 0;
    // The full path of the file last chosen here, empty after a refusal by name;
    // the screen keeps its own copy of the file it shows.
    QString ExternalDBPath;

    static QString systemFileText(const QString& name);
    // The settings key of the folder last used ("StUp"/"GRDBPath").
    static QString lastFolder();

    void SelectExternalFile();
    void File1_Click(const QString& name);
    void Command3_Click();
    // Puts the lists on the folder where the new-file window made a file.
    void showNewFile(const QString& drive, const QString& folder);

    DriveListBox* Drive1 = nullptr;
    FolderListBox* Dir1 = nullptr;
    FileListBox* File1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;

private:
    void Form_Load();

    ExchangeScreen* m_screen;
};
