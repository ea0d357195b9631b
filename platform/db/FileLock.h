#pragma once

#include <QString>

namespace db {

// Takes the OS lock (flock) that stands for a shared or exclusive open of a
// database file on a descriptor of that file; the lock lasts while the
// descriptor stays open. Raises err::FileInUse, saying whether another process
// holds the file exclusively or merely has it open, or err::CannotOpenFile.
void lockFile(int fd, bool exclusive, const QString& path);

} // namespace db
