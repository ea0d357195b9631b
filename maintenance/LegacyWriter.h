#pragma once

#include "maintenance/LegacyReport.h"

namespace legacy {
class Source;
}

namespace maintenance {

// Writes a legacy database into a new file of ours: every table of our schema
// (a table the legacy file lacks stays empty), keys as they were, then the
// legacy file's own extra tables and columns. All rows go in in one
// transaction, streamed; a row that breaks a field rule is refused and
// reported, never altered. Row counts are checked against the legacy file.
class LegacyWriter {
public:
    LegacyWriter(legacy::Source& source, LegacyReport::Kind kind);

    // Which kind of file the source is; raises db::Error when it is neither a
    // system database nor an option file with the marker record.
    static LegacyReport::Kind kindOf(legacy::Source& source);

    // path must not exist; it is created exclusively and removed again when
    // anything fails.
    LegacyReport write(const QString& path);

private:
    legacy::Source& m_source;
    LegacyReport::Kind m_kind;
};

} // namespace maintenance
