#include "platform/db/DbEngine.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace db {

namespace {

// Makes a file and the folder entry that names it durable.
void syncFileAndFolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        raise(err::DiskIo);
    }
    ::close(fd);
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

QString connectValue(const QString& connect, const QString& key)
{
    for (const QString& part : connect.split(QLatin1Char(';'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 && part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1);
    }
    return {};
}

DBEngine& DBEngine::instance()
{
    static DBEngine engine;
    return engine;
}

std::unique_ptr<Database> DBEngine::OpenDatabase(const QString& path, bool exclusive,
                                                 bool readOnly, const QString& connect)
{
    OpenOptions options;
    options.exclusive = exclusive;
    options.readOnly = readOnly;
    options.password = connectValue(connect, QStringLiteral("pwd"));
    return std::make_unique<Database>(Connection::open(path, options));
}

void DBEngine::CompactDatabase(const QString& source, const QString& destination,
                               const QString& collation, int options, const QString& connect)
{
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
        raise(err::DatabaseExists, QDir::toNativeSeparators(destination));
    if (!QFileInfo(destination).absoluteDir().exists())
        raise(err::NotValidPath, QDir::toNativeSeparators(QFileInfo(destination).absolutePath()));
    OpenOptions sourceOptions;
    sourceOptions.exclusive = true;
    sourceOptions.password = connectValue(connect, QStringLiteral("pwd"));
    {
        auto from = Connection::open(source, sourceOptions);
        Statement vacuum(from->handle(), QStringLiteral("VACUUM INTO ?"));
        vacuum.bind(1, destination);
        try {
            vacuum.step();
        } catch (...) {
            // Only a copy this call made is removed: the target did not exist before.
            if (QFileInfo(destination).exists() && !QFileInfo(destination).isSymLink())
                QFile::remove(destination);
            throw;
        }
    }
    try {
        // VACUUM INTO does not sync its output; no connection has the copy open yet.
        syncFileAndFolder(destination);
        OpenOptions copyOptions;
        copyOptions.exclusive = true;
        copyOptions.checkPassword = false;
        auto copy = Connection::open(destination, copyOptions);
        copy->setMeta(QStringLiteral("collation"), collation);
        copy->setMeta(QStringLiteral("encrypt"),
                      (options & dbEncrypt) ? QStringLiteral("1") : QStringLiteral("0"));
        copy->close();
        syncFileAndFolder(destination);
    } catch (...) {
        QFile::remove(destination);
        throw;
    }
}

void DBEngine::RepairDatabase(const QString& path)
{
    if (m_repairHandler) {
        m_repairHandler(path);
        return;
    }
    OpenOptions options;
    options.exclusive = true;
    options.checkPassword = false;
    // Opening reads the file, which rolls back an interrupted write.
    auto c = Connection::open(path, options);
    Statement check(c->handle(), QStringLiteral("PRAGMA integrity_check(1)"));
    if (!check.step() || check.value(0).toString() != QLatin1String("ok"))
        raise(err::CannotOpenDatabase, QDir::toNativeSeparators(path));
}

void DBEngine::setRepairHandler(RepairHandler handler)
{
    m_repairHandler = std::move(handler);
}

std::unique_ptr<Database> Workspace::OpenDatabase(const QString& path)
{
    OpenOptions options;
    options.quickCheck = true;
    return std::make_unique<Database>(Connection::open(path, options));
}

std::unique_ptr<Database> Workspace::CreateDatabase(const QString& path, const QString& collation,
                                                    int options)
{
    return std::make_unique<Database>(Connection::create(path, collation, options));
}

} // namespace db
