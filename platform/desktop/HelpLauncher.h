#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

// F1 on any window opens the help at that window's page. Each window carries
// its topic number in the dynamic property "helpTopic". The help is the
// program's own pages (resources below ":/help"), shown in the program's help
// window; a "WQSUHelp.chm" beside the program, where there is one, opens
// instead at the topic through a CHM viewer or the desktop.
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

    // Opens the help for the widget's window; tells the user when a help file
    // is there but nothing can show it.
    static void showHelp(const QWidget* widget);
    // Sends F1 to the focused window, as the help menu items do.
    static void sendF1();

    // The help file in the help folder, found without regard to letter case;
    // empty when there is none.
    static QString helpFilePath();
    // The program's own page for the widget's window: the page named after the
    // window, else its topic's page, else the contents.
    static QUrl helpPage(const QWidget* widget);
    static QUrl contentsPage();

    using ProgramStarter = std::function<bool(const QString& program, const QStringList& args)>;
    using UrlOpener = std::function<bool(const QUrl& url)>;

    // Looks for the help file in another folder for its lifetime (by default
    // the program's folder) and puts the previous one back after.
    class ScopedHelpFolder {
    public:
        explicit ScopedHelpFolder(const QString& folder);
        ~ScopedHelpFolder();
        ScopedHelpFolder(const ScopedHelpFolder&) = delete;
        ScopedHelpFolder& operator=(const ScopedHelpFolder&) = delete;

    private:
        QString m_previous;
    };

    // Starts viewers and opens URLs through these for its lifetime (by default
    // detached processes and the desktop) and puts the previous ones back after.
    class ScopedStarters {
    public:
        ScopedStarters(ProgramStarter programStarter, UrlOpener urlOpener);
        ~ScopedStarters();
        ScopedStarters(const ScopedStarters&) = delete;
        ScopedStarters& operator=(const ScopedStarters&) = delete;

    private:
        ProgramStarter m_previousStarter;
        UrlOpener m_previousOpener;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    struct Launch;
    static Launch& launch();
    static void showChm(const QString& file, int topic);
};
