#pragma once

#include "maintenance/LegacyReport.h"

#include <QTemporaryDir>
#include <memory>

namespace legacy {
class Source;
}

namespace maintenance {

// A legacy option file converted to a temporary option file of ours, so that
// dishes and foods can be imported from it. The temporary file and its folder
// go when this object goes. The legacy file is only read: taking data out to
// it or deleting from it is refused (refuseChange).
class LegacyOptionFile {
public:
    // Raises db::Error when the legacy file is not an option file with the
    // marker record, or cannot be read.
    static std::unique_ptr<LegacyOptionFile> convert(const QString& legacyPath,
                                                     legacy::Source& source);

    QString path() const { return m_path; }
    const LegacyReport& report() const { return m_report; }

    // The message for an attempt to write to or delete from a legacy file.
    static QString refusal();

private:
    LegacyOptionFile() = default;
    QTemporaryDir m_folder;
    QString m_path;
    LegacyReport m_report;
};

} // namespace maintenance
