#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QUrl;
class QWidget;

// F1 on any window opens the program's help file at that window's topic. Each
// window carries its topic number in the dynamic property "helpTopic"; a window
// without one opens the help file at its start.
class HelpLauncher : public QObject {
    Q_OBJECT
public:
    static constexpr const char* TopicProperty = "helpTopic";
    static constexpr const char* HelpFileName = "WQSUHelp.chm";

    // Installs the application-wide F1 handler (once).
    static void install();

    static void setHelpTopic(QWidget* window, int topic);
    // The topic of the widget or of the nearest parent within its window; 0 for none.
    static int helpTopic(const QWidget* widget);

    // Opens the help at the topic of the widget's window; tells the user when
    // there is no help file or nothing to show it with.
    static void showHelp(const QWidget* widget);
    // Sends F1 to the focused window, as the help menu items do.
    static void sendF1();

    // The help file in the help folder, found without regard to letter case;
    // empty when there is none.
    static QString helpFilePath();

    // For tests: where the help file lies (empty: the program's folder), and how
    // viewers and URLs are started (empty: detached processes and the desktop).
    using ProgramStarter = std::function<bool(const QString& program, const QStringList& args)>;
    using UrlOpener = std::function<bool(const QUrl& url)>;
    static void setHelpFolder(const QString& folder);
    static void setStarters(ProgramStarter programStarter, UrlOpener urlOpener);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
