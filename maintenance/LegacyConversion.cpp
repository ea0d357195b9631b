/*
 * Converts a legacy Jet file through LegacyWriter into a new file, written beside the destination
 * under a random work name and then moved into place. convertInPlace locks the legacy file, copies
 * its permission bits, syncs, keeps the original under keptName and replaces it. convertTo links
 * the work file to a name that must not exist. When anything fails, both remove the work file, and
 * convertInPlace also removes the kept name.
 */
#include "maintenance/LegacyConversion.h"

#include "maintenance/LegacyWriter.h"
#include "platform/db/DbError.h"
#include "platform/db/DurableFile.h"
#include "platform/db/FileLock.h"
#include "platform/legacy/JetFile.h"
#include "platform/legacy/Source.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace maintenance {

namespace {

// Used only in cleanup after another error, so a db::Error from the removal is dropped and the
// first error goes through.
void removeQuietly(const QString& path)
{
    try {
        db::durable::removeFile(path);
    } catch (const db::Error&) {
    }
}

} // namespace

LegacyConversion::LegacyConversion(QString legacyPath, legacy::Source& source)
    : m_path(std::move(legacyPath)), m_source(source)
{
}

QString LegacyConversion::keptName(const QString& path)
{
    return path + QStringLiteral(".legacy-") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

LegacyReport LegacyConversion::writeBeside(const QString& besidePath, QString& work)
{
    const legacy::JetFormat format = legacy::jetFormat(m_path);
    if (format == legacy::JetFormat::None)
        db::raise(db::err::UnrecognisedFormat, QDir::toNativeSeparators(m_path));
    const LegacyReport::Kind kind = LegacyWriter::kindOf(m_source);
    // A name of this run's own, created exclusively by the writer.
    for (int attempt = 0;; ++attempt) {
        work =
            besidePath + QStringLiteral(".converting-%1")
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        try {
            LegacyReport report = LegacyWriter(m_source, kind).write(work);
            report.format = legacy::jetFormatName(format);
            report.source = m_path;
            return report;
        } catch (const db::Error& e) {
            if (e.number() != db::err::DatabaseExists || attempt >= 20) {
                work.clear();
                throw;
            }
        }
    }
}

LegacyReport LegacyConversion::convertInPlace()
{
    const QFileInfo info(m_path);
    if (!info.exists())
        db::raise(db::err::FileNotFound, QDir::toNativeSeparators(m_path));
    // canonicalFilePath resolves links, so the real file is replaced and not a link to it.
    const QString target = info.canonicalFilePath();
    // Our own programs keep out of the file while it is replaced.
    const auto lock = db::FileLock::open(target, true);
    QString work;
    LegacyReport report = writeBeside(target, work);
    QString kept;
    try {
        struct stat st {};
        // The new file takes the original's permission bits (mode & 07777). If stat fails, it
        // keeps the mode it was created with.
        if (::stat(QFile::encodeName(target).constData(), &st) == 0)
            ::chmod(QFile::encodeName(work).constData(), st.st_mode & 07777);
        // The file and its folder are synced before the original is touched, so the replacement
        // never refers to unwritten data.
        db::durable::syncFile(work);
        db::durable::syncFolder(QFileInfo(work).absolutePath());
        // keepCopy is handed the locked descriptor. kept is filled before replace runs, so a
        // failing replace removes that extra name while the original stays at target.
        kept = db::durable::keepCopy(lock->fd(), target, keptName(target));
        db::durable::replace(work, target);
    } catch (...) {
        removeQuietly(work);
        if (!kept.isEmpty())
            removeQuietly(kept); // a second name of the original, still in place
        throw;
    }
    report.output = target;
    report.keptOriginal = kept;
    return report;
}

LegacyReport LegacyConversion::convertTo(const QString& output)
{
    const QString absolute = QFileInfo(output).absoluteFilePath();
    // isSymLink also catches a link whose target is missing, which exists() reports as absent.
    if (QFileInfo::exists(absolute) || QFileInfo(absolute).isSymLink())
        db::raise(db::err::DatabaseExists, QDir::toNativeSeparators(absolute));
    QString work;
    LegacyReport report = writeBeside(absolute, work);
    try {
        db::durable::syncFile(work);
        // link() refuses an existing name, so a file that appeared meanwhile is kept.
        if (::link(QFile::encodeName(work).constData(), QFile::encodeName(absolute).constData()) !=
            0) {
            if (errno == EEXIST)
                db::raise(db::err::DatabaseExists, QDir::toNativeSeparators(absolute));
            db::raise(db::err::CannotOpenFile, QDir::toNativeSeparators(absolute));
        }
        // Once linked, the work name is only a second name for the output and is removed. The
        // folder sync then makes both the new name and the removal durable.
        db::durable::removeFile(work);
        db::durable::syncFolder(QFileInfo(absolute).absolutePath());
    } catch (...) {
        removeQuietly(work);
        throw;
    }
    report.output = absolute;
    return report;
}

} // namespace maintenance
