#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

namespace db::sql {

// The parts of a SELECT over one table that a keyed recordset needs. Anything
// else (joins, grouping, expressions) is read as it comes and not updatable.
struct SingleTableSelect {
    bool ok = false;
    QString selectList; // "*" or the plain column names, as written
    QString table;      // unquoted
    QString afterTable; // WHERE / ORDER BY ..., as written
};

SingleTableSelect parseSingleTableSelect(const QString& sql);

// True when the text is a bare table name rather than an SQL statement.
bool isTableName(const QString& source);
QString unquoteIdent(const QString& name);

// A criterion such as "食品番号 = '00007-A' AND 配布元 = 1" as field/value
// pairs. "?" takes the next of params. Raises err::SyntaxErrorInCriterion.
std::vector<std::pair<QString, QVariant>> parseCriterion(const QString& criterion,
                                                         const QVariantList& params);

} // namespace db::sql
