/*
 * Shows help for the widget where plain F1 is pressed. An application-wide event filter, installed
 * once, catches the key and calls showHelp. showHelp prefers a CHM file next to the program,
 * opened in an external viewer at the widget's topic; without one it shows a built-in page in
 * HelpWindow. The scoped classes override the shared launch state and restore it when they are
 * destroyed.
 */
#include "platform/desktop/HelpLauncher.h"

#include "platform/desktop/HelpWindow.h"
#include "platform/desktop/MessageService.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

namespace {

const QString PageFolder = QStringLiteral(":/help/");

// Which page each topic number opens, as "number name" lines.
QString topicPageName(int topic)
{
    QFile file(PageFolder + QStringLiteral("topics.txt"));
    if (topic <= 0 || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!file.atEnd()) {
        // simplified collapses runs of spaces, so a line such as 12   setup gives two fields.
        // Lines with any other field count are skipped, and topics of zero or less map to no page.
        const QStringList fields =
            QString::fromUtf8(file.readLine()).simplified().split(QLatin1Char(' '));
        if (fields.size() == 2 && fields[0].toInt() == topic)
            return fields[1];
    }
    return {};
}

QUrl pageUrl(const QString& name)
{
    return QUrl(QStringLiteral("qrc") + PageFolder + name + QStringLiteral(".html"));
}

bool pageExists(const QString& name)
{
    return !name.isEmpty() && QFile::exists(PageFolder + name + QStringLiteral(".html"));
}

} // namespace

struct HelpLauncher::Launch {
    QString helpFolder;
    ProgramStarter startProgram;
    UrlOpener openUrl;
};

HelpLauncher::Launch& HelpLauncher::launch()
{
    // A single static shared by every call, so the scoped overrides reach helpFilePath and
    // showChm.
    static Launch state;
    return state;
}

void HelpLauncher::install()
{
    // The filter is created once and parented to the application. Calls made before the
    // application exists do nothing.
    static HelpLauncher* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new HelpLauncher(qApp);
    qApp->installEventFilter(filter);
}

void HelpLauncher::setHelpTopic(QWidget* window, int topic)
{
    window->setProperty(TopicProperty, topic);
}

int HelpLauncher::helpTopic(const QWidget* widget)
{
    // Walks up from the widget itself; 0 means no topic was found.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant topic = w->property(TopicProperty);
        if (topic.isValid())
            return topic.toInt();
        // A dialog without a topic does not borrow its owner's.
        if (w->isWindow())
            break;
    }
    return 0;
}

QString HelpLauncher::helpFilePath()
{
    const QDir folder(launch().helpFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                    : launch().helpFolder);
    const QString name = QString::fromLatin1(HelpFileName);
    // The exact name is tried first; only when it is missing is the folder scanned for the same
    // name in another case.
    if (QFileInfo(folder.filePath(name)).isFile())
        return folder.filePath(name);
    const QStringList entries = folder.entryList(QDir::Files, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    }
    return {};
}

QUrl HelpLauncher::contentsPage()
{
    return pageUrl(QStringLiteral("index"));
}

QUrl HelpLauncher::helpPage(const QWidget* widget)
{
    const QWidget* window = widget ? widget->window() : nullptr;
    // A page named after the window's objectName wins over the topic table; the contents page is
    // the last resort.
    if (window && pageExists(window->objectName()))
        return pageUrl(window->objectName());
    const QString byTopic = topicPageName(helpTopic(widget));
    if (pageExists(byTopic))
        return pageUrl(byTopic);
    return contentsPage();
}

void HelpLauncher::showHelp(const QWidget* widget)
{
    const QString file = helpFilePath();
    if (!file.isEmpty()) {
        showChm(file, helpTopic(widget));
        return;
    }
    QWidget* owner = widget ? widget->window() : nullptr;
    HelpWindow::showPage(owner, helpPage(widget));
}

void HelpLauncher::showChm(const QString& file, int topic)
{
    const QString nativeFile = QDir::toNativeSeparators(file);
    // Uses the installed starter when one is set, so viewer launches can be replaced; otherwise
    // the program is started detached.
    auto start = [](const QString& program, const QStringList& args) {
        if (launch().startProgram)
            return launch().startProgram(program, args);
        return QProcess::startDetached(program, args);
    };

    // xCHM opens a file at a context id; other viewers only at the start.
    const QString xchm = QStandardPaths::findExecutable(QStringLiteral("xchm"));
    if (!xchm.isEmpty()) {
        QStringList args;
        if (topic > 0)
            args << QStringLiteral("--contextid=%1").arg(topic);
        args << nativeFile;
        // A viewer that fails to start falls through to the next choice, then to the desktop's
        // handler for the file, and finally to a notice.
        if (start(xchm, args))
            return;
    }
    for (const QString& viewer : {QStringLiteral("kchmviewer"), QStringLiteral("uchmviewer")}) {
        const QString program = QStandardPaths::findExecutable(viewer);
        if (!program.isEmpty() && start(program, {nativeFile}))
            return;
    }
    const QUrl url = QUrl::fromLocalFile(file);
    if (launch().openUrl ? launch().openUrl(url) : QDesktopServices::openUrl(url))
        return;
    MessageService::notice(QStringLiteral("ヘルプを表示するプログラムが見つかりません。\n"
                                          "CHM 形式のヘルプを表示できるプログラムを"
                                          "インストールしてください。"));
}

void HelpLauncher::sendF1()
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent passes through the application's event filters, so this reaches eventFilter as if
    // the user had pressed F1.
    QCoreApplication::sendEvent(target, &press);
}

// Restoring on destruction means nested scopes must end in reverse order.
HelpLauncher::ScopedHelpFolder::ScopedHelpFolder(const QString& folder)
    : m_previous(launch().helpFolder)
{
    launch().helpFolder = folder;
}

HelpLauncher::ScopedHelpFolder::~ScopedHelpFolder()
{
    launch().helpFolder = m_previous;
}

HelpLauncher::ScopedStarters::ScopedStarters(ProgramStarter programStarter, UrlOpener urlOpener)
    : m_previousStarter(std::move(launch().startProgram)),
      m_previousOpener(std::move(launch().openUrl))
{
    launch().startProgram = std::move(programStarter);
    launch().openUrl = std::move(urlOpener);
}

HelpLauncher::ScopedStarters::~ScopedStarters()
{
    launch().startProgram = std::move(m_previousStarter);
    launch().openUrl = std::move(m_previousOpener);
}

bool HelpLauncher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || key->isAutoRepeat())
        return false;
    if (!watched->isWidgetType())
        return false;
    showHelp(static_cast<QWidget*>(watched));
    // Consuming the key keeps the widget and its parents from also handling F1.
    return true;
}
