/*
 * Offers the roots of the mounted volumes in a combo box and maps any path to the volume that
 * holds it, taking the longest matching root. Both the user's choice and setDrive end in
 * driveChanged.
 */
#include "platform/desktop/DriveListBox.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

QStringList volumeRoots()
{
    // The file-system root is always listed; volumes that are not ready or are not folders are
    // left out.
    QStringList roots{QDir::rootPath()};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir())
            roots << QDir::cleanPath(volume.rootPath());
    }
    roots.removeDuplicates();
    roots.sort();
    return roots;
}

bool holds(const QString& root, const QString& path)
{
    // The root already ends with a separator; other roots need an exact match or a following
    // slash, so /mnt/data does not hold /mnt/database.
    if (root == QDir::rootPath())
        return path.startsWith(root);
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

} // namespace

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent)
{
    for (const QString& root : volumeRoots())
        addItem(QDir::toNativeSeparators(root), root);
    setCurrentIndex(findData(volumeOf(QDir::currentPath())));
    connect(this, &QComboBox::activated, this, [this] { Q_EMIT driveChanged(); });
}

QString DriveListBox::volumeOf(const QString& path)
{
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    QString best = QDir::rootPath();
    // For /mnt/usb/docs with roots / and /mnt/usb, both hold it, and the longer one, /mnt/usb,
    // wins.
    for (const QString& root : volumeRoots()) {
        if (holds(root, absolute) && root.size() > best.size())
            best = root;
    }
    return best;
}

QString DriveListBox::drive() const
{
    return currentData().toString();
}

void DriveListBox::setDrive(const QString& path)
{
    const QString root = volumeOf(path);
    int index = findData(root);
    // A volume mounted after the list was built is appended rather than refused.
    if (index < 0) {
        addItem(QDir::toNativeSeparators(root), root);
        index = count() - 1;
    }
    if (index == currentIndex())
        return;
    setCurrentIndex(index);
    Q_EMIT driveChanged();
}
