/*
 * Lists the files of one folder whose names match a semicolon-separated wildcard pattern, and
 * forwards clicks as file names. setPath and setPattern each rebuild the list through refresh,
 * which empties it first.
 */
#include "platform/desktop/FileListBox.h"

#include <QDir>
#include <QRegularExpression>

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Q_EMIT fileClicked(item->text()); });
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { Q_EMIT fileDoubleClicked(item->text()); });
}

bool FileListBox::setPath(const QString& path)
{
    const QDir dir(path);
    // A missing folder leaves the current path and the list unchanged.
    if (!dir.exists())
        return false;
    m_path = dir.absolutePath();
    refresh();
    return true;
}

void FileListBox::setPattern(const QString& pattern)
{
    m_pattern = pattern;
    refresh();
}

void FileListBox::refresh()
{
    clear();
    // With no folder set yet, the list stays empty.
    if (m_path.isEmpty())
        return;
    // The pattern matches without regard to case, as the original platform's did.
    QDir any(m_path);
    any.setFilter(QDir::Files);
    any.setSorting(QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    // A pattern such as *.mdb;*.mde gives two filters. A name is added once, at the first filter
    // it matches, and an empty pattern lists nothing.
    const QStringList filters = m_pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& name : any.entryList()) {
        for (const QString& filter : filters) {
            const auto re = QRegularExpression::fromWildcard(filter, Qt::CaseInsensitive);
            if (re.match(name).hasMatch()) {
                addItem(name);
                break;
            }
        }
    }
}

QString FileListBox::fileName() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

bool FileListBox::selectFile(const QString& name)
{
    const QList<QListWidgetItem*> found = findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    setCurrentItem(found.first());
    // setCurrentItem only moves the current item; setSelected makes it the selected item that
    // fileName reads.
    found.first()->setSelected(true);
    return true;
}
