/*
 * Finds an existing path whose folder and file names may differ in letter case from the disk.
 * existingIgnoringCase tries the path as given, then splits it into parts. resolve walks those
 * parts depth first, trying the exact name and then each entry that differs only in case, and
 * backs out when a later part fails. The three public functions differ only in the kind of entry
 * they accept at the end.
 */
#include "platform/desktop/FileLookup.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

enum class Kind { File, Folder, Any };

// Whether info names what kind asks for; any entry includes a dangling link.
bool isKind(const QFileInfo& info, Kind kind)
{
    switch (kind) {
    case Kind::File:
        return info.isFile();
    case Kind::Folder:
        return info.isDir();
    case Kind::Any:
        // exists follows links, so isSymLink is needed to count a link whose target is gone.
        return info.exists() || info.isSymLink();
    }
    return false;
}

// Resolves parts[index..] below the folder prefix (which ends with '/' or is empty).
QString resolve(const QString& prefix, const QStringList& parts, qsizetype index, Kind kind)
{
    if (index == parts.size())
        return isKind(QFileInfo(prefix), kind) ? prefix : QString();
    const QString& part = parts.at(index);
    const bool last = index + 1 == parts.size();
    // No slash follows the last part, so the result never ends with a separator it did not have.
    const QString separator = last ? QString() : QStringLiteral("/");

    // Empty parts (a doubled separator), "." and ".." are taken as they stand.
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        return resolve(prefix + part + separator, parts, index + 1, kind);

    if (isKind(QFileInfo(prefix + part), Kind::Any)) {
        const QString exact = resolve(prefix + part + separator, parts, index + 1, kind);
        if (!exact.isEmpty())
            return exact;
    }
    // An empty prefix means a relative path, listed from the current folder.
    const QDir folder(prefix.isEmpty() ? QStringLiteral(".") : prefix);
    const QStringList entries = folder.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        // The exact spelling was tried above. For data/WQSD13.mdb stored as Data/wqsd13.MDB, part
        // data meets entry Data, then WQSD13.mdb meets wqsd13.MDB; entries come in name order, so
        // the first spelling that leads to a match is used.
        if (entry == part || entry.compare(part, Qt::CaseInsensitive) != 0)
            continue;
        const QString found = resolve(prefix + entry + separator, parts, index + 1, kind);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString existingIgnoringCase(const QString& path, Kind kind)
{
    if (path.isEmpty())
        return {};
    if (isKind(QFileInfo(path), kind))
        return path;
    const QString normal = QDir::fromNativeSeparators(path);
    QStringList parts = normal.split(QLatin1Char('/'));
    QString prefix;
    // A leading slash becomes the prefix, so an absolute path stays absolute; split gives an empty
    // first part, which is dropped.
    if (normal.startsWith(QLatin1Char('/'))) {
        prefix = QStringLiteral("/");
        parts.removeFirst();
    }
    const QString found = resolve(prefix, parts, 0, kind);
    return found.isEmpty() ? QString() : QDir::toNativeSeparators(found);
}

} // namespace

QString existingFileIgnoringCase(const QString& path)
{
    return existingIgnoringCase(path, Kind::File);
}

QString existingFolderIgnoringCase(const QString& path)
{
    return existingIgnoringCase(path, Kind::Folder);
}

bool entryExistsIgnoringCase(const QString& folder, const QString& name)
{
    return !existingIgnoringCase(QDir(folder).filePath(name), Kind::Any).isEmpty();
}
