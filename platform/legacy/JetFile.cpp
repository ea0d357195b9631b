/*
 * Recognises a legacy Jet database file from the first 21 bytes of its header and gives each
 * recognised format a display name.
 */
#include "platform/legacy/JetFile.h"

#include <QFile>
#include <cstring>

namespace legacy {

JetFormat jetFormat(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return JetFormat::None;
    // The 0x15 bytes cover a four-byte marker, a 15-character signature at offset 4 and the
    // version byte at 0x14. A file that fails to open or is shorter than this counts as None.
    char head[0x15] = {};
    if (file.read(head, sizeof head) != qint64(sizeof head))
        return JetFormat::None;
    if (head[0] != 0 || head[1] != 1 || head[2] != 0 || head[3] != 0)
        return JetFormat::None;
    if (std::memcmp(head + 4, "Standard Jet DB", 15) != 0 &&
        std::memcmp(head + 4, "Standard ACE DB", 15) != 0)
        return JetFormat::None;
    // Version 0 is Jet 3 and 1 is Jet 4; any other value is treated as a later format.
    switch (static_cast<unsigned char>(head[0x14])) {
    case 0:
        return JetFormat::Jet3;
    case 1:
        return JetFormat::Jet4;
    default:
        return JetFormat::Later;
    }
}

QString jetFormatName(JetFormat format)
{
    switch (format) {
    case JetFormat::Jet3:
        return QStringLiteral("Jet 3");
    case JetFormat::Jet4:
        return QStringLiteral("Jet 4");
    case JetFormat::Later:
        return QStringLiteral("Access 2007 以降");
    // None has no name and falls through to an empty string.
    case JetFormat::None:
        break;
    }
    return QString();
}

} // namespace legacy
