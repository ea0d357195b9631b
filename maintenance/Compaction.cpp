#include "maintenance/Compaction.h"

#include "maintenance/DurableFile.h"
#include "maintenance/FaultPoint.h"
#include "maintenance/RowCounts.h"
#include "maintenance/WorkFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"

#include <QDir>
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
    durable::removeFile(workPathFor(resolvedDatabasePath(m_path)));
}

CompactionReport Compaction::run()
{
    const QString target = resolvedDatabasePath(m_path);
    const QString work = workPathFor(target);
    durable::removeFile(work);

    CompactionReport report;
    report.path = m_path;
    report.bytesBefore = QFileInfo(target).size();

    // Held exclusively from before the copy until after the rename, so nothing
    // written meanwhile by another program can be lost under the copy.
    auto source = db::DBEngine::instance().OpenDatabase(target, true, false,
                                                        QStringLiteral(";pwd=") + m_password);
    report.rows = countRows(source->handle());
    faultPoint("compact.opened");

    try {
        // The copy is counted against the source below; the per-cell checks and a
        // large cache only slow the one pass that reads every page.
        db::Statement(source->handle(), QStringLiteral("PRAGMA cell_size_check = OFF")).run();
        db::Statement(source->handle(), QStringLiteral("PRAGMA cache_size = -2000")).run();
        db::Statement vacuum(source->handle(), QStringLiteral("VACUUM INTO ?"));
        vacuum.bind(1, work);
        vacuum.step();
        faultPoint("compact.copied");
        {
            db::OpenOptions options;
            options.exclusive = true;
            options.checkPassword = false; // the copy's password is the source's, checked above
            auto copy = db::Connection::open(work, options);
            copy->setMeta(QStringLiteral("collation"), db::dbLangJapanese);
            copy->setMeta(QStringLiteral("encrypt"), QStringLiteral("1"));
            const auto copied = countRows(copy->handle());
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
        if (::stat(QFile::encodeName(target).constData(), &st) == 0)
            ::chmod(QFile::encodeName(work).constData(), st.st_mode & 07777);
        durable::syncFile(work);
        durable::syncFolder(QFileInfo(work).absolutePath());
        faultPoint("compact.synced");
        durable::replace(work, target);
    } catch (...) {
        try {
            durable::removeFile(work);
        } catch (const db::Error&) {
        }
        throw;
    }
    faultPoint("compact.replaced");
    source->Close();
    report.bytesAfter = QFileInfo(target).size();
    return report;
}

} // namespace maintenance
