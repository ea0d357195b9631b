/*
 * Builds the help window as a top-level window owned by the widget it was asked from, holding one
 * text browser that fills it. showPage reuses a window before making one: first the owner itself
 * when it is a help window, then a help window among the owner's direct children. So repeated
 * requests from one window land in the same help window until it is closed.
 */
#include "platform/desktop/HelpWindow.h"

#include <QTextBrowser>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    // Closing frees the window, so the next showPage finds no child and makes a fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpText"));
    // Activated links are not passed to the desktop; the browser follows them itself.
    m_browser->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(560, 480);
    // The title is rebuilt after each page change, from a fixed prefix and the new page's document
    // title.
    connect(m_browser, &QTextBrowser::sourceChanged, this,
            [this] { setWindowTitle(QStringLiteral("ヘルプ － ") + m_browser->documentTitle()); });
}

HelpWindow* HelpWindow::showPage(QWidget* owner, const QUrl& page)
{
    // F1 in the help window itself stays in it.
    HelpWindow* window = qobject_cast<HelpWindow*>(owner);
    // Only direct children are searched, so a help window owned by a nested dialog is not taken
    // for this owner's.
    if (!window && owner)
        window = owner->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!window)
        window = new HelpWindow(owner);
    window->open(page);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void HelpWindow::open(const QUrl& page)
{
    m_browser->setSource(page);
}

QUrl HelpWindow::page() const
{
    return m_browser->source();
}

QString HelpWindow::pageText() const
{
    return m_browser->toPlainText();
}
