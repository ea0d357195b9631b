/*
 * Finds an existing file whose path matches the given one except for letter case, one path part at
 * a time. Each part is tried first as spelled, then against every folder entry equal to it
 * ignoring case. When a deeper part fails, the search goes back to the next candidate. An empty
 * result means no such file.
 */
#include "shell/FileLookup.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// Resolves parts[index..] below the folder prefix (which ends with '/' or is empty).
QString resolve(const QString& prefix, const QStringList& parts, qsizetype index)
{
    // Only a regular file ends the search successfully; a folder matching every part is not a
    // result.
    if (index == parts.size())
        return QFileInfo(prefix).isFile() ? prefix : QString();
    const QString& part = parts.at(index);
    const bool last = index + 1 == parts.size();
    const QString separator = last ? QString() : QStringLiteral("/");

    // Empty parts (a doubled separator), "." and ".." are taken as they stand.
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        return resolve(prefix + part + separator, parts, index + 1);

    if (QFileInfo::exists(prefix + part)) {
        const QString exact = resolve(prefix + part + separator, parts, index + 1);
        if (!exact.isEmpty())
            return exact;
    }
    const QDir folder(prefix.isEmpty() ? QStringLiteral(".") : prefix);
    const QStringList entries = folder.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        // The exact spelling was already tried above, so it is passed over here.
        if (entry == part || entry.compare(part, Qt::CaseInsensitive) != 0)
            continue;
        const QString found = resolve(prefix + entry + separator, parts, index + 1);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace

QString existingFileIgnoringCase(const QString& path)
{
    // A path that already names a file comes back unchanged, separators included; only found paths
    // are converted to native separators.
    if (path.isEmpty())
        return {};
    if (QFileInfo(path).isFile())
        return path;
    const QString normal = QDir::fromNativeSeparators(path);
    QStringList parts = normal.split(QLatin1Char('/'));
    QString prefix;
    // An absolute path keeps its root "/" as the prefix; a relative one is resolved from the
    // working directory, with "." standing for the empty prefix.
    if (normal.startsWith(QLatin1Char('/'))) {
        prefix = QStringLiteral("/");
        parts.removeFirst();
    }
    const QString found = resolve(prefix, parts, 0);
    return found.isEmpty() ? QString() : QDir::toNativeSeparators(found);
}
