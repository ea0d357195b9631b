/*
 * Builds the option-file chooser: drive, folder and file lists chained so a drive change moves the
 * folder list and a folder change moves the file list, starting in the folder last stored under
 * StUp/GRDBPath. Choosing a file, by 選択 or a double-click, refuses an empty choice and the system
 * database, checks that a non-legacy file opens as an option file, stores the folder, calls the
 * screen back when OyaForm is 1 or 2 and accepts. 新規 opens Form_UT1_New, which calls showNewFile
 * to move the lists to the folder where it created a file.
 */
#include "exchange/screens/Form_UT1_File.h"

#include "exchange/OptionFile.h"
#include "exchange/screens/ExchangeScreen.h"
#include "exchange/screens/Form_UT1_New.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/desktop/DriveListBox.h"
#include "platform/desktop/FileListBox.h"
#include "platform/desktop/FileLookup.h"
#include "platform/desktop/FolderListBox.h"
#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ModalSeam.h"
#include "platform/desktop/Settings.h"
#include "platform/desktop/Twips.h"
#include "platform/legacy/JetFile.h"
#include "schema/Schema.h"

#include <QDir>
#include <QPushButton>

namespace {

// The same section and key are written by Form_UT1_New with its own literals, so both must stay in
// step.
const QString Section = QStringLiteral("StUp");
const QString Key = QStringLiteral("GRDBPath");

void remember(const QString& folder)
{
    // Stored with native separators; Form_Load turns them back with fromNativeSeparators.
    Settings::save(Settings::programName(), Section, Key, QDir::toNativeSeparators(folder));
}

} // namespace

Form_UT1_File::Form_UT1_File(ExchangeScreen* screen, QWidget* parent)
    : QDialog(parent), m_screen(screen)
{
    setObjectName(QStringLiteral("Form_UT1_File"));
    setWindowTitle(QStringLiteral("外部ＤＢ選択"));
    HelpLauncher::setHelpTopic(this, HelpTopic);
    look::setWindowBackground(this);
    setFixedSize(twips::size(5880, 4260));

    Drive1 = new DriveListBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(twips::rect(120, 120, 2760, 315));
    Dir1 = new FolderListBox(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(twips::rect(120, 540, 2760, 2940));
    File1 = new FileListBox(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setGeometry(twips::rect(3000, 120, 2760, 3360));
    // Only files ending in .mdb are listed.
    File1->setPattern(QStringLiteral("*.mdb"));

    auto button = [this](const char* name, const char16_t* caption, int left) {
        auto* b = new QPushButton(QString::fromUtf16(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(twips::rect(left, 3660, 1215, 435));
        // With autoDefault off, a focused button does not become the dialog's default, so Enter
        // does not press it.
        b->setAutoDefault(false);
        look::setGraphicalStyle(b);
        return b;
    };
    Command3 = button("Command3", u"新　規", 120);
    Command1 = button("Command1", u"選　択", 3000);
    Command2 = button("Command2", u"キャンセル", 4545);

    connect(Drive1, &DriveListBox::driveChanged, this, [this] {
        // A drive that the folder list cannot open is reported with NotValidPath and the drive
        // text.
        if (!Dir1->setPath(Drive1->drive()))
            MessageService::error(db::err::NotValidPath,
                                  db::describe(db::err::NotValidPath, Drive1->drive()));
    });
    connect(Dir1, &FolderListBox::pathChanged, this, [this] { File1->setPath(Dir1->path()); });
    connect(File1, &FileListBox::fileClicked, this, &Form_UT1_File::File1_Click);
    // A double-click chooses the file just as 選択 does.
    connect(File1, &FileListBox::fileDoubleClicked, this, [this] { SelectExternalFile(); });
    connect(Command1, &QPushButton::clicked, this, &Form_UT1_File::SelectExternalFile);
    // Cancelling leaves ExternalDBPath as it was.
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3, &QPushButton::clicked, this, &Form_UT1_File::Command3_Click);

    Form_Load();
}

QString Form_UT1_File::systemFileText(const QString& name)
{
    return name + QStringLiteral("は、システムファイルなので選択できません。");
}

QString Form_UT1_File::lastFolder()
{
    // Falls back to the relative folder "data" when nothing has been stored.
    return Settings::get(Settings::programName(), Section, Key, QStringLiteral("data"));
}

void Form_UT1_File::Form_Load()
{
    // A remembered folder that is gone leaves the lists where they start;
    // one spelled in another letter case ("data" for "Data") is the same folder.
    const QString folder = lastFolder();
    // An empty result means no such folder was found, and the stored text is used unchanged.
    const QString found = existingFolderIgnoringCase(folder);
    Dir1->setPath(QDir::fromNativeSeparators(found.isEmpty() ? folder : found));
    File1->setPath(Dir1->path());
}

void Form_UT1_File::showNewFile(const QString& drive, const QString& folder)
{
    Drive1->setDrive(drive);
    Dir1->setPath(folder);
    File1->setPath(folder);
    // Re-reads the folder so the file just created shows in the list.
    File1->refresh();
}

void Form_UT1_File::File1_Click(const QString& name)
{
    // A click on this name only shows the notice; the folder is not stored.
    if (name == QLatin1String("WQSD130.mdb")) {
        MessageService::notice(systemFileText(name));
        return;
    }
    // Any other click stores the folder at once, before the file is chosen.
    remember(Dir1->path());
}

void Form_UT1_File::SelectExternalFile()
{
    const QString name = File1->fileName();
    if (name.isEmpty()) {
        ExternalDBPath.clear();
        MessageService::notice(QStringLiteral("ファイルを選択してください。"));
        return;
    }
    if (name == schema::SystemDatabaseName) {
        ExternalDBPath.clear();
        MessageService::notice(systemFileText(name));
        return;
    }
    const QString folder = File1->path();
    // QDir puts exactly one separator between folder and name, the root included.
    ExternalDBPath = QDir(folder).filePath(name);
    try {
        // A legacy file is checked by the screen, on the copy it converts.
        if (legacy::jetFormat(ExternalDBPath) == legacy::JetFormat::None) {
            auto option = OptionFile::open(ExternalDBPath, OptionFile::Use::Read);
            // A file that does not open as an option file is refused, but ExternalDBPath keeps its
            // path here, unlike the refusals by name above.
            if (!option) {
                MessageService::notice(OptionFile::notOptionFileText());
                return;
            }
            option->Close();
        }
        remember(folder);
        // With the default OyaForm of 0 the screen is not touched; the dialog still accepts with
        // ExternalDBPath set.
        if (m_screen && (OyaForm == 1 || OyaForm == 2)) {
            m_screen->G_R_Iti_Set(ExternalDBPath);
            m_screen->ButtonOnOff(true);
            m_screen->setOptionLabel(name);
        }
        accept();
    } catch (const db::Error& e) {
        MessageService::error(e);
    } catch (const std::bad_alloc&) {
        // An allocation failure is reported as OutOfMemory and the chooser stays open.
        MessageService::error(db::err::OutOfMemory, db::describe(db::err::OutOfMemory));
    }
}

void Form_UT1_File::Command3_Click()
{
    // The new-file window takes this chooser as parent and moves its lists through showNewFile
    // once a file is made.
    Form_UT1_New window(*this);
    showModal(window);
}
