#include "platform/desktop/HelpLauncher.h"

#include "platform/desktop/MessageService.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace {

struct Launch {
    QString helpFolder;
    HelpLauncher::ProgramStarter startProgram;
    HelpLauncher::UrlOpener openUrl;
};

Launch& launch()
{
    static Launch state;
    return state;
}

bool startProgram(const QString& program, const QStringList& args)
{
    if (launch().startProgram)
        return launch().startProgram(program, args);
    return QProcess::startDetached(program, args);
}

bool openUrl(const QUrl& url)
{
    if (launch().openUrl)
        return launch().openUrl(url);
    return QDesktopServices::openUrl(url);
}

} // namespace

void HelpLauncher::install()
{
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
    if (QFileInfo(folder.filePath(name)).isFile())
        return folder.filePath(name);
    const QStringList entries = folder.entryList(QDir::Files, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    }
    return {};
}

void HelpLauncher::showHelp(const QWidget* widget)
{
    const QString file = helpFilePath();
    if (file.isEmpty()) {
        MessageService::notice(QStringLiteral("ヘルプファイル「%1」が見つかりません。")
                                   .arg(QString::fromLatin1(HelpFileName)));
        return;
    }
    const int topic = helpTopic(widget);
    const QString nativeFile = QDir::toNativeSeparators(file);

    // xCHM opens a file at a context id; other viewers only at the start.
    const QString xchm = QStandardPaths::findExecutable(QStringLiteral("xchm"));
    if (!xchm.isEmpty()) {
        QStringList args;
        if (topic > 0)
            args << QStringLiteral("--contextid=%1").arg(topic);
        args << nativeFile;
        if (startProgram(xchm, args))
            return;
    }
    for (const QString& viewer : {QStringLiteral("kchmviewer"), QStringLiteral("uchmviewer")}) {
        const QString program = QStandardPaths::findExecutable(viewer);
        if (!program.isEmpty() && startProgram(program, {nativeFile}))
            return;
    }
    if (openUrl(QUrl::fromLocalFile(file)))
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
    QCoreApplication::sendEvent(target, &press);
}

void HelpLauncher::setHelpFolder(const QString& folder)
{
    launch().helpFolder = folder;
}

void HelpLauncher::setStarters(ProgramStarter programStarter, UrlOpener urlOpener)
{
    launch().startProgram = std::move(programStarter);
    launch().openUrl = std::move(urlOpener);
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
    return true;
}
