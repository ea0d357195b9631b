#pragma once

#include "platform/db/DbTypes.h"

#include <functional>
#include <memory>

namespace db {

class Database;
class FileLock;

// Opens databases without options: shared, read-write, no password. Files that
// come from elsewhere are opened this way and checked before use.
class Workspace {
public:
    // Shared, checked for damage on open; readOnly for a file only read from.
    std::unique_ptr<Database> OpenDatabase(const QString& path, bool readOnly = false);
    std::unique_ptr<Database> CreateDatabase(const QString& path, const QString& collation,
                                             int options = 0);
};

// The database engine: one per process, made on first use.
class DBEngine {
public:
    static DBEngine& instance();

    // connect is a connect string such as ";pwd=secret".
    std::unique_ptr<Database> OpenDatabase(const QString& path, bool exclusive = false,
                                           bool readOnly = false, const QString& connect = {});
    // Writes a compact copy of source to destination, which must not exist. The
    // copy keeps every row and the password; connect opens the source.
    void CompactDatabase(const QString& source, const QString& destination,
                         const QString& collation = dbLangJapanese, int options = 0,
                         const QString& connect = {});
    // The same from a source the caller holds open exclusively, into an empty
    // file the caller created and holds; the copy is synced to the disk. The
    // source stays open and locked, so nothing can be written to it meanwhile.
    void CompactDatabase(Database& source, const std::shared_ptr<FileLock>& destination,
                         const QString& collation = dbLangJapanese, int options = 0);
    // Rolls back an interrupted write and checks the file; what is done with a
    // file that fails the check is up to the repair handler.
    void RepairDatabase(const QString& path);

    using RepairHandler = std::function<void(const QString& path)>;
    void setRepairHandler(RepairHandler handler);

    Workspace& defaultWorkspace() { return m_workspace; }

private:
    DBEngine() = default;
    Workspace m_workspace;
    RepairHandler m_repairHandler;
};

// The value of one key of a connect string (";pwd=abc" gives "abc" for "pwd").
QString connectValue(const QString& connect, const QString& key);

} // namespace db
