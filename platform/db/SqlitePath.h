#pragma once

#include "platform/db/FileDescriptor.h"

#include <QByteArray>
#include <QString>

namespace db {

// The name under which SQLite is given a file. SQLite takes paths of at most
// 512 bytes; a longer one (up to the system's limit) is given as the file's
// name below a descriptor of its folder ("/proc/self/fd/N/name"), which a VFS
// of ours leaves as it is, so the file and its journal are still the ones in
// that folder. Lives as long as SQLite has the file open.
class SqlitePath {
public:
    // Raises err::NotValidPath for a path longer than the system takes.
    explicit SqlitePath(const QString& path);

    const QByteArray& name() const { return m_name; }
    // The VFS to open the name with; nullptr for SQLite's own.
    const char* vfs() const;

    // True for a path longer than the system takes (PATH_MAX with its end).
    static bool tooLong(const QString& path);
    // The path a name SQLite was given stands for, for messages: a name below
    // a folder's descriptor is told by that folder's own path.
    static QString userPath(const char* sqliteName);

private:
    FileDescriptor m_folder;
    QByteArray m_name;
};

} // namespace db
