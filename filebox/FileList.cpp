/*
 * Lists the plain files of one folder whose names match a pattern, and reports the file the user
 * picks. setPath normalises the path with FolderList::fullPath, checks it, and refills the list.
 * setPattern refills the list for the folder already open. During a refill, m_filling keeps
 * selection changes from being reported as picks.
 */
#include "FileList.h"

#include "FolderList.h"

#include <QDir>
#include <QFileInfo>

namespace {

// "*.*" meant every file where it comes from, names without a dot included.
QStringList nameFilters(const QString& pattern)
{
    // For example, "*.mdb; ;*.*" gives ["*.mdb", "*"]: empty and blank parts are dropped, and
    // "*.*" becomes "*" so names without a dot still match.
    QStringList filters;
    const QStringList parts = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QString filter = part.trimmed();
        if (filter.isEmpty())
            continue;
        filters << (filter == QLatin1String("*.*") ? QStringLiteral("*") : filter);
    }
    return filters;
}

} // namespace

FileList::FileList(QWidget* parent) : QListWidget(parent)
{
    // The list starts on the process's current folder.
    setPath(QDir::currentPath());
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Q_EMIT fileClicked(item->text()); });
    // Selection, not the current item: a list that only takes the focus picks nothing.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> picked = selectedItems();
        // clear() and addItems() inside fill change the selection too, and m_filling drops those
        // changes.
        if (!m_filling && !picked.isEmpty())
            Q_EMIT fileClicked(picked.first()->text());
    });
}

bool FileList::setPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Uses the same normalisation as the folder list, so both lists name a folder alike.
    const QString full = FolderList::fullPath(path);
    const QFileInfo info(full);
    if (!info.isDir() || !QDir(full).isReadable())
        return false;
    // There is no equality check, so setting the same folder lists it again.
    m_path = full;
    fill();
    return true;
}

void FileList::setPattern(const QString& pattern)
{
    m_pattern = pattern;
    fill();
}

QStringList FileList::fileNames() const
{
    QStringList names;
    for (int i = 0; i < count(); ++i)
        names << item(i)->text();
    return names;
}

void FileList::fill()
{
    m_filling = true;
    clear();
    if (!m_path.isEmpty()) {
        QDir dir(m_path);
        dir.setNameFilters(nameFilters(m_pattern));
        dir.setFilter(QDir::Files);
        dir.setSorting(QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
        addItems(dir.entryList());
    }
    m_filling = false;
}
