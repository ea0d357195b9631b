#pragma once

#include <QString>
#include <memory>

class QLockFile;

// Tells whether another process of the same program runs for the same user.
// The first process holds a lock file for as long as this object lives; the
// lock of a process that died is taken over.
class SingleInstance {
public:
    explicit SingleInstance(const QString& programName);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another instance holds the lock. When the lock cannot be made at
    // all (no such folder, no rights) nothing is known and the program may run.
    bool anotherIsRunning() const { return m_another; }

    static QString lockFilePath(const QString& programName);

    // Keeps the lock files in another folder for its lifetime and puts the
    // previous one back after.
    class ScopedFolder {
    public:
        explicit ScopedFolder(const QString& folder);
        ~ScopedFolder();
        ScopedFolder(const ScopedFolder&) = delete;
        ScopedFolder& operator=(const ScopedFolder&) = delete;

    private:
        QString m_previous;
    };

private:
    // Empty means the user's runtime folder.
    static QString& folderOverride();

    std::unique_ptr<QLockFile> m_lock;
    bool m_another = false;
};
