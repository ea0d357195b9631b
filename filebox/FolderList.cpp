/*
 * Shows the chain of folders from the root down to the open folder, followed by that folder's
 * subfolders, each row holding its full path in Qt::UserRole. setPath normalises and checks a
 * path, then refills the list and emits pathChanged only when the folder actually changes. A
 * double click or Enter opens a row through openRow. Clicks and selection changes are reported as
 * folderClicked, except for those caused by refilling.
 */
#include "FolderList.h"

#include "PathCase.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

FolderList::FolderList(QWidget* parent) : QListWidget(parent)
{
    // The list starts on the process's current folder, before any signals are connected.
    setPath(QDir::currentPath());
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { openRow(row(item)); });
    connect(this, &QListWidget::itemClicked, this, [this] { Q_EMIT folderClicked(); });
    // Selection, not the current item: a list that only takes the focus picks nothing.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        // Selection changes made by fill (clear and setCurrentRow) are not user picks.
        if (!m_filling)
            Q_EMIT folderClicked();
    });
}

QString FolderList::fullPath(const QString& path)
{
    // Relative parts count from the current folder, and cleanPath removes "." and "..". For
    // example, "sub/../a" from /home/u gives /home/u/a.
    return QDir::cleanPath(QDir::current().absoluteFilePath(PathCase::resolve(path)));
}

bool FolderList::setPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString full = fullPath(path);
    const QFileInfo info(full);
    if (!info.isDir() || !QDir(full).isReadable())
        return false;
    // Opening the folder that is already open refills nothing and emits nothing, which ends loops
    // that set the same path again.
    if (full == m_path)
        return true;
    m_path = full;
    fill();
    Q_EMIT pathChanged();
    return true;
}

bool FolderList::openRow(int row)
{
    const QString target = pathAt(row);
    // A row out of range has no item, so pathAt gives an empty path and nothing opens.
    return !target.isEmpty() && setPath(target);
}

QString FolderList::pathAt(int row) const
{
    const QListWidgetItem* it = item(row);
    return it ? it->data(Qt::UserRole).toString() : QString();
}

void FolderList::keyPressEvent(QKeyEvent* event)
{
    // Return or Enter opens the current row; every other key keeps the list's default handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
        openRow(currentRow());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void FolderList::fill()
{
    m_filling = true;
    clear();

    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QString indentUnit = QStringLiteral("  ");

    QStringList chain;
    // Walks upward and prepends each folder, so /home/u/a gives ["/", "/home", "/home/u",
    // "/home/u/a"]. A failed cdUp also ends the walk.
    for (QDir dir(m_path);;) {
        chain.prepend(dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    int level = 0;
    for (const QString& folder : std::as_const(chain)) {
        const QString name =
            QDir(folder).isRoot() ? QDir::toNativeSeparators(folder) : QFileInfo(folder).fileName();
        // Each level adds two spaces of indent, so the chain forms a staircase.
        auto* it = new QListWidgetItem(openIcon, indentUnit.repeated(level) + name, this);
        it->setData(Qt::UserRole, folder);
        ++level;
    }
    // The last row of the chain is the open folder.
    const int openRowIndex = count() - 1;

    // Subfolders sit one level deeper than the open folder and are sorted by name, ignoring case.
    const QStringList children = QDir(m_path).entryList(
        QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QString& child : children) {
        auto* it = new QListWidgetItem(closedIcon, indentUnit.repeated(level) + child, this);
        it->setData(Qt::UserRole, QDir(m_path).filePath(child));
    }
    // This happens while m_filling is set, so making the open folder current emits no
    // folderClicked.
    setCurrentRow(openRowIndex);
    m_filling = false;
}
