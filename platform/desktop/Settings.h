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

    // The folder that holds the files; empty restores the user's configuration folder.
    static void setFolder(const QString& folder);
    static QString folder();
    static QString filePath(const QString& appName);
};
