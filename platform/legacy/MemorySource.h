#pragma once

#include "platform/legacy/Source.h"

#include <functional>
#include <map>

namespace legacy {

// A legacy source held in memory, for tests and benchmarks. A table's rows are
// either given or made on demand, so millions of rows need no memory.
class MemorySource : public Source {
public:
    using Generator = std::function<void(qint64 index, Row& row)>;

    void addTable(const QString& name, std::vector<Column> columns, std::vector<Row> rows);
    void addGeneratedTable(const QString& name, std::vector<Column> columns, qint64 rows,
                           Generator generate);
    // Makes the recorded row count differ from the rows there are.
    void setRecordedRows(const QString& table, qint64 rows);

    const std::vector<TableInfo>& tables() override { return m_tables; }
    std::unique_ptr<RowCursor> rows(const QString& table) override;

private:
    std::vector<TableInfo> m_tables;
    std::map<QString, std::vector<Row>> m_rows;
    std::map<QString, std::pair<qint64, Generator>> m_generated;
};

} // namespace legacy
