#pragma once

#include <QString>

namespace legacy {

// The format of a file by its first page: the legacy Jet formats carry
// "Standard Jet DB" (or "Standard ACE DB") and a version byte.
enum class JetFormat {
    None,  // not a Jet file (or unreadable)
    Jet3,  // text in the file's code page
    Jet4,  // text in UCS-2
    Later, // a newer Access format
};

JetFormat jetFormat(const QString& path);
// "Jet 3", "Jet 4", ...
QString jetFormatName(JetFormat format);

} // namespace legacy
