#include "shell/F_FileSel.h"

#include "platform/desktop/ControlLoader.h"
#include "platform/desktop/FileLookup.h"
#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/Settings.h"
#include "platform/desktop/StatusLine.h"
#include "platform/desktop/Twips.h"
#include "schema/Schema.h"
#include "schema/Session.h"
#include "shell/Form_UT0.h"
#include "shell/GetDBPath.h"

#include <QDir>
#include <QFont>
#include <QPushButton>
#include <QVariant>

namespace {

constexpr int HelpTopic = 1;
constexpr int StatusBarHeight = 255;
// The name the file box proposes; the name accepted is schema::SystemDatabaseName
// in any letter case.
const QString ProposedName = QStringLiteral("WQSD13.MDB");

} // namespace

// m_menu is held as a reference, so the menu window, which is also the Qt parent, must outlive the
// dialog.
F_FileSel::F_FileSel(Form_UT0& menu) : QDialog(&menu), m_menu(menu)
{
    setObjectName(QStringLiteral("F_FileSel"));
    setWindowTitle(QStringLiteral("ルテナ－システム設定"));
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    look::setWindowBackground(this);
    HelpLauncher::setHelpTopic(this, HelpTopic);
    setFixedSize(twips::size(6600, 4860));

    QString errorText;
    int errorNumber = 0;
    // The box is created by its identifier. When that fails, the error number and text are shown
    // and the dialog is built without it, so every use of MyCtrl_FileBox1 checks for null.
    MyCtrl_FileBox1 = ControlLoader::createControl(QStringLiteral("Foldkit.MyCtrl_FileBox"), this,
                                                   &errorText, &errorNumber);
    if (MyCtrl_FileBox1) {
        MyCtrl_FileBox1->setObjectName(QStringLiteral("MyCtrl_FileBox1"));
        MyCtrl_FileBox1->setGeometry(twips::rect(0, 0, 6615, 3855));
        // Calls through the meta-object, since the box is only known as a QWidget here; the
        // string-based connect below is likewise the only link to its notices.
        QMetaObject::invokeMethod(MyCtrl_FileBox1, "setPropertyMap",
                                  Q_ARG(QVariantMap, fileBoxDesignProperties()));
        connect(MyCtrl_FileBox1, SIGNAL(noticeRequested(QString, QString)), this,
                SLOT(showNotice(QString)));
    } else {
        MessageService::error(errorNumber, errorText);
    }

    Command2 = new QPushButton(QStringLiteral("選　択"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twips::rect(3360, 3960, 1215, 495));
    look::setGraphicalStyle(Command2);
    Command1 = new QPushButton(QStringLiteral("閉じる"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twips::rect(5160, 3960, 1215, 495));
    look::setGraphicalStyle(Command1);
    if (MyCtrl_FileBox1)
        setTabOrder(MyCtrl_FileBox1, Command2);
    setTabOrder(Command2, Command1);

    StBar1 = new StatusLine(this);
    StBar1->setObjectName(QStringLiteral("StBar1"));
    look::setStatusBarLook(StBar1);

    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);

    // Form_Load runs after every widget exists, because it writes to StBar1 and to the box.
    Form_Load();
    // Centred on the menu window.
    move(menu.geometry().center() - rect().center());
}

QVariantMap F_FileSel::fileBoxDesignProperties()
{
    return {
        {QStringLiteral("Pattern"), QStringLiteral("*.mdb")},
        {QStringLiteral("Font"), QFont(look::MsPGothic, 9)},
    };
}

void F_FileSel::showNotice(const QString& text)
{
    MessageService::notice(text);
}

QString F_FileSel::fileBoxText(const char* property) const
{
    return MyCtrl_FileBox1 ? MyCtrl_FileBox1->property(property).toString() : QString();
}

void F_FileSel::Form_Load()
{
    StBar1->setText(QStringLiteral("ルテナデータベースファイルを指定してください。"));
    if (!MyCtrl_FileBox1)
        return;
    QString folder = GetDBPath();
    // A database path ending in the proposed name, in any letter case, is cut back to its folder,
    // so ".../wqsd13.mdb" becomes ".../"; any other path is passed on whole.
    if (folder.endsWith(ProposedName, Qt::CaseInsensitive))
        folder.chop(ProposedName.size());
    MyCtrl_FileBox1->setProperty("mn_Path", folder);
    MyCtrl_FileBox1->setProperty("mn_FileName", ProposedName);
    bool found = false;
    // mn_Find_Check reports whether the box found the proposed file; if it did not, the box starts
    // in the working directory instead.
    QMetaObject::invokeMethod(MyCtrl_FileBox1, "mn_Find_Check", Q_RETURN_ARG(bool, found));
    // Start-up made the working directory the program's folder.
    if (!found)
        MyCtrl_FileBox1->setProperty("mn_Path", QDir::currentPath());
}

void F_FileSel::Command2_Click()
{
    const QString fileName = fileBoxText("mn_FileName");
    // Without a file box fileBoxText returns an empty string, so this notice is all the button
    // does.
    if (fileName.isEmpty()) {
        MessageService::notice(QStringLiteral("ＤＢファイルを指定してください。"));
        return;
    }
    if (fileName.compare(schema::SystemDatabaseName, Qt::CaseInsensitive) != 0) {
        MessageService::notice(
            QStringLiteral("ルテナのＤＢファイル（WQSD13.mdb）を選択してください。"));
        return;
    }
    // The folder and the name are joined exactly as the box returns them, with no separator added.
    const QString chosen = fileBoxText("mn_Path") + fileName;
    // The name was accepted in any letter case; the file on disk may be spelled
    // differently, and this file system tells the two apart.
    const QString onDisk = existingFileIgnoringCase(chosen);
    Session& session = m_menu.session();
    session.DBPath = onDisk.isEmpty() ? chosen : onDisk;
    // The open system database is closed before DB_Open tries the new path.
    if (session.sysDBOpen())
        session.closeSysDB();
    const bool opened = m_menu.DB_Open();
    // The path is saved whether or not it opened. On failure the menu's buttons are switched off,
    // and the dialog is accepted in both cases.
    Settings::save(Settings::programName(), QStringLiteral("StUp"), QStringLiteral("DBPath"),
                   session.DBPath);
    if (!opened)
        m_menu.ButtonOnOff(false);
    accept();
}

void F_FileSel::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const QRect outer = frameGeometry();
    // While the outer size is below 2000 by 1500 twips, the layout is left as it is.
    if (outer.height() < twips::toPixels(2000) || outer.width() < twips::toPixels(1500))
        return;
    const int innerWidth = width();
    const int innerHeight = height();
    const int statusHeight = twips::toPixels(StatusBarHeight);
    StBar1->setGeometry(0, innerHeight - statusHeight, innerWidth, statusHeight);
    const int buttonTop = innerHeight - Command1->height() - statusHeight - twips::toPixels(120);
    Command1->move(innerWidth - Command1->width() - twips::toPixels(120), buttonTop);
    Command2->move(innerWidth - 2 * Command1->width() - twips::toPixels(600), buttonTop);
    if (MyCtrl_FileBox1)
        MyCtrl_FileBox1->resize(
            innerWidth,
            std::max(0, innerHeight - statusHeight - Command2->height() - twips::toPixels(240)));
}
