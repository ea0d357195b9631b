/*
 * Reads and writes per-application INI files through QSettings, storing each value under
 * "section/key". The file is "<appName>.ini" in the override folder when one is set, else in the
 * user's generic configuration folder. Every get and save opens the file afresh, so nothing is
 * cached between calls.
 */
#include "platform/desktop/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace {

QString settingsKey(const QString& section, const QString& key)
{
    // For example "Window" and "Left" give "Window/Left", which QSettings stores as key Left in
    // group Window.
    return section + QLatin1Char('/') + key;
}

} // namespace

QString Settings::get(const QString& appName, const QString& section, const QString& key,
                      const QString& defaultValue)
{
    // A missing file or key gives an invalid value, and so the default.
    const QSettings store(filePath(appName), QSettings::IniFormat);
    const QVariant value = store.value(settingsKey(section, key));
    if (!value.isValid())
        return defaultValue;
    // An unquoted value with commas, as another program may write it, reads as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool Settings::save(const QString& appName, const QString& section, const QString& key,
                    const QString& value)
{
    // When the folder cannot be made, save fails before anything is written.
    if (!QDir().mkpath(folder()))
        return false;
    QSettings store(filePath(appName), QSettings::IniFormat);
    store.setValue(settingsKey(section, key), value);
    // Syncing writes the file now, so the status tells whether this write succeeded.
    store.sync();
    return store.status() == QSettings::NoError;
}

QString Settings::programName()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // For example "wqsu.EXE" becomes "wqsu"; a name without that suffix is left unchanged.
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

QString& Settings::folderOverride()
{
    // A function-local static exists before first use, whatever order the other statics start in.
    static QString folder;
    return folder;
}

Settings::ScopedFolder::ScopedFolder(const QString& folder) : m_previous(folderOverride())
{
    folderOverride() = folder;
}

Settings::ScopedFolder::~ScopedFolder()
{
    folderOverride() = m_previous;
}

QString Settings::folder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString Settings::filePath(const QString& appName)
{
    return QDir(folder()).filePath(appName + QStringLiteral(".ini"));
}
