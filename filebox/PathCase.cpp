/*
 * Rebuilds a path whose spelling may differ in letter case from what is on disk. resolve walks it
 * one part at a time from the root or the current folder. Each part that does not exist as written
 * is swapped for the entry in that folder whose name matches it ignoring case, which
 * entryIgnoringCase finds by scanning the folder's listing. The walk stops at the first part with
 * no match at all, and from there on the parts stay as written.
 */
#include "PathCase.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace PathCase {

namespace {

QString entryIgnoringCase(const QString& folder, const QString& name)
{
    // Hidden and system entries are listed too, so a dot-file such as ".Config" can still match
    // ".config". Entries are sorted by name, so when two of them differ only in case, the first
    // one in that order wins.
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

} // namespace

QString resolve(const QString& path)
{
#ifdef Q_OS_WIN
    // The file system ignores case there already.
    return path;
#endif
    // A path that exists as written, or an empty one, comes back unchanged without any folder
    // being listed.
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;

    const QChar separator = QLatin1Char('/');
    QStringList parts = QDir::fromNativeSeparators(path).split(separator);
    QString folder = QDir::isAbsolutePath(path) ? QDir::rootPath() : QDir::currentPath();
    // Example: "/Home/User/a.txt" splits into "", "Home", "User" and "a.txt". The empty first part
    // is skipped but kept, so the joined path still starts with "/". The walk then finds "home"
    // under "/" and goes on from "/home".
    for (QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // ".." moves the walk up one folder but stays in the result as written.
            folder = QDir::cleanPath(folder + QLatin1String("/.."));
            continue;
        }
        if (!QFileInfo::exists(QDir(folder).filePath(part))) {
            const QString match = entryIgnoringCase(folder, part);
            if (match.isEmpty())
                break;
            part = match;
        }
        folder = QDir(folder).filePath(part);
    }
    return QDir::toNativeSeparators(parts.join(separator));
}

} // namespace PathCase
