#pragma once

#include <QString>

namespace maintenance {

// Holds a database file exclusively, with the same OS lock the engine takes for
// an exclusive open, while the engine itself cannot open the file (a damaged
// one). Only a SQLite connection opened after it and closed before it may use
// the file meanwhile: closing any other descriptor of the file would drop
// SQLite's own locks.
class FileLock {
public:
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    int fd() const { return m_fd; }
    qint64 size() const;

private:
    int m_fd = -1;
};

} // namespace maintenance
