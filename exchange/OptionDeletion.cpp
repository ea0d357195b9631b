/*
 * Deletes option-file records by key under one outer transaction, each key in an inner unit that
 * removes the dependent rows before the record. A missing key is reported with found false; the
 * first db::Error stops the run.
 */
#include "exchange/OptionDeletion.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "schema/Schema.h"

#include <sqlite3.h>

OptionDeletion::Kind OptionDeletion::dishes()
{
    return {schema::table::Dishes,
            QStringLiteral("料理名ID"),
            {schema::table::Ingredients, schema::table::Recipes}};
}

OptionDeletion::Kind OptionDeletion::foods()
{
    return {schema::table::Foods, QStringLiteral("成分表ID"), {}};
}

OptionDeletion::Outcome OptionDeletion::run(db::Database& option, const Kind& kind,
                                            const std::vector<qint64>& keys,
                                            const std::function<void(int, bool)>& done,
                                            const ProgressFn& progress)
{
    Outcome outcome;
    // Table and field names are quoted as identifiers before they go into the statement texts.
    const QString key = db::quoteIdent(kind.keyField);
    // The relations would take the dependent rows along; a file from elsewhere
    // may lack them, so they go by name.
    std::vector<db::Statement> dependents;
    for (const QString& table : kind.dependentTables)
        dependents.push_back(option.prepare(
            QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(db::quoteIdent(table), key)));
    db::Statement exists = option.prepare(
        QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(db::quoteIdent(kind.table), key));
    db::Statement record = option.prepare(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(db::quoteIdent(kind.table), key));

    ProgressCounter counter(qint64(keys.size()), progress);
    db::Transaction run(option);
    for (int index = 0; index < int(keys.size()); ++index) {
        // Progress advances as each key starts, so 100 per cent is told when the last key begins.
        counter.advance();
        try {
            db::Transaction unit(option);
            const qint64 id = keys[size_t(index)];
            exists.bind(1, id);
            const bool found = exists.step();
            exists.reset();
            if (found) {
                // Dependents first: a relation without cascading would refuse
                // the record while they are there.
                for (db::Statement& s : dependents)
                    s.run({id});
                record.run({id});
            }
            // deleted and done are reached only after the unit commits, so a unit that raises
            // counts nothing.
            unit.commit();
            if (found)
                ++outcome.deleted;
            if (done)
                done(index, found);
        } catch (const db::Error& e) {
            outcome.error = e;
            outcome.failedIndex = index;
            break;
        }
    }
    // In autocommit the outer transaction is no longer open and there is nothing to commit; kept
    // is then true only when no deletion was reported.
    if (sqlite3_get_autocommit(option.handle())) {
        outcome.kept = outcome.deleted == 0;
        return outcome;
    }
    try {
        run.commit();
    } catch (const db::Error& e) {
        // The error that stopped the loop, if any, is kept ahead of the commit's own.
        if (!outcome.error)
            outcome.error = e;
        outcome.kept = outcome.deleted == 0;
    }
    return outcome;
}
