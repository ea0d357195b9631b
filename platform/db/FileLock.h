#pragma once

#include "platform/db/FileDescriptor.h"

#include <QString>
#include <memory>

namespace db {

// An open descriptor of a database file with the OS lock (flock) that stands
// for a shared or exclusive open of it across our processes; the lock lasts as
// long as the object. Its descriptor must stay open while any SQLite connection
// of this process has the file open, because closing another descriptor of the
// file silently drops SQLite's own locks: a connection holds its lock by
// shared_ptr and closes SQLite first.
// Why path cannot be opened, for reading or for writing, as a sentence to
// follow "cannot open"; empty when the access rights are not what stands in the way.
// For a folder, writing means making files in it.
QString accessProblem(const QString& path, bool write);

class FileLock {
public:
    // Opens an existing file. Raises err::FileNotFound, err::CannotOpenFile, or
    // err::FileInUse saying whether another process holds it exclusively or has it open.
    static std::shared_ptr<FileLock> open(const QString& path, bool exclusive,
                                          bool readOnly = false);
    // Creates path, which must not exist (not even as a dangling link), and
    // holds it exclusively. Raises err::DatabaseExists, err::NotValidPath,
    // err::DiskFull or err::CannotOpenFile (naming the folder when it is the
    // folder that refuses).
    static std::shared_ptr<FileLock> create(const QString& path, int mode = 0600);
    // Takes the lock of an existing file without waiting; nullptr when another holds it.
    static std::shared_ptr<FileLock> tryExclusive(const QString& path);

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    int fd() const { return m_fd.get(); }
    const QString& path() const { return m_path; }
    qint64 size() const;
    // True when path names this very file (same device and inode), not a link to it.
    bool isFileAt(const QString& path) const;
    // Also takes SQLite's own write lock on the file (its read lock on a
    // descriptor open for reading only), so no SQLite client reads or writes it
    // (writes it), for a file SQLite cannot open itself. Only while no SQLite
    // connection of this process has the file open: its close would drop this.
    void holdSqliteLock();
    // Writes the file's data to the disk.
    void sync() const;

private:
    FileLock(FileDescriptor fd, QString path) : m_fd(std::move(fd)), m_path(std::move(path)) {}
    void lock(bool exclusive) const;

    FileDescriptor m_fd;
    QString m_path;
};

} // namespace db
