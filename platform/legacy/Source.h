#pragma once

#include "platform/legacy/LegacyTypes.h"
#include "platform/legacy/RowCursor.h"

#include <memory>

namespace legacy {

// A legacy database as the program sees it: its user tables with their
// columns and row counts, and each table's rows as a stream.
class Source {
public:
    virtual ~Source() = default;
    virtual const std::vector<TableInfo>& tables() = 0;
    virtual std::unique_ptr<RowCursor> rows(const QString& table) = 0;

    // The table of that name, compared without regard to case; null when absent.
    const TableInfo* table(const QString& name);
};

} // namespace legacy
