/*
 * Fills a combo box with volume roots, keeping each clean root path as item data and showing it
 * with native separators. The roots come from a replaceable source or from the mounted volumes,
 * always include the file-system root, and are deduplicated and sorted. fill rebuilds the list at
 * construction and each time the popup opens, keeping the current root or else the volume of the
 * current directory. m_filling keeps driveChanged from firing while the list changes itself, and
 * showDrive selects a root without any signal.
 */
#include "DriveList.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <algorithm>

namespace {

DriveList::VolumeSource& volumeSource()
{
    // One source shared by all DriveList instances, so setVolumeSource changes every list.
    static DriveList::VolumeSource source;
    return source;
}

QStringList mountedRoots()
{
    QStringList roots;
    const QList<QStorageInfo> mounted = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& volume : mounted) {
        // Bind-mounted single files and pseudo file systems are no place to look
        // for a file.
        if (!volume.isValid() || !volume.isReady() || !QFileInfo(volume.rootPath()).isDir())
            continue;
        roots << QDir::cleanPath(volume.rootPath());
    }
    return roots;
}

bool holds(const QString& root, const QString& path)
{
    // Every absolute path starts with the file-system root; any other root needs an exact match or
    // a following "/", so "/mnt/a" does not hold "/mnt/ab".
    if (root == QDir::rootPath())
        return path.startsWith(root);
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

} // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    fill();
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            Q_EMIT driveChanged();
    });
}

QStringList DriveList::volumes()
{
    QStringList roots = volumeSource() ? volumeSource()() : mountedRoots();
    for (QString& root : roots)
        root = QDir::cleanPath(root);
    if (!roots.contains(QDir::rootPath()))
        roots << QDir::rootPath();
    roots.removeDuplicates();
    std::sort(roots.begin(), roots.end());
    return roots;
}

void DriveList::setVolumeSource(VolumeSource source)
{
    volumeSource() = std::move(source);
}

QString DriveList::volumeOf(const QString& path)
{
    // A relative path is resolved against the current directory first.
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    QString best = QDir::rootPath();
    const QStringList roots = volumes();
    for (const QString& root : roots) {
        // The longest holding root wins: for "/home/x/f" with roots "/" and "/home", the result is
        // "/home".
        if (holds(root, absolute) && root.size() > best.size())
            best = root;
    }
    return best;
}

bool DriveList::isReady(const QString& root)
{
    const QFileInfo info(root);
    return info.isDir() && info.isReadable() && QDir(root).isReadable();
}

QString DriveList::drive() const
{
    return currentData().toString();
}

bool DriveList::setDrive(const QString& root)
{
    // An unreadable root is refused with false and the selection is left alone.
    if (!isReady(root))
        return false;
    int index = indexOfRoot(root);
    if (index < 0)
        index = addRoot(root);
    // Emits driveChanged when the index changes, since m_filling is off here.
    setCurrentIndex(index);
    return true;
}

void DriveList::showDrive(const QString& root)
{
    int index = indexOfRoot(root);
    if (index < 0)
        index = addRoot(root);
    // Blocks all signals, so the selection changes without driveChanged.
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
}

void DriveList::showPopup()
{
    // Volumes come and go while the control is open.
    fill();
    QComboBox::showPopup();
}

void DriveList::fill()
{
    // Read before clear, which empties the current selection.
    const QString current = drive();
    m_filling = true;
    // m_filling is on, so the index changes from clearing and refilling emit nothing.
    clear();
    const QStringList roots = volumes();
    for (const QString& root : roots)
        addItem(QDir::toNativeSeparators(root), root);
    // An empty list at construction falls back to the volume holding the current directory.
    const QString wanted = current.isEmpty() ? volumeOf(QDir::currentPath()) : current;
    int index = indexOfRoot(wanted);
    if (index < 0)
        index = addRoot(wanted);
    setCurrentIndex(index);
    m_filling = false;
}

int DriveList::indexOfRoot(const QString& root) const
{
    return findData(QDir::cleanPath(root));
}

int DriveList::addRoot(const QString& root)
{
    // fill calls this with m_filling already on; restoring the old value keeps it on until fill
    // ends.
    const bool wasFilling = m_filling;
    m_filling = true;
    const QString clean = QDir::cleanPath(root);
    addItem(QDir::toNativeSeparators(clean), clean);
    m_filling = wasFilling;
    // The root is appended, so its index is the last one.
    return count() - 1;
}
