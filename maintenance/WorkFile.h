#pragma once

#include <QString>
#include <memory>

namespace db {
class FileLock;
}

namespace maintenance {

// The file a maintenance run works on: the real file behind a symbolic link,
// since a rename over the link would leave the file itself as it was.
QString resolvedDatabasePath(const QString& path);

// The work file of one compaction or repair: made beside the database (same
// volume, so the finished file replaces the old one by a rename), created
// exclusively under a name of its own that no user picks and no other run
// shares ("WQSD13.mdb.~wqs-<16 hex digits>"), and held under the OS lock for
// the whole run. It is renamed over the database only while the name still
// names the file this run wrote, and removed (with its journal) unless it was.
class WorkFile {
public:
    explicit WorkFile(const QString& databasePath);
    ~WorkFile();
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;

    const QString& path() const;
    const std::shared_ptr<db::FileLock>& lock() const { return m_lock; }
    // Syncs the file and renames it over target; afterwards the work file is gone.
    void replace(const QString& target);
    // Removes the file now, if this run still owns it.
    void discard();

    // Clears what interrupted runs on this database left behind: work files
    // that no running process holds, and their journals. Nothing else is touched.
    static void clearLeftovers(const QString& databasePath);
    // True for a name a run on this database gives its work file or its journal.
    static bool isWorkName(const QString& databaseName, const QString& name);

private:
    std::shared_ptr<db::FileLock> m_lock;
    bool m_placed = false;
};

} // namespace maintenance
