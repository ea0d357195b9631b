#pragma once

#include "platform/legacy/LegacyTypes.h"

namespace legacy {

// Rows of one table, one at a time, in the file's order; nothing more of the
// table is held than the current row.
class RowCursor {
public:
    virtual ~RowCursor() = default;
    // Fills row with the next row's values (one per column); false at the end.
    // A file that cannot be read on raises db::Error.
    virtual bool next(Row& row) = 0;
};

} // namespace legacy
