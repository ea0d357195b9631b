/*
 * Loads an exchange list by counting its rows with a separate query, then stepping the main query
 * forward once and handing each record to a sink with its 配布元 read as an int code; a value that is
 * no whole number in the 16-bit range gives 0. rows collects the records as text rows in memory.
 */
#include "exchange/ListLoader.h"

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/db/Statement.h"

#include <cmath>
#include <limits>

namespace {

int codeOf(double value)
{
    const double rounded = std::nearbyint(value);
    // The negated test sends NaN to 0, as it does anything beyond the 16-bit range such as
    // 70000.0; 2.5 rounds to 2.
    if (!(rounded >= std::numeric_limits<qint16>::min() &&
          rounded <= std::numeric_limits<qint16>::max()))
        return 0;
    return int(rounded);
}

} // namespace

int ListLoader::sourceCode(const db::Recordset& record, int field)
{
    switch (record.storage(field)) {
    case db::Storage::Integer: {
        const qint64 value = record.int64Value(field);
        return value >= std::numeric_limits<qint16>::min() &&
                       value <= std::numeric_limits<qint16>::max()
                   ? int(value)
                   : 0;
    }
    case db::Storage::Real:
        return codeOf(record.doubleValue(field));
    case db::Storage::Text: {
        const std::string_view utf8 = record.utf8Value(field);
        return sourceCode(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    }
    // Null and Blob fields read as 0.
    default:
        return 0;
    }
}

int ListLoader::sourceCode(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? codeOf(value) : 0;
}

int ListLoader::load(db::Database& database, const QString& query, const QString& countQuery,
                     int sourceField, const RecordSink& sink, const ProgressFn& progress,
                     const std::function<void(long long n)>& counted)
{
    long long n = 0;
    {
        db::Statement count = database.prepare(countQuery);
        // A count query that returns no row leaves n at 0, and ProgressCounter then tells no
        // progress.
        if (count.step())
            n = count.columnInt64(0);
    }
    if (counted)
        counted(n);
    ProgressCounter counter(n, progress);
    auto rs = database.OpenRecordset(query, db::dbOpenForwardOnly);
    int row = 0;
    while (!rs->Eof()) {
        ++row;
        // row is raised before the sink runs, so the first record arrives as row 1 and the value
        // returned equals the records handed on.
        sink(row, *rs, sourceCode(*rs, sourceField));
        rs->MoveNext();
        counter.advance();
    }
    rs->Close();
    return row;
}

std::vector<ListLoader::Row> ListLoader::rows(db::Database& database, const QString& query,
                                              const QString& countQuery, int sourceField,
                                              const ProgressFn& progress)
{
    std::vector<Row> rows;
    load(
        database, query, countQuery, sourceField,
        [&rows](int, const db::Recordset& record, int source) {
            Row row;
            row.source = source;
            // Each field of the record becomes one cell, a Null an empty text; the code is kept
            // beside the cells in source.
            for (int f = 0; f < record.fieldCount(); ++f) {
                const QVariant value = record.value(f);
                row.cells << (value.isNull() ? QString() : value.toString());
            }
            rows.push_back(std::move(row));
        },
        progress);
    return rows;
}
