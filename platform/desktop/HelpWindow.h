#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

// The program's own help: a small window that shows one help page and follows
// its links. It belongs to the window it was asked from, so it stays usable
// while that window is modal and goes when that window goes.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // Shows page in the owner's help window, made on first use; without an
    // owner, in a window of its own.
    static HelpWindow* showPage(QWidget* owner, const QUrl& page);

    QUrl page() const;
    // The text the page shows, for a reader or a test.
    QString pageText() const;

private:
    explicit HelpWindow(QWidget* owner);
    void open(const QUrl& page);

    QTextBrowser* m_browser = nullptr;
};
