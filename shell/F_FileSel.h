#pragma once

#include <QDialog>

class Form_UT0;
class QPushButton;
class StatusLine;

// Lets the user point the program at another system database file. The drive,
// folder and file lists are the control library's file box, created by its
// identifier; only strings and colours cross between the two. Accepted once a
// file was chosen and tried, rejected by 閉じる.
class F_FileSel : public QDialog {
    Q_OBJECT
public:
    explicit F_FileSel(Form_UT0& menu);

    // The design-time values stored with the window for its file box.
    static QVariantMap fileBoxDesignProperties();

private Q_SLOTS:
    void showNotice(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void Command2_Click();
    QString fileBoxText(const char* property) const;

    QWidget* MyCtrl_FileBox1 = nullptr; // null when the control library is missing
    QPushButton* Command2 = nullptr;    // 選　択
    QPushButton* Command1 = nullptr;    // 閉じる
    StatusLine* StBar1 = nullptr;
    Form_UT0& m_menu;
};
