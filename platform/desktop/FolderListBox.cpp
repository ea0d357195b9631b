/*
 * Shows the open folder as an indented chain from the root, followed by its subfolders one level
 * deeper. Each row keeps its full path in Qt::UserRole, so a double click and Enter both open a
 * row through setPath, which rebuilds the list and emits pathChanged.
 */
#include "platform/desktop/FolderListBox.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

FolderListBox::FolderListBox(QWidget* parent) : QListWidget(parent)
{
    setPath(QDir::currentPath());
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { setPath(item->data(Qt::UserRole).toString()); });
}

bool FolderListBox::setPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    // cleanPath drops a trailing separator, so /tmp/ and /tmp compare equal; reopening the same
    // folder neither refills the list nor signals.
    const QString full = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (!QFileInfo(full).isDir() || !QDir(full).isReadable())
        return false;
    if (full == m_path)
        return true;
    m_path = full;
    fill();
    Q_EMIT pathChanged();
    return true;
}

void FolderListBox::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        setPath(currentItem()->data(Qt::UserRole).toString());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void FolderListBox::fill()
{
    clear();
    QStringList chain;
    // Climbs with cdUp until it reaches the root or cdUp fails, prepending each folder so the root
    // comes first.
    for (QDir dir(m_path);;) {
        chain.prepend(dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    int level = 0;
    for (const QString& folder : std::as_const(chain)) {
        const QString name =
            QDir(folder).isRoot() ? QDir::toNativeSeparators(folder) : QFileInfo(folder).fileName();
        auto* item = new QListWidgetItem(open, QStringLiteral("  ").repeated(level++) + name, this);
        item->setData(Qt::UserRole, folder);
    }
    // The rows so far are the chain, so the last one is the open folder. level is already one past
    // it, which indents the children below it: for /usr/share the rows are /, usr, share, then
    // share's subfolders.
    const int openRow = count() - 1;
    const QStringList children = QDir(m_path).entryList(
        QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QString& child : children) {
        auto* item =
            new QListWidgetItem(closed, QStringLiteral("  ").repeated(level) + child, this);
        item->setData(Qt::UserRole, QDir(m_path).filePath(child));
    }
    setCurrentRow(openRow);
}
