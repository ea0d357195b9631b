#pragma once

#include <QString>

// File steps that survive a crash: a new file is synced before it is renamed
// over the old one in a single step, and the folder is synced after every
// change of its entries. Failures raise err::PathFileAccess naming the file and
// what the system said, in Japanese.
namespace db::durable {

void syncFile(const QString& path);
void syncFolder(const QString& folder);
// Removes path if it exists; a missing file is fine.
void removeFile(const QString& path);
// Renames from over to (same folder) and syncs the folder.
void replace(const QString& from, const QString& to);
// Renames from to to, which must not exist; false when it does.
bool moveAside(const QString& from, const QString& to);
// Keeps the file open at sourceFd under a new name beside it (a hard link
// where the file system has them, else a synced copy read through sourceFd, so
// no other descriptor of the file is opened and closed); returns the name used,
// which is preferred or preferred + "-2", "-3", ... when that is taken.
QString keepCopy(int sourceFd, const QString& source, const QString& preferred);
// "path.damaged-YYYYMMDD-HHMMSS"
QString damagedName(const QString& path);
// What the system said about errno, in Japanese.
QString systemReason(int error);
// Raises err::PathFileAccess: "what" says what failed ("を削除できません" ...).
[[noreturn]] void fail(const QString& what, const QString& path, int error);

} // namespace db::durable
