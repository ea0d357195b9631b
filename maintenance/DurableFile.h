#pragma once

#include <QString>

// File steps that survive a crash: a new file is synced before it is renamed
// over the old one in a single step, and the folder is synced after every
// change of its entries.
namespace maintenance::durable {

// Number and text of a file operation that failed, as the common error form shows them.
constexpr int FileAccessError = 75;

void syncFile(const QString& path);
void syncFolder(const QString& folder);
// Removes path if it exists; a missing file is fine.
void removeFile(const QString& path);
// Renames from over to (same folder) and syncs the folder.
void replace(const QString& from, const QString& to);
// Keeps the file at source under a new name beside it (a hard link where the
// file system has them, else a synced copy); returns the name used, which is
// preferred or preferred + "-2", "-3", ... when that is taken.
QString keepCopy(const QString& source, const QString& preferred);
// "path.damaged-YYYYMMDD-HHMMSS"
QString damagedName(const QString& path);

} // namespace maintenance::durable
