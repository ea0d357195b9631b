#pragma once

#include "exchange/ProgressCounter.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace db {
class Database;
class Recordset;
} // namespace db

// Fills an exchange list from a query: the rows are counted first, then the
// query is stepped once and every record handed on with its 配布元.
class ListLoader {
public:
    // row counts from 1; source is the record's 配布元 as a code.
    using RecordSink = std::function<void(int row, const db::Recordset& record, int source)>;

    // One list row as text: the query's fields in order, and the code.
    struct Row {
        QStringList cells;
        int source = 0;
    };

    // countQuery gives the number of rows (for the progress and to size the
    // grid once); sourceField is the position of 配布元 in query. Returns the
    // number of records handed on. Errors of the engine propagate.
    // counted, when given, learns the count before the first record.
    static int load(db::Database& database, const QString& query, const QString& countQuery,
                    int sourceField, const RecordSink& sink, const ProgressFn& progress = {},
                    const std::function<void(long long n)>& counted = {});

    // The whole list read into memory before anyone sees it: a list that fails
    // half-way replaces nothing.
    static std::vector<Row> rows(db::Database& database, const QString& query,
                                 const QString& countQuery, int sourceField,
                                 const ProgressFn& progress = {});

    // 配布元 of the record as a code. A Null or a value that is no whole number
    // reads as 0, so the row is protected like the main application's own data.
    static int sourceCode(const db::Recordset& record, int field);
    // The same for a text such as a grid cell holds.
    static int sourceCode(const QString& text);
};
