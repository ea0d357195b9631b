/*
 * Builds the window that creates a new, empty option file. It opens on the chooser's folder,
 * completes the typed name with ".mdb", refuses names that are separators or dot names and names
 * already present in the folder in any letter case, then creates the file under an hourglass
 * cursor. On success it stores the folder under StUp/GRDBPath, moves the chooser's lists there and
 * closes; a db::Error is shown and leaves the window open.
 */
#include "exchange/screens/Form_UT1_New.h"

#include "exchange/DishList.h"
#include "exchange/screens/Form_UT1_File.h"
#include "platform/db/DbError.h"
#include "platform/desktop/DriveListBox.h"
#include "platform/desktop/FileListBox.h"
#include "platform/desktop/FileLookup.h"
#include "platform/desktop/FolderListBox.h"
#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/HourglassCursor.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/Settings.h"
#include "platform/desktop/Twips.h"
#include "schema/FieldRoutines.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Form_UT1_New::Form_UT1_New(Form_UT1_File& chooser) : QDialog(&chooser), m_chooser(chooser)
{
    setObjectName(QStringLiteral("Form_UT1_New"));
    setWindowTitle(QStringLiteral("外部料理ファイル　新規作成"));
    HelpLauncher::setHelpTopic(this, HelpTopic);
    look::setWindowBackground(this);
    setFixedSize(twips::size(5880, 4020));

    Drive1 = new DriveListBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(twips::rect(120, 120, 2760, 315));
    Dir1 = new FolderListBox(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(twips::rect(120, 540, 2760, 3300));
    Label1 = new QLabel(QStringLiteral("新規の外部DBファイル名を指定してください。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setGeometry(twips::rect(3000, 120, 2760, 615));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twips::rect(3000, 840, 2760, 375));
    Label2 = new QLabel(QStringLiteral("入力例）　Ｒｙｏｕｒｉ"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twips::rect(3000, 1320, 2760, 255));

    auto button = [this](const char* name, const char16_t* caption, int top, const char16_t* tip) {
        auto* b = new QPushButton(QString::fromUtf16(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(twips::rect(3600, top, 1575, 495));
        b->setToolTip(QString::fromUtf16(tip));
        b->setAutoDefault(false);
        look::setGraphicalStyle(b);
        return b;
    };
    Command1 = button("Command1", u"作　成", 2400, u"外部料理ファイルを作成します。");
    Command2 = button("Command2", u"キャンセル", 3120, u"何もせず、前画面へ戻ります。");
    connect(Command1, &QPushButton::clicked, this, &Form_UT1_New::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);

    // The drive picked here does not move the folder list.
    Drive1->setDrive(chooser.Dir1->path());
    // Opens on the folder the chooser shows.
    Dir1->setPath(chooser.Dir1->path());
    Text1->clear();
}

QString Form_UT1_New::completeName(const QString& typed)
{
    QString name = DishList::trimBlanks(typed);
    // A name of blanks only comes back empty, which Command1_Click refuses.
    if (name.isEmpty())
        return name;
    // The tail is compared in only two spellings: "Ryouri" becomes "Ryouri.mdb", "x.MDB" stays as
    // typed, and "x.Mdb" becomes "x.Mdb.mdb".
    const QString tail = name.right(4);
    if (tail != QLatin1String(".mdb") && tail != QLatin1String(".MDB"))
        name += QStringLiteral(".mdb");
    return name;
}

void Form_UT1_New::Command1_Click()
{
    const QString name = completeName(Text1->text());
    if (name.isEmpty()) {
        MessageService::notice(QStringLiteral("ファイル名を入力してください。"));
        return;
    }
    // The completed name is written back so the box shows the name that is created.
    Text1->setText(name);
    const QString folder = Dir1->path();
    try {
        // A name is a name, not a way into another folder.
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
            name == QLatin1String("..") || name == QLatin1String("."))
            db::raise(db::err::NotValidPath, name);
        // db::raise throws, so a refused name lands in the catch below and is shown as an error.
        const QString path = QDir(folder).filePath(name);
        // The check ignores letter case: "ryouri.mdb" is refused when "RYOURI.MDB" is there.
        if (entryExistsIgnoringCase(folder, name)) {
            MessageService::notice(
                QStringLiteral("同じ名前のファイルが存在しています。名前を変えてください。"));
            return;
        }
        {
            // The block ends the hourglass as soon as CreateExternalDB returns or throws, before
            // any message is shown.
            HourglassCursor hourglass;
            CreateExternalDB(path);
        }
        // The chooser reads this key, so the next chooser opens on this folder.
        Settings::save(Settings::programName(), QStringLiteral("StUp"), QStringLiteral("GRDBPath"),
                       QDir::toNativeSeparators(folder));
        // The chooser only moves to the folder; the user still picks the new file there.
        m_chooser.showNewFile(Drive1->drive(), folder);
        accept();
    } catch (const db::Error& e) {
        MessageService::error(e);
    }
}
