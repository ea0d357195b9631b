/*
 * Keeps legacy tables in memory, each either as a stored list of rows or as a row count plus a
 * generator, and hands out cursors over them. Adding a table records its TableInfo in m_tables and
 * puts its rows or generator under the same name in m_rows or m_generated. rows() finds the
 * TableInfo without regard to case, then uses its stored name to choose between the list and the
 * generator.
 */
#include "platform/legacy/MemorySource.h"

#include "platform/db/DbError.h"

namespace legacy {

namespace {

// Copies each stored row into the caller's row in turn; it refers to the vector held in m_rows,
// which must outlive the cursor.
class ListCursor : public RowCursor {
public:
    explicit ListCursor(const std::vector<Row>& rows) : m_rows(rows) {}
    bool next(Row& row) override
    {
        if (m_next >= m_rows.size())
            return false;
        row = m_rows[m_next++];
        return true;
    }

private:
    const std::vector<Row>& m_rows;
    size_t m_next = 0;
};

// Sizes the row to the column count, then calls the generator with indexes 0 to count-1. The count
// comes from m_generated rather than the recorded count, so setRecordedRows does not change how
// many rows come out.
class GeneratedCursor : public RowCursor {
public:
    GeneratedCursor(qint64 count, size_t columns, const MemorySource::Generator& generate)
        : m_count(count), m_columns(columns), m_generate(generate)
    {
    }
    bool next(Row& row) override
    {
        if (m_next >= m_count)
            return false;
        row.resize(m_columns);
        m_generate(m_next++, row);
        return true;
    }

private:
    qint64 m_count;
    size_t m_columns;
    const MemorySource::Generator& m_generate;
    qint64 m_next = 0;
};

} // namespace

void MemorySource::addTable(const QString& name, std::vector<Column> columns, std::vector<Row> rows)
{
    m_tables.push_back({name, std::move(columns), qint64(rows.size())});
    m_rows[name] = std::move(rows);
}

void MemorySource::addGeneratedTable(const QString& name, std::vector<Column> columns, qint64 rows,
                                     Generator generate)
{
    m_tables.push_back({name, std::move(columns), rows});
    m_generated[name] = {rows, std::move(generate)};
}

void MemorySource::setRecordedRows(const QString& table, qint64 rows)
{
    for (TableInfo& t : m_tables) {
        if (t.name == table)
            t.rows = rows;
    }
}

std::unique_ptr<RowCursor> MemorySource::rows(const QString& table)
{
    const TableInfo* info = this->table(table);
    if (!info)
        db::raise(db::err::NoSuchTable, table);
    if (auto it = m_rows.find(info->name); it != m_rows.end())
        return std::make_unique<ListCursor>(it->second);
    const auto& generated = m_generated.at(info->name);
    return std::make_unique<GeneratedCursor>(generated.first, info->columns.size(),
                                             generated.second);
}

} // namespace legacy
