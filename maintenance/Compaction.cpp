/*
 * Compacts the database at the resolved path in one run. It opens the database with the password,
 * passes requireSystemDatabase, counts rows, and has the engine write a compact copy into a
 * WorkFile. It then reopens the copy to compare row counts, gives the copy the original's
 * permission bits and renames it over the database. faultPoint calls mark each step boundary for
 * crash tests.
 */
#include "maintenance/Compaction.h"

#include "maintenance/FaultPoint.h"
#include "maintenance/RowCounts.h"
#include "maintenance/SystemGate.h"
#include "maintenance/WorkFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/FileLock.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace maintenance {

Compaction::Compaction(QString path, QString password)
    : m_path(std::move(path)), m_password(std::move(password))
{
}

void Compaction::removeLeftover() const
{
    WorkFile::clearLeftovers(resolvedDatabasePath(m_path));
}

CompactionReport Compaction::run()
{
    const QString target = resolvedDatabasePath(m_path);

    CompactionReport report;
    report.path = m_path;
    report.bytesBefore = QFileInfo(target).size();

    auto source = db::DBEngine::instance().OpenDatabase(target, true, false,
                                                        QStringLiteral(";pwd=") + m_password);
    requireSystemDatabase(source->handle());
    // Leftover work files are cleared only after the open and check succeed.
    WorkFile::clearLeftovers(target);
    report.rows = countRows(source->handle());
    faultPoint("compact.opened");

    WorkFile work(target);
    db::DBEngine::instance().CompactDatabase(*source, work.lock(), db::dbLangJapanese,
                                             db::dbEncrypt);
    faultPoint("compact.copied");
    {
        db::OpenOptions options;
        options.exclusive = true;
        options.checkPassword = false; // the copy's password is the source's, checked above
        options.heldLock = work.lock();
        auto copy = db::Connection::open(work.path(), options);
        const auto copied = countRows(copy->handle());
        // Only tables the copy lists are compared. A count that differs, or a table beyond the
        // source's list, throws, and the database is not replaced.
        for (size_t i = 0; i < copied.size(); ++i) {
            if (i >= report.rows.size() || copied[i].rows != report.rows[i].rows)
                throw db::Error(
                    db::err::CannotOpenDatabase,
                    QStringLiteral("最適化したデータベースの '%1' の件数が元と一致しません。")
                        .arg(copied[i].table));
        }
        copy->close();
    }
    struct stat st {};
    // If stat fails, the copy keeps the mode it was created with.
    if (::stat(QFile::encodeName(target).constData(), &st) == 0)
        ::fchmod(work.lock()->fd(), st.st_mode & 07777);
    faultPoint("compact.synced");
    // The source stays open and locked through the rename: whatever another
    // program may write, it writes after the rename, into the new file.
    work.replace(target);
    faultPoint("compact.replaced");
    source->Close();
    // The target path now names the compact file, so this measures the result.
    report.bytesAfter = QFileInfo(target).size();
    return report;
}

} // namespace maintenance
