/*
 * Creates the uniquely named work file that a compaction or repair writes beside the database, and
 * removes the ones that interrupted runs left behind. The constructor picks a random name and
 * creates it exclusively through db::FileLock, and m_lock keeps that lock for the whole run.
 * replace() and discard() each act at most once, with m_placed recording that one of them has run.
 * The destructor calls discard(), so a work file that was never placed is removed.
 * clearLeftovers() uses isWorkName() to find leftover work files whose lock can still be taken,
 * and journals whose work file is gone.
 */
#include "maintenance/WorkFile.h"

#include "platform/db/DbError.h"
#include "platform/db/DurableFile.h"
#include "platform/db/FileLock.h"
#include "platform/db/SqlitePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <unistd.h>

namespace maintenance {

namespace {

const QString Marker = QStringLiteral(".~wqs-");

QString journalOf(const QString& path)
{
    // The journal sits beside its file, e.g. "x.db.~wqs-00000000000000ff-journal".
    return path + QStringLiteral("-journal");
}

void unlinkQuietly(const QString& path)
{
    ::unlink(QFile::encodeName(path).constData());
}

} // namespace

// Checks run in order: path length, then empty or missing, then directory. canonicalFilePath()
// then resolves links and relative parts.
QString resolvedDatabasePath(const QString& path)
{
    if (db::SqlitePath::tooLong(path))
        db::raisePathTooLong(QDir::toNativeSeparators(path));
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        db::raise(db::err::FileNotFound, QDir::toNativeSeparators(path));
    if (info.isDir())
        db::raise(db::err::CannotOpenFile, QDir::toNativeSeparators(path));
    return info.canonicalFilePath();
}

bool WorkFile::isWorkName(const QString& databaseName, const QString& name)
{
    // Matches exactly 16 lowercase hex digits, optionally followed by "-journal". Uppercase digits
    // or a shorter tail do not match.
    static const QRegularExpression tail(QStringLiteral("^[0-9a-f]{16}(-journal)?$"));
    const QString prefix = databaseName + Marker;
    return name.startsWith(prefix) && tail.match(name.mid(prefix.size())).hasMatch();
}

WorkFile::WorkFile(const QString& databasePath)
{
    const QFileInfo database(databasePath);
    // Each attempt draws a fresh name. A name that is already taken (DatabaseExists) is retried
    // until attempt 8, so there are at most nine creations. Any other error is rethrown at once.
    for (int attempt = 0;; ++attempt) {
        // Field width 16, base 16 and '0' fill turn 255 into "00000000000000ff", which is exactly
        // the form that isWorkName() accepts.
        const QString name = database.fileName() + Marker +
                             QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16,
                                                      16, QLatin1Char('0'));
        try {
            m_lock = db::FileLock::create(database.absoluteDir().filePath(name));
            return;
        } catch (const db::Error& e) {
            // The user never sees the work file's name; what refuses is the folder.
            const QString folder = database.absolutePath();
            if (e.number() == db::err::CannotOpenFile) {
                // A non-empty problem text becomes an error that names the folder. With an empty
                // one, control falls through to the rethrow check.
                if (const QString problem = db::accessProblem(folder, true); !problem.isEmpty())
                    throw db::Error(
                        db::err::CannotOpenFile,
                        QStringLiteral("フォルダー '%1' に作業ファイルを作成できません。")
                                .arg(QDir::toNativeSeparators(folder)) +
                            problem);
            }
            if (e.number() != db::err::DatabaseExists || attempt >= 8)
                throw;
        }
    }
}

WorkFile::~WorkFile()
{
    // A destructor may run during unwinding, so any failure to remove the file is swallowed here.
    try {
        discard();
    } catch (...) {
    }
}

const QString& WorkFile::path() const
{
    return m_lock->path();
}

void WorkFile::replace(const QString& target)
{
    // The data is synced before the rename. If db::durable::replace throws, m_placed stays false
    // and discard() may still remove the work file.
    m_lock->sync();
    // Only the file this run created and wrote is ever renamed over the database.
    if (!m_lock->isFileAt(path()))
        throw db::Error(db::err::PathFileAccess,
                        QStringLiteral("作業ファイル '%1' が他のプログラムによって置き換えられた"
                                       "ため、データベースを置き換えませんでした。")
                            .arg(QDir::toNativeSeparators(path())));
    db::durable::replace(path(), target);
    m_placed = true;
}

void WorkFile::discard()
{
    // After a replace or an earlier discard, there is nothing left to remove.
    if (!m_lock || m_placed)
        return;
    // Nothing is deleted unless the lock's file still sits at this path. The journal is removed
    // before its work file.
    if (m_lock->isFileAt(path())) {
        unlinkQuietly(journalOf(path()));
        db::durable::removeFile(path());
    }
    // Set even when the file was not ours, so that later calls do nothing.
    m_placed = true;
}

void WorkFile::clearLeftovers(const QString& databasePath)
{
    const QFileInfo database(databasePath);
    const QDir folder = database.absoluteDir();
    const QString prefix = database.fileName() + Marker;
    const QStringList names =
        folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    bool removed = false;
    for (const QString& name : names) {
        // Journals are skipped here and handled by the second pass.
        if (!isWorkName(database.fileName(), name) || name.endsWith(QLatin1String("-journal")))
            continue;
        // A run still going holds its work file; one that held nothing is over.
        const QString path = folder.filePath(name);
        // A null lock means another run still holds the file. isFileAt() confirms that the locked
        // file is the one at this name.
        const auto leftover = db::FileLock::tryExclusive(path);
        if (!leftover || !leftover->isFileAt(path))
            continue;
        unlinkQuietly(journalOf(path));
        db::durable::removeFile(path);
        removed = true;
    }
    // A journal whose work file is gone belongs to nothing any more.
    for (const QString& name : names) {
        if (isWorkName(database.fileName(), name) && name.endsWith(QLatin1String("-journal")) &&
            !QFileInfo::exists(folder.filePath(name.chopped(8)))) {
            db::durable::removeFile(folder.filePath(name));
            removed = true;
        }
    }
    // The folder is synced once, and only if something was removed, so that the removals last.
    if (removed)
        db::durable::syncFolder(folder.path());
}

} // namespace maintenance
