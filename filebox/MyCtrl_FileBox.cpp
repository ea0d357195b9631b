/*
 * Builds a file picker from a drive list, a folder list, a file list and a name box, and keeps
 * them in step with the properties mn_Path, mn_FileName, Pattern, Font and the two colors.
 * Choosing a drive moves the folder list to that drive's root. A folder change feeds mn_Path and
 * the file list. Clicking a file or typing sets mn_FileName and emits Change. setMn_Path passes
 * the path through the drive list, the folder list and the file list in turn, and falls back to
 * the library's own folder when a step fails. Properties persist through a property bag, and the
 * constituents' rects are kept in twips and recomputed when the size or font changes.
 */
#include "MyCtrl_FileBox.h"

#include "DriveList.h"
#include "FileList.h"
#include "FolderList.h"
#include "FoldkitVariantBag.h"
#include "PathCase.h"
#include "platform/desktop/Twips.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaClassInfo>
#include <QMetaMethod>
#include <QPalette>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// Pattern's default: writeProperties stores no Pattern equal to it, and readProperties returns it
// when none is stored.
const QString patternDefault = QStringLiteral("*.*");

// One handler is shared by every instance and built on first use; setNoticeHandler replaces it,
// and notice tries it first.
MyCtrl_FileBox::NoticeHandler& noticeHandler()
{
    static MyCtrl_FileBox::NoticeHandler handler;
    return handler;
}

// Lives in the library, so its address tells which file the library was loaded from.
const char libraryAnchor = 0;

// Adds the native separator unless the path already ends in it or in '/'. On Windows, C:\data
// becomes C:\data\, while C:/data/ stays as it is.
QString withSeparator(const QString& path)
{
    if (path.endsWith(QDir::separator()) || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QDir::separator();
}

// (ScaleWidth - 360) / 2 with halves going to the even number.
int halfToEven(int value)
{
    // For example, 4815 gives 2408 (2407.5 goes to the even 2408) and 4813 gives 2406 (2406.5 goes
    // to 2406); even values halve exactly.
    int half = value / 2;
    if (value % 2 != 0 && half % 2 != 0)
        half += value > 0 ? 1 : -1;
    return half;
}

QFont toFont(const QVariant& value, const QFont& fallback)
{
    // A QFont passes through and a string is parsed by QFont::fromString; any other type, or a
    // string that does not parse, gives fallback.
    if (value.metaType() == QMetaType::fromType<QFont>())
        return value.value<QFont>();
    QFont font;
    if (value.metaType() == QMetaType::fromType<QString>() && font.fromString(value.toString()))
        return font;
    return fallback;
}

QColor toColor(const QVariant& value, const QColor& fallback)
{
    QColor color;
    // Integers go through colorFromOle, so 255 gives red 255 with green and blue 0. Any other
    // type, or an invalid result, gives fallback.
    switch (value.metaType().id()) {
    case QMetaType::QColor:
        color = value.value<QColor>();
        break;
    case QMetaType::QString:
        color = QColor::fromString(value.toString());
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        color = MyCtrl_FileBox::colorFromOle(quint32(value.toLongLong()));
        break;
    default:
        break;
    }
    return color.isValid() ? color : fallback;
}

void setBackground(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    // Sets the roles that line edits, lists and combo boxes paint with, so one call colors any
    // constituent.
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button})
        palette.setColor(role, color);
    widget->setPalette(palette);
}

void setForeground(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, color);
    widget->setPalette(palette);
}

// Keeps nested path changes from running away.
class DepthGuard {
public:
    // Counts the nested setMn_Path calls that are running; the destructor takes the count back
    // down on every return path.
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

// Past this many nested setMn_Path calls, a further call returns at once.
constexpr int maxPathDepth = 16;

} // namespace

// The starting rects, in twips, are left, top, width and height; layoutConstituents later fits
// them to the real size.
MyCtrl_FileBox::MyCtrl_FileBox(QWidget* parent)
    : QWidget(parent), m_drive(new DriveList(this)), m_dir(new FolderList(this)),
      m_file(new FileList(this)), m_text(new QLineEdit(this)), m_driveTwips(120, 120, 2415, 300),
      m_dirTwips(120, 480, 2415, 2400), m_fileTwips(2640, 120, 2415, 2790),
      m_textTwips(120, 3000, 4935, 270)
{
    m_drive->setObjectName(QStringLiteral("Drive1"));
    m_dir->setObjectName(QStringLiteral("Dir1"));
    m_file->setObjectName(QStringLiteral("File1"));
    m_text->setObjectName(QStringLiteral("Text1"));
    // This runs before the textChanged connection below, so it neither fills m_fileName nor emits
    // Change.
    m_text->setText(QStringLiteral("FileName"));

    // Until the host sets a folder the lists show the current one.
    m_drive->showDrive(DriveList::volumeOf(m_dir->path()));
    m_file->setPath(m_dir->path());

    connect(m_drive, &DriveList::driveChanged, this, &MyCtrl_FileBox::onDriveChanged);
    connect(m_dir, &FolderList::pathChanged, this, &MyCtrl_FileBox::onFolderChanged);
    connect(m_dir, &FolderList::folderClicked, this, &MyCtrl_FileBox::onFolderClicked);
    connect(m_file, &FileList::fileClicked, this, &MyCtrl_FileBox::onFileClicked);
    connect(m_text, &QLineEdit::textChanged, this, &MyCtrl_FileBox::onTextChanged);

    // Places the constituents at their starting rects, sizes the control, then lays them out for
    // that size and the font's line heights.
    applyGeometry();
    resize(sizeHint());
    layoutConstituents();
}

MyCtrl_FileBox::~MyCtrl_FileBox() = default;

QFont MyCtrl_FileBox::Font() const
{
    return font();
}

void MyCtrl_FileBox::setFontObject(const QFont& font)
{
    // The constituents follow at once; a font that only showed after the next
    // load of the form would look like a setting that did nothing.
    setFont(font);
    for (QWidget* widget : {static_cast<QWidget*>(m_drive), static_cast<QWidget*>(m_dir),
                            static_cast<QWidget*>(m_file), static_cast<QWidget*>(m_text)})
        widget->setFont(font);
    layoutConstituents();
    Q_EMIT propertyChanged(QStringLiteral("Font"));
}

QString MyCtrl_FileBox::Pattern() const
{
    return m_file->pattern();
}

void MyCtrl_FileBox::setPattern(const QString& pattern)
{
    m_file->setPattern(pattern);
    Q_EMIT propertyChanged(QStringLiteral("Pattern"));
}

void MyCtrl_FileBox::setMn_Path(const QString& path)
{
    // Beyond the depth limit the call leaves the lists, m_path and the signals alone.
    if (m_pathDepth >= maxPathDepth)
        return;
    const DepthGuard guard(m_pathDepth);

    const QString requested = withSeparator(PathCase::resolve(path));
    // Stored before applyPath, which passes m_path to the file list. Calls that come back through
    // onFolderChanged during applyPath may rewrite it.
    m_path = requested;
    if (!applyPath(requested)) {
        // A failed move emits no propertyChanged; the lists and m_path end on the library folder
        // instead.
        fallBackToLibraryFolder();
        return;
    }
    Q_EMIT propertyChanged(QStringLiteral("mn_Path"));
}

bool MyCtrl_FileBox::applyPath(const QString& requested)
{
    const QString trimmed = requested.trimmed();
    // An absolute path picks the volume that holds it; a relative one uses the volume of the
    // library folder.
    const QString drive = QDir::isAbsolutePath(trimmed) ? DriveList::volumeOf(trimmed)
                                                        : DriveList::volumeOf(libraryFolder());
    // setDrive refuses a volume it cannot read and leaves the drive list where it was.
    if (!m_drive->setDrive(drive))
        return false;
    // A move to another volume has put the folder list on that volume's root by now;
    // the requested folder is applied after it, so the lists end on that folder.
    if (!m_dir->setPath(requested))
        return false;
    return m_file->setPath(m_path);
}

void MyCtrl_FileBox::fallBackToLibraryFolder()
{
    const QString folder = libraryFolder();
    m_drive->setDrive(DriveList::volumeOf(folder));
    m_dir->setPath(folder);
    m_file->setPath(folder);
    // The lists may not have moved (they were there already); the stored path must
    // still name the folder they show, not the one that failed.
    m_path = withSeparator(FolderList::fullPath(folder));
}

void MyCtrl_FileBox::setMn_FileName(const QString& name)
{
    m_fileName = name;
    // setText fires onTextChanged, which also stores the name and emits Change.
    m_text->setText(name);
    Q_EMIT propertyChanged(QStringLiteral("mn_FileName"));
}

QColor MyCtrl_FileBox::BackColor() const
{
    // Every constituent gets the same colors, so the name box's Base role stands for all of them.
    return m_text->palette().color(QPalette::Base);
}

void MyCtrl_FileBox::setBackColor(const QColor& color)
{
    for (QWidget* widget : constituentsForColor())
        setBackground(widget, color);
    Q_EMIT propertyChanged(QStringLiteral("BackColor"));
}

QColor MyCtrl_FileBox::ForeColor() const
{
    return m_text->palette().color(QPalette::Text);
}

void MyCtrl_FileBox::setForeColor(const QColor& color)
{
    for (QWidget* widget : constituentsForColor())
        setForeground(widget, color);
    Q_EMIT propertyChanged(QStringLiteral("ForeColor"));
}

QList<QWidget*> MyCtrl_FileBox::constituentsForColor() const
{
    return {m_text, m_file, m_dir, m_drive};
}

void MyCtrl_FileBox::Refresh()
{
    repaint();
}

bool MyCtrl_FileBox::mn_Find_Check() const
{
    // m_path ends with a separator after setMn_Path or the fallback, so the name is appended
    // directly. The check holds only for an existing regular file.
    const QFileInfo info(PathCase::resolve(m_path + m_fileName));
    return info.isFile() && info.size() >= 0;
}

void MyCtrl_FileBox::initProperties()
{
    // A new control takes its container's font and starts with no path and no file name. The lists
    // keep the folder they already show.
    const QFont ambient = ambientFont();
    setFont(ambient);
    for (QWidget* widget : {static_cast<QWidget*>(m_drive), static_cast<QWidget*>(m_dir),
                            static_cast<QWidget*>(m_file), static_cast<QWidget*>(m_text)})
        widget->setFont(ambient);
    m_path.clear();
    m_fileName.clear();
    layoutConstituents();
}

void MyCtrl_FileBox::readProperties(FoldkitPropertyBag& bag)
{
    const QString fontKey = QStringLiteral("Font");
    const QString fileNameKey = QStringLiteral("mn_FileName");
    const QFont ambient = ambientFont();
    // A stored font that cannot be read falls back to the ambient font.
    setFont(toFont(bag.ReadProperty(fontKey, ambient), ambient));
    for (QWidget* widget : {static_cast<QWidget*>(m_drive), static_cast<QWidget*>(m_dir),
                            static_cast<QWidget*>(m_file), static_cast<QWidget*>(m_text)})
        widget->setFont(toFont(bag.ReadProperty(fontKey, ambient), ambient));

    m_file->setPattern(bag.ReadProperty(QStringLiteral("Pattern"), patternDefault).toString());
    // An empty name is not stored, so the box must come back empty too, not with a
    // placeholder that the stored name then disagrees with.
    m_text->setText(bag.ReadProperty(fileNameKey, QString()).toString());
    // Restored as saved; the lists stay where they are until the host sets a folder.
    m_path = bag.ReadProperty(QStringLiteral("mn_Path"), QString()).toString();
    // setText above has already copied the text into m_fileName through onTextChanged and emitted
    // Change; this sets the same value again.
    m_fileName = bag.ReadProperty(fileNameKey, QString()).toString();

    // Colors may be stored as QColor, string or integer; the palette defaults are used when none
    // was stored.
    const QColor back = defaultBackColor();
    for (QWidget* widget : constituentsForColor())
        setBackground(widget, toColor(bag.ReadProperty(QStringLiteral("BackColor"), back), back));
    const QColor fore = defaultForeColor();
    for (QWidget* widget : constituentsForColor())
        setForeground(widget, toColor(bag.ReadProperty(QStringLiteral("ForeColor"), fore), fore));

    layoutConstituents();
}

void MyCtrl_FileBox::writeProperties(FoldkitPropertyBag& bag) const
{
    // Each value is compared with its default, so a font equal to the container's, or the default
    // colors, leave no entry in a bag that drops defaults, such as FoldkitVariantBag.
    bag.WriteProperty(QStringLiteral("Font"), font(), ambientFont());
    bag.WriteProperty(QStringLiteral("Pattern"), m_file->pattern(), patternDefault);
    bag.WriteProperty(QStringLiteral("mn_Path"), m_path, QString());
    bag.WriteProperty(QStringLiteral("mn_FileName"), m_fileName, QString());
    bag.WriteProperty(QStringLiteral("BackColor"), BackColor(), defaultBackColor());
    bag.WriteProperty(QStringLiteral("ForeColor"), ForeColor(), defaultForeColor());
}

QVariantMap MyCtrl_FileBox::propertyMap() const
{
    // The map holds only the values that differ from their defaults.
    FoldkitVariantBag bag;
    writeProperties(bag);
    return bag.values();
}

void MyCtrl_FileBox::setPropertyMap(const QVariantMap& values)
{
    // Every property is set, and keys missing from the map take their defaults.
    FoldkitVariantBag bag(values);
    readProperties(bag);
}

QString MyCtrl_FileBox::memberDescription(const QString& member)
{
    const QMetaObject& meta = staticMetaObject;
    // Looks up class info named "Description." followed by the member, for example
    // "Description.Pattern"; a member without such an entry gives an empty string.
    const int index =
        meta.indexOfClassInfo(QByteArray("Description." + member.toLatin1()).constData());
    return index < 0 ? QString() : QString::fromUtf8(meta.classInfo(index).value());
}

QStringList MyCtrl_FileBox::memberNames()
{
    // The nine members the control exposes, including the Refresh method, the mn_Find_Check query
    // and the Change signal.
    return {
        QStringLiteral("Font"),      QStringLiteral("Refresh"),     QStringLiteral("Pattern"),
        QStringLiteral("mn_Path"),   QStringLiteral("mn_FileName"), QStringLiteral("mn_Find_Check"),
        QStringLiteral("BackColor"), QStringLiteral("ForeColor"),   QStringLiteral("Change")};
}

QString MyCtrl_FileBox::libraryFolder()
{
    // Computed on the first call only, then returned from the cache for the rest of the process.
    static const QString folder = [] {
        QString file;
#ifdef Q_OS_WIN
        HMODULE module = nullptr;
        // Asks for the module that contains libraryAnchor, without changing its reference count.
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCWSTR>(&libraryAnchor), &module)) {
            wchar_t buffer[MAX_PATH * 4];
            const DWORD length = GetModuleFileNameW(module, buffer, DWORD(std::size(buffer)));
            // A length equal to the buffer size means the name was cut short, so it is not used.
            if (length > 0 && length < std::size(buffer))
                file = QString::fromWCharArray(buffer, int(length));
        }
#else
        Dl_info info{};
        // dladdr names the shared object that holds the address.
        if (dladdr(&libraryAnchor, &info) != 0 && info.dli_fname)
            file = QString::fromLocal8Bit(info.dli_fname);
#endif
        if (file.isEmpty())
            return QCoreApplication::applicationDirPath();
        // The folder of the library file, without the file name.
        return QDir::cleanPath(QFileInfo(file).absolutePath());
    }();
    return folder;
}

QColor MyCtrl_FileBox::colorFromOle(quint32 value)
{
    // With the top bit set, the low byte picks a role in the application palette; an unknown value
    // gives an invalid color, which toColor replaces with its fallback. Otherwise the low three
    // bytes are red, green and blue: 0x00FF8000 gives red 0, green 128 and blue 255.
    if (value & 0x80000000u) {
        const QPalette palette = QGuiApplication::palette();
        switch (value & 0xFFu) {
        case 5:
            return palette.color(QPalette::Base);
        case 8:
            return palette.color(QPalette::Text);
        case 13:
            return palette.color(QPalette::Highlight);
        case 14:
            return palette.color(QPalette::HighlightedText);
        case 15:
            return palette.color(QPalette::Button);
        case 18:
            return palette.color(QPalette::ButtonText);
        default:
            return {};
        }
    }
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

QColor MyCtrl_FileBox::defaultBackColor()
{
    // The top bit with 5 selects the palette's Base role.
    return colorFromOle(0x80000005u);
}

QColor MyCtrl_FileBox::defaultForeColor()
{
    // The top bit with 8 selects the palette's Text role.
    return colorFromOle(0x80000008u);
}

void MyCtrl_FileBox::setNoticeHandler(NoticeHandler handler)
{
    noticeHandler() = std::move(handler);
}

void MyCtrl_FileBox::notice(const QString& text)
{
    const QString title = QStringLiteral("確認");
    // The shared handler comes first, then a connected noticeRequested; a modal message box is
    // used only when neither exists.
    if (noticeHandler()) {
        noticeHandler()(this, text, title);
        return;
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&MyCtrl_FileBox::noticeRequested))) {
        Q_EMIT noticeRequested(text, title);
        return;
    }
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, this);
    box.exec();
}

QSize MyCtrl_FileBox::sizeHint() const
{
    // This matches the starting rects: 120 + 2415 + 120 + 2415 + 105 across, and 3000 + 270 + 120
    // down.
    return twips::size(5175, 3390);
}

void MyCtrl_FileBox::onDriveChanged()
{
    // A drive whose root cannot be opened puts the drive list back on the volume of the folder
    // still shown. showDrive is used so that no second driveChanged follows.
    if (!m_dir->setPath(m_drive->drive())) {
        notice(QStringLiteral("ドライブ[") + m_drive->currentText() +
               QStringLiteral(":]が準備されていません。"));
        m_drive->showDrive(DriveList::volumeOf(m_dir->path()));
    }
    // Clearing the box goes through onTextChanged, so mn_FileName empties and Change is emitted.
    m_text->clear();
}

void MyCtrl_FileBox::onFolderChanged()
{
    // Runs only after a real move. The nested setMn_Path finds the folder list already on this
    // folder, so the folder list emits nothing more.
    setMn_Path(m_dir->path());
    m_file->setPath(m_dir->path());
}

void MyCtrl_FileBox::onFolderClicked()
{
    m_text->clear();
}

void MyCtrl_FileBox::onFileClicked(const QString& name)
{
    setMn_FileName(name);
    m_text->setText(m_fileName);
}

void MyCtrl_FileBox::onTextChanged(const QString& text)
{
    // Every edit, whether typed or set by code, updates mn_FileName and emits Change.
    m_fileName = text;
    Q_EMIT Change();
}

void MyCtrl_FileBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutConstituents();
}

void MyCtrl_FileBox::layoutConstituents()
{
    // Below 1500 in height or 600 in width, the heights or widths from the last larger layout are
    // kept.
    const int scaleWidth = twips::fromPixels(width());
    const int scaleHeight = twips::fromPixels(height());
    // The drive list and the name box are as high as one line of their font.
    m_driveTwips.setHeight(twips::fromPixels(m_drive->sizeHint().height()));
    const int textHeight = twips::fromPixels(m_text->sizeHint().height());
    m_textTwips.setHeight(textHeight);

    // For example, a height of 3390 with line heights of 300 and 270 gives a folder list 2340 high
    // at top 540, a file list 2760 high, and the name box at top 3000.
    if (scaleHeight > 1500) {
        m_dirTwips.setHeight(std::max(0, scaleHeight - m_driveTwips.height() - textHeight - 480));
        m_fileTwips.setHeight(std::max(0, scaleHeight - textHeight - 360));
        m_dirTwips.moveTop(m_driveTwips.height() + 240);
        m_textTwips.moveTop(m_driveTwips.height() + m_dirTwips.height() + 360);
    }
    if (scaleWidth > 600) {
        // For example, a width of 5175 gives halves of 2408, the file list starting at 2648, and a
        // name box 4935 wide.
        const int half = halfToEven(scaleWidth - 360);
        m_driveTwips.setWidth(half);
        m_dirTwips.setWidth(half);
        m_fileTwips.setWidth(half);
        m_textTwips.setWidth(scaleWidth - 240);
        m_fileTwips.moveLeft(half + 240);
    }
    applyGeometry();
}

void MyCtrl_FileBox::applyGeometry()
{
    const auto place = [](QWidget* widget, const QRect& r) {
        // Converts each rect from twips to pixels only here, so the stored rects stay in twips.
        widget->setGeometry(twips::rect(r.x(), r.y(), r.width(), r.height()));
    };
    place(m_drive, m_driveTwips);
    place(m_dir, m_dirTwips);
    place(m_file, m_fileTwips);
    place(m_text, m_textTwips);
}

QFont MyCtrl_FileBox::ambientFont() const
{
    // Uses the container's font when there is a parent, otherwise the application's font.
    return parentWidget() ? parentWidget()->font() : QApplication::font();
}
