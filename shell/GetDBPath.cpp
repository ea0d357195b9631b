/*
 * Tries three places in turn and returns the first that exists: the path stored in this program's
 * own settings, the data folder below the folder stored for WQS_130, then a path relative to the
 * working directory.
 */
#include "shell/GetDBPath.h"

#include "platform/desktop/FileLookup.h"
#include "platform/desktop/Settings.h"
#include "schema/Schema.h"

#include <QDir>

namespace {

const QString Section = QStringLiteral("StUp");

bool endsWithSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator());
}

} // namespace

QString GetDBPath()
{
    const QString stored =
        Settings::get(Settings::programName(), Section, QStringLiteral("DBPath"));
    if (!stored.isEmpty()) {
        // A stored path that no longer exists is passed over, not returned.
        const QString found = existingFileIgnoringCase(stored);
        if (!found.isEmpty())
            return found;
    }

    const QString mainFolder =
        Settings::get(QStringLiteral("WQS_130"), Section, QStringLiteral("Path"));
    if (!mainFolder.isEmpty()) {
        const QString below =
            QStringLiteral("data") + QDir::separator() + schema::SystemDatabaseName;
        // Avoids a doubled separator: a folder already ending in one gets the relative part
        // appended directly.
        const QString candidate = endsWithSeparator(mainFolder)
                                      ? mainFolder + below
                                      : mainFolder + QDir::separator() + below;
        const QString found = existingFileIgnoringCase(candidate);
        if (!found.isEmpty())
            return found;
    }

    const QString relative =
        QStringLiteral("Data") + QDir::separator() + schema::SystemDatabaseName;
    return existingFileIgnoringCase(relative);
}
