#pragma once

#include <QString>

namespace maintenance {

// The work file of compaction and repair: "NewDB.mdb" beside the database, so
// the finished file replaces the old one by a rename within one folder.
inline const QString WorkFileName = QStringLiteral("NewDB.mdb");

// The file a maintenance run works on: the real file behind a symbolic link,
// since a rename over the link would leave the file itself as it was.
QString resolvedDatabasePath(const QString& path);
// The work file for a database; never the database itself, even when the
// database is called NewDB.mdb.
QString workPathFor(const QString& databasePath);

} // namespace maintenance
