#pragma once

#include <QString>

// The per-user settings store: one INI file per application name in the user's
// configuration folder, values addressed by section and key, every value a string.
class Settings {
public:
    // The value, or defaultValue when the key is missing.
    static QString get(const QString& appName, const QString& section, const QString& key,
                       const QString& defaultValue = {});
    // False when the value could not be written to the file.
    static bool save(const QString& appName, const QString& section, const QString& key,
                     const QString& value);

    // The program's own application name: its executable's base name at run time,
    // so a renamed program starts with settings of its own.
    static QString programName();

    static QString folder();
    static QString filePath(const QString& appName);

    // Points the store at another folder for its lifetime and puts the previous
    // one back after; tests keep their settings to themselves with it.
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
    // Empty means the user's configuration folder.
    static QString& folderOverride();
};
