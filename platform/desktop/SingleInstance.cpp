#include "platform/desktop/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace {

QString runtimeFolder()
{
    // The runtime folder is private to the user, so nobody else can hold our lock.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

} // namespace

QString& SingleInstance::folderOverride()
{
    static QString folder;
    return folder;
}

SingleInstance::SingleInstance(const QString& programName)
    : m_lock(std::make_unique<QLockFile>(lockFilePath(programName)))
{
    // A lock is stale only when its owner has gone, never because of its age.
    m_lock->setStaleLockTime(0);
    QDir().mkpath(QFileInfo(lockFilePath(programName)).absolutePath());
    // The lock records the process's application name, which Qt compares with the
    // running program's file name: the program must keep its default application name.
    if (!m_lock->tryLock(0))
        m_another = m_lock->error() == QLockFile::LockFailedError;
}

SingleInstance::~SingleInstance() = default;

SingleInstance::ScopedFolder::ScopedFolder(const QString& folder) : m_previous(folderOverride())
{
    folderOverride() = folder;
}

SingleInstance::ScopedFolder::~ScopedFolder()
{
    folderOverride() = m_previous;
}

QString SingleInstance::lockFilePath(const QString& programName)
{
    const QString folder = folderOverride().isEmpty() ? runtimeFolder() : folderOverride();
    return QDir(folder).filePath(programName + QStringLiteral(".lock"));
}
