/*
 * Finds a table by a linear scan of tables() without regard to case; the first match wins.
 */
#include "platform/legacy/Source.h"

namespace legacy {

const TableInfo* Source::table(const QString& name)
{
    for (const TableInfo& t : tables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

} // namespace legacy
