#pragma once

#include "maintenance/LegacyReport.h"

#include <QString>

namespace legacy {
class Source;
}

namespace maintenance {

// Converts a legacy Jet file into a file of ours. Nothing is ever written to
// the legacy file.
class LegacyConversion {
public:
    // source reads the legacy file at legacyPath.
    LegacyConversion(QString legacyPath, legacy::Source& source);

    // Replaces the legacy file by the converted one: the new file is written
    // and checked beside it under a name of its own, the original is kept as
    // "<name>.legacy-YYYYMMDD-HHMMSS", and only then is the new file renamed
    // into place. Whatever fails before that rename leaves the legacy file
    // where it was and removes what this run made.
    LegacyReport convertInPlace();
    // Writes the converted file to output, which must not exist; it is never
    // overwritten, even when it appears while the conversion runs.
    LegacyReport convertTo(const QString& output);

    // "<path>.legacy-YYYYMMDD-HHMMSS"
    static QString keptName(const QString& path);

private:
    LegacyReport writeBeside(const QString& besidePath, QString& work);

    QString m_path;
    legacy::Source& m_source;
};

} // namespace maintenance
