/*
 * Checks an SQLite database file that belongs to the engine and, when asked, rebuilds it from
 * whatever its pages still hold. checkOrRepair locks the file and refuses a file whose header
 * names another application or a non-UTF-8 encoding. It then runs SQLite's integrity check, and a
 * sound file is reported with its row counts and left untouched. For a damaged file, a rebuild
 * reads the schema and rows with PageReader and Salvage, makes the tables in a WorkFile and loads
 * the rows, the meta values, the key counters and the orphan counts in one transaction, then adds
 * the indexes, views and triggers. The rebuilt file must pass the check before it replaces the
 * original, which is kept beside it as a damaged copy.
 */
#include "maintenance/Repair.h"

#include "maintenance/FaultPoint.h"
#include "maintenance/PageReader.h"
#include "maintenance/RowCounts.h"
#include "maintenance/Salvage.h"
#include "maintenance/SystemGate.h"
#include "maintenance/TableShape.h"
#include "maintenance/WorkFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/DurableFile.h"
#include "platform/db/FileLock.h"
#include "platform/db/SqliteHeader.h"
#include "platform/db/Statement.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>

namespace maintenance {

namespace {

// Passed to integrity_check, which stops after this many errors, so one check returns a bounded
// number of lines.
constexpr int MaxProblems = 10;

// One finding of SQLite's check, said in Japanese.
QString finding(const QString& line)
{
    // Compiled once for all calls. The index pattern is tried first, so a line that names both an
    // index and a page is reported as an index mismatch; for "row 5 missing from index idx_a" the
    // capture is "idx_a".
    static const QRegularExpression index(QStringLiteral("index (\\S+)"));
    static const QRegularExpression page(QStringLiteral("[Pp]age (\\d+)"));
    if (const auto m = index.match(line); m.hasMatch())
        return QStringLiteral("インデックス '%1' がテーブルと一致しません。").arg(m.captured(1));
    if (const auto m = page.match(line); m.hasMatch())
        return line.contains(QLatin1String("never used"))
                   ? QStringLiteral("ページ %1 がどこからも使われていません。").arg(m.captured(1))
                   : QStringLiteral("ページ %1 が壊れています。").arg(m.captured(1));
    // Any line mentioning the free list, in either case, becomes the same single message whatever
    // page it names.
    if (line.contains(QLatin1String("Freelist"), Qt::CaseInsensitive))
        return QStringLiteral("空き領域の一覧が壊れています。");
    // Constraint findings about values (NULL in a NOT NULL column, failed CHECK) share one
    // message, because they concern rows rather than structure.
    if (line.startsWith(QLatin1String("NULL value in")) ||
        line.startsWith(QLatin1String("CHECK constraint")))
        return QStringLiteral("テーブルの規則に合わない値があります。");
    // Any other line gets a generic structural message, so each finding maps to some message.
    return QStringLiteral("ファイルの構造に異常があります。");
}

// The check's findings; {"ok"} when the file is sound.
QStringList integrityProblems(sqlite3* handle)
{
    // A sound file yields the single line "ok", which is kept as it is so isOk can recognise it.
    // The "*** in database" heading lines carry no finding and are dropped; every other line is
    // translated.
    QStringList problems;
    try {
        db::Statement check(handle, QStringLiteral("PRAGMA integrity_check(%1)").arg(MaxProblems));
        while (check.step()) {
            const QString line = check.value(0).toString();
            if (line == QLatin1String("ok"))
                problems << line;
            else if (!line.startsWith(QLatin1String("*** in database")))
                problems << finding(line);
        }
    } catch (const db::Error&) {
        // The check stops where the file cannot be read further.
        problems << QStringLiteral("ファイルが壊れているため、検査を最後まで行えません。");
    }
    // Translation merges findings: several lines about the same index or page become one message.
    // A check that returned no rows gets a message of its own, so the list is never empty and isOk
    // is false for it.
    problems.removeDuplicates();
    if (problems.isEmpty())
        problems << QStringLiteral("検査の結果が得られません。");
    return problems;
}

// Sound only when "ok" is the one and only entry; any other single message, or more than one
// entry, counts as damage.
bool isOk(const QStringList& problems)
{
    return problems.size() == 1 && problems.front() == QLatin1String("ok");
}

// Case-insensitive, because SQLite table names are case-insensitive.
bool isKnownTable(const QString& name)
{
    for (const schema::Table& t : schema::systemTables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// SQLite's own tables and the engine's meta table are never made or loaded like ordinary tables;
// restoreMeta and the key-counter shapes deal with them.
bool isInternal(const QString& name)
{
    return name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) ||
           name.compare(db::MetaTable, Qt::CaseInsensitive) == 0;
}

// Text is decoded from UTF-8, which is the only encoding checkOrRepair accepts. Null gives an
// invalid QVariant.
QVariant toVariant(const RecordValue& v)
{
    switch (v.kind) {
    case RecordValue::Kind::Null:
        return {};
    case RecordValue::Kind::Integer:
        return QVariant(qlonglong(v.integer));
    case RecordValue::Kind::Real:
        return QVariant(v.real);
    case RecordValue::Kind::Text:
        return QVariant(QString::fromUtf8(v.bytes));
    case RecordValue::Kind::Blob:
        return QVariant(v.bytes);
    }
    return {};
}

// Finds a table's entry by case-insensitive name or appends a new one marked with whether the
// system knows the table, so repeated calls for "Foo" and "FOO" share one entry.
RepairReport::Table& tableReport(RepairReport& report, const QString& table)
{
    for (auto& t : report.tables) {
        if (t.table.compare(table, Qt::CaseInsensitive) == 0)
            return t;
    }
    report.tables.push_back({table});
    report.tables.back().known = isKnownTable(table);
    return report.tables.back();
}

// The type must match exactly ("table", "index"), the name only case-insensitively. The pointer is
// into schema and stays valid while schema does.
const SchemaEntry* entryFor(const std::vector<SchemaEntry>& schema, const QString& type,
                            const QString& name)
{
    for (const SchemaEntry& e : schema) {
        if (e.type == type && e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

// Runs a table or index definition the damaged file holds; false when it is
// not one, or does not make sense any more.
bool runDefinition(db::Database& out, const SchemaEntry& e, const QString& kind)
{
    // The trimmed SQL must begin with "CREATE <kind>" or "CREATE UNIQUE <kind>". For kind TABLE,
    // "CREATE TEMP TABLE" and "CREATE VIRTUAL TABLE" are refused, as is any text that is not a
    // definition of the expected kind.
    if (!e.sql.trimmed().startsWith(QStringLiteral("CREATE ") + kind, Qt::CaseInsensitive) &&
        !e.sql.trimmed().startsWith(QStringLiteral("CREATE UNIQUE ") + kind, Qt::CaseInsensitive))
        return false;
    try {
        out.prepare(e.sql).run();
        // The cached schema is refreshed after the statement and also after a failure, so that the
        // tableInfo lookups that follow see the current tables.
        out.connection().schemaChanged();
        // Success means that SQLite now knows the table: the new table itself for TABLE, or the
        // table the index is on for INDEX.
        return out.connection().tableInfo(kind == QLatin1String("TABLE") ? e.name : e.table);
    } catch (const db::Error&) {
        out.connection().schemaChanged();
        return false;
    }
}

// Makes the tables again: every table as the damaged file itself defines it,
// so what the main application keeps that we do not know survives; the known
// definition only for a system table whose own one the damage hid. Returns
// every table's shape, the system tables first in the order they were made.
std::vector<TableShape> createTables(db::Database& out, const std::vector<SchemaEntry>& schema,
                                     RepairReport& report, int& ordered)
{
    QStringList made;
    // System tables first, in the order systemTables gives. The damaged file's own definition is
    // preferred. Where it is missing or fails, the known definition is appended, and a note is
    // written only when a file definition existed but could not be run.
    for (const schema::Table& t : schema::systemTables()) {
        const SchemaEntry* e = entryFor(schema, QStringLiteral("table"), t.name);
        if (e && runDefinition(out, *e, QStringLiteral("TABLE"))) {
            made << t.name;
            continue;
        }
        out.appendTableDef(schema::tableDef(out, t));
        made << t.name;
        if (e)
            report.notes << QStringLiteral("テーブル '%1' の定義が読めないため、既定の定義で"
                                           "作り直しました。リレーションシップは失われています。")
                                .arg(t.name);
    }
    // Every system table is made one way or the other, so ordered always equals the number of
    // system tables; Salvage uses it to tell the system shapes apart from the others.
    ordered = int(made.size());
    // The other tables the file defines, apart from system and internal ones, are taken in the
    // order of their root pages.
    std::vector<const SchemaEntry*> others;
    for (const SchemaEntry& e : schema) {
        if (e.type == QLatin1String("table") && !isInternal(e.name) && !isKnownTable(e.name))
            others.push_back(&e);
    }
    std::sort(others.begin(), others.end(),
              [](const SchemaEntry* a, const SchemaEntry* b) { return a->rootPage < b->rootPage; });
    for (const SchemaEntry* e : others) {
        // A second schema entry whose name matches a table already made, ignoring case, is skipped
        // rather than run again.
        if (made.contains(e->name, Qt::CaseInsensitive))
            continue;
        if (runDefinition(out, *e, QStringLiteral("TABLE"))) {
            made << e->name;
            continue;
        }
        // A table whose definition cannot be run is reported as lost, and its rows have nowhere to
        // go.
        auto& t = tableReport(report, e->name);
        t.lost = true;
        ++report.lostTables;
        report.notes
            << QStringLiteral("テーブル '%1' は定義が読めないため作り直せません。").arg(e->name);
    }
    // Shapes are read back from the tables just created, so each shape follows the definition that
    // actually ran.
    std::vector<TableShape> shapes;
    for (const QString& name : made)
        shapes.push_back(TableShape::declared(out.handle(), name));
    // The last two system shapes are appended after the tables made here. This needs systemShapes
    // to hold at least two entries.
    const auto& system = TableShape::systemShapes();
    shapes.push_back(system[system.size() - 2]); // the engine's table of properties
    shapes.push_back(system[system.size() - 1]); // SQLite's key counters
    return shapes;
}

// SQLITE_STATIC means SQLite reads the value's bytes in place, so the record must outlive the step
// that writes it. Any bind failure is raised as an error rather than returned.
void bindValue(sqlite3_stmt* stmt, int index, const RecordValue& v)
{
    int rc = SQLITE_OK;
    switch (v.kind) {
    case RecordValue::Kind::Null:
        rc = sqlite3_bind_null(stmt, index);
        break;
    case RecordValue::Kind::Integer:
        rc = sqlite3_bind_int64(stmt, index, v.integer);
        break;
    case RecordValue::Kind::Real:
        rc = sqlite3_bind_double(stmt, index, v.real);
        break;
    // The bytes stay where they are until the row is written: no copy of a large value.
    case RecordValue::Kind::Text:
        rc = sqlite3_bind_text64(stmt, index, v.bytes.constData(), sqlite3_uint64(v.bytes.size()),
                                 SQLITE_STATIC, SQLITE_UTF8);
        break;
    case RecordValue::Kind::Blob:
        rc = sqlite3_bind_blob64(stmt, index, v.bytes.constData(), sqlite3_uint64(v.bytes.size()),
                                 SQLITE_STATIC);
        break;
    }
    if (rc != SQLITE_OK)
        db::raiseSqlite(sqlite3_db_handle(stmt), rc);
}

// Writes the rows of one table. A row keeps its good values: a value that
// does not fit its column becomes Null where the column allows it, and only a
// row the table still refuses then is left out; both are counted.
void loadTable(db::Database& out, const TableShape& shape, const std::map<qint64, Record>& rows,
               RepairReport::Table& counts)
{
    const auto& columns = shape.columns();
    // Records of one table may have fewer values than the table has columns, and the missing
    // trailing columns then take their defaults. One INSERT per record length is prepared once and
    // reused; for example, 3 values in a 5-column table give "INSERT INTO t (rowid, a, b, c)
    // VALUES (?, ?, ?, ?)".
    std::map<size_t, db::Statement> inserts; // by the number of values a record has
    auto insertFor = [&](size_t values) -> db::Statement& {
        auto it = inserts.find(values);
        if (it != inserts.end())
            return it->second;
        // The rowid is always bound explicitly, so every row keeps its key. A rowid-alias column
        // is left out because its value is the rowid itself.
        QStringList names{QStringLiteral("rowid")};
        QStringList marks{QStringLiteral("?")};
        for (size_t i = 0; i < values; ++i) {
            // Column positions follow record positions; values never exceeds columns.size(),
            // because longer records are rejected before insertFor is called.
            if (!columns[i].rowidAlias) {
                names << db::quoteIdent(columns[i].name);
                marks << QStringLiteral("?");
            }
        }
        return inserts
            .emplace(values, out.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                             .arg(db::quoteIdent(shape.name()),
                                                  names.join(QLatin1String(", ")),
                                                  marks.join(QLatin1String(", ")))))
            .first->second;
    };
    auto write = [&](db::Statement& insert, qint64 rowid, const Record& record,
                     const std::vector<bool>& nulled) {
        // Resets first so a statement left over from an earlier row can be bound again. Returns
        // whether the step completed; a refused row comes back as false rather than an error, but
        // a bind failure still throws.
        sqlite3_stmt* stmt = insert.handle();
        sqlite3_reset(stmt);
        int index = 1;
        if (const int rc = sqlite3_bind_int64(stmt, index++, rowid); rc != SQLITE_OK)
            db::raiseSqlite(insert.database(), rc);
        // Stands in for every nulled value, so no per-row null object is needed.
        static const RecordValue null;
        for (size_t i = 0; i < record.size(); ++i) {
            // The bind index advances only for non-alias columns, matching the column list
            // insertFor built.
            if (!columns[i].rowidAlias)
                bindValue(stmt, index++, nulled[i] ? null : record[i]);
        }
        const int rc = sqlite3_step(stmt);
        // Reset and cleared right after the step, so the statement holds no pointers into this
        // record's bytes.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc == SQLITE_DONE;
    };
    for (const auto& [rowid, record] : rows) {
        // A record with more values than the table has columns has no place to go and is counted
        // as rejected.
        if (record.size() > columns.size()) {
            ++counts.rejected;
            continue;
        }
        db::Statement& insert = insertFor(record.size());
        std::vector<bool> nulled(record.size(), false);
        bool changed = false;
        // First pass: a value that the shape says does not fit is nulled, unless the column is
        // required, in which case it is kept and the insert may fail.
        for (size_t i = 0; i < record.size(); ++i) {
            if (!record[i].isNull() && !columns[i].rowidAlias && !shape.fits(i, record[i]) &&
                !columns[i].required) {
                nulled[i] = true;
                changed = true;
            }
        }
        // Succeeds for most rows as they stand; the loop below runs only after a refusal.
        bool written = write(insert, rowid, record, nulled);
        // The table's own rules may refuse a value the shape let through.
        for (size_t i = 0; !written && i < record.size(); ++i) {
            if (nulled[i] || record[i].isNull() || columns[i].rowidAlias || columns[i].required)
                continue;
            nulled[i] = true;
            written = write(insert, rowid, record, nulled);
            if (written)
                changed = true;
            else
                nulled[i] = false;
        }
        // Each row adds to exactly one count: rejected when it was left out, nulled when it went
        // in with values changed, and neither when it went in as read.
        if (!written)
            ++counts.rejected;
        else if (changed)
            ++counts.nulled;
    }
}

bool declared(db::Database& out, const schema::Reference& r)
{
    // Whether the rebuilt child table itself declares this relation, with names compared ignoring
    // case.
    db::Statement fk =
        out.prepare(QStringLiteral("SELECT \"table\", \"from\" FROM pragma_foreign_key_list(?)"));
    fk.bindAll({r.child});
    while (fk.step()) {
        if (fk.value(0).toString().compare(r.parent, Qt::CaseInsensitive) == 0 &&
            fk.value(1).toString().compare(r.column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The lost parent's key is never handed out again, so no new row takes over
// the rows that still refer to it.
void keepKeysTaken(db::Database& out, const QString& child, const QString& column,
                   const QString& parent)
{
    // A NULL maximum (an empty child table) or a non-integer one leaves the counters alone.
    db::Statement highest = out.prepare(QStringLiteral("SELECT max(%1) FROM %2")
                                            .arg(db::quoteIdent(column), db::quoteIdent(child)));
    if (!highest.step() || highest.columnStorage(0) != SQLITE_INTEGER)
        return;
    const QVariant seq(highest.columnInt64(0));
    const auto* info = out.connection().tableInfo(parent);
    // Only an AUTOINCREMENT parent keeps a counter in sqlite_sequence.
    if (!info || !info->autoIncrement)
        return;
    // The counter only rises: with child values up to 57 and a parent counter of 40, it becomes
    // 57, so the next parent row gets 58. When no counter row exists yet, one is inserted.
    if (out.prepare(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"))
            .run({seq, info->name}) == 0)
        out.prepare(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"))
            .run({info->name, seq});
}

// Rows whose related row is lost stay, as the main application's data, and
// are counted, whether the file declares the relation or only the system
// knows it.
void keepRowsWithoutParent(db::Database& out, RepairReport& report)
{
    // foreign_key_check returns one line for each child row whose parent is missing, so parentLost
    // counts rows, while relations collects each (table, relation id) only once. The rows stay,
    // because foreign keys are off while this runs.
    std::set<std::pair<QString, qint64>> relations; // child table, relation id
    {
        db::Statement check =
            out.prepare(QStringLiteral("SELECT \"table\", fkid FROM pragma_foreign_key_check"));
        while (check.step()) {
            const QString table = check.value(0).toString();
            ++tableReport(report, table).parentLost;
            relations.emplace(table, check.columnInt64(1));
        }
    }
    // Looks up the column and parent of each broken relation so their key counter can be raised.
    for (const auto& [table, id] : relations) {
        db::Statement fk = out.prepare(QStringLiteral(
            "SELECT \"table\", \"from\" FROM pragma_foreign_key_list(?) WHERE id = ?"));
        fk.bindAll({table, id});
        if (fk.step())
            keepKeysTaken(out, table, fk.value(1).toString(), fk.value(0).toString());
    }
    // Relations known to the system but not declared in the file are counted by query. Declared
    // ones are skipped, as the check above already counted them, and so are relations whose tables
    // were not made.
    for (const schema::Reference& r : schema::systemReferences()) {
        if (!out.connection().tableInfo(r.child) || !out.connection().tableInfo(r.parent) ||
            declared(out, r))
            continue;
        try {
            db::Statement orphans = out.prepare(
                QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IS NOT NULL AND %2 NOT IN "
                               "(SELECT %2 FROM %3)")
                    .arg(db::quoteIdent(r.child), db::quoteIdent(r.column),
                         db::quoteIdent(r.parent)));
            if (!orphans.step() || orphans.columnInt64(0) == 0)
                continue;
            tableReport(report, r.child).parentLost += orphans.columnInt64(0);
            // Finished before keepKeysTaken runs its own statements on the same connection.
            orphans.reset();
            keepKeysTaken(out, r.child, r.column, r.parent);
        } catch (const db::Error&) {
            // The main application's own definition lacks one of the fields.
        }
    }
}

// Indexes with no SQL are the ones SQLite makes itself along with a table, so they come back with
// it. Running the others after the rows are loaded means that a UNIQUE index broken by duplicate
// rows fails alone, as a note, without costing any rows.
void restoreIndexes(db::Database& out, const std::vector<SchemaEntry>& schema, RepairReport& report)
{
    for (const SchemaEntry& e : schema) {
        if (e.type != QLatin1String("index") || e.sql.isEmpty() ||
            !out.connection().tableInfo(e.table))
            continue;
        if (!runDefinition(out, e, QStringLiteral("INDEX")))
            report.notes << QStringLiteral("インデックス '%1' を作り直せません。").arg(e.name);
    }
}

// Views and triggers belong to whoever made them: made again as the damaged
// file defines them, last, so that a trigger never runs on the rows put back.
void restoreViewsAndTriggers(db::Database& out, const std::vector<SchemaEntry>& schema,
                             RepairReport& report)
{
    // Each definition runs separately, so one failure only adds a note, and the schema cache is
    // refreshed after every entry.
    for (const SchemaEntry& e : schema) {
        const bool view = e.type == QLatin1String("view");
        if ((!view && e.type != QLatin1String("trigger")) || e.sql.isEmpty())
            continue;
        const QString sql = e.sql.trimmed();
        const QString kind =
            view ? QStringLiteral("CREATE VIEW") : QStringLiteral("CREATE TRIGGER");
        try {
            // One statement, and only the definition it claims to be.
            if (!sql.startsWith(kind, Qt::CaseInsensitive))
                throw db::Error(db::err::CannotOpenDatabase, sql.left(40));
            out.prepare(sql).run();
        } catch (const db::Error&) {
            report.notes << (view ? QStringLiteral("ビュー '%1' を作り直せません。")
                                  : QStringLiteral("トリガー '%1' を作り直せません。"))
                                .arg(e.name);
        }
        out.connection().schemaChanged();
    }
}

void restoreMeta(db::Database& out, const SalvageResult& salvage, const QString& fallbackPassword,
                 RepairReport& report)
{
    // Keyed by the first value's text; when several salvaged rows share a key, the one iterated
    // last wins. A Null value is stored as an empty string.
    std::map<QString, QVariant> meta;
    if (auto it = salvage.rows.find(db::MetaTable); it != salvage.rows.end()) {
        for (const auto& [rowid, record] : it->second)
            meta[QString::fromUtf8(record[0].bytes)] = toVariant(record[1]);
    }
    for (const auto& [key, value] : meta)
        out.connection().setMeta(key, value.isNull() ? QString() : value.toString());
    // The fallback applies only when one of hash and salt was not salvaged and a fallback password
    // was given. Both are cleared before NewPassword sets them again.
    const bool passwordKnown =
        meta.count(QStringLiteral("pwd.hash")) && meta.count(QStringLiteral("pwd.salt"));
    if (!passwordKnown && !fallbackPassword.isEmpty()) {
        out.connection().setMeta(QStringLiteral("pwd.hash"), QString());
        out.connection().setMeta(QStringLiteral("pwd.salt"), QString());
        out.NewPassword({}, fallbackPassword);
        report.passwordRestored = true;
        report.notes << QStringLiteral(
            "パスワードの情報が読めないため、既定のパスワードを設定しました。");
    }
    // Keys already handed out stay used, so a lost row's key is not given again.
    if (auto it = salvage.rows.find(SequenceTable); it != salvage.rows.end()) {
        for (const auto& [rowid, record] : it->second) {
            const QString table = QString::fromUtf8(record[0].bytes);
            const auto* info = out.connection().tableInfo(table);
            if (!info || !info->autoIncrement)
                continue;
            const QVariant seq(qlonglong(record[1].integer));
            if (out.prepare(QStringLiteral(
                                "UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"))
                    .run({seq, info->name}) == 0)
                out.prepare(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"))
                    .run({info->name, seq});
        }
    }
}

// The main application's own protection, where the damage left USERCHECK readable.
void requireSalvagedPasswordCheckOff(const SalvageResult& salvage,
                                     const std::vector<TableShape>& shapes)
{
    // Uses the first salvaged row in key order and finds the PWCK column by its position in the
    // table's shape; when no row was salvaged nothing is checked.
    const auto rows = salvage.rows.find(schema::table::UserCheck);
    if (rows == salvage.rows.end() || rows->second.empty())
        return;
    for (const TableShape& shape : shapes) {
        if (shape.name() != schema::table::UserCheck)
            continue;
        const Record& first = rows->second.begin()->second;
        for (size_t i = 0; i < shape.columns().size() && i < first.size(); ++i) {
            if (shape.columns()[i].name.compare(QLatin1String("PWCK"), Qt::CaseInsensitive) == 0)
                requirePasswordCheckOff(toVariant(first[i]));
        }
    }
}

} // namespace

Repair::Repair(QString path, QString fallbackPassword)
    : m_path(std::move(path)), m_fallbackPassword(std::move(fallbackPassword))
{
}

// A full repair; check() shares the same path but throws instead of rebuilding a damaged file.
RepairReport Repair::run()
{
    return checkOrRepair(true);
}

RepairReport Repair::check()
{
    return checkOrRepair(false);
}

void Repair::installAsEngineHandler(const QString& fallbackPassword)
{
    // The engine's handler runs a full repair on the given path; the report is dropped and errors
    // reach whoever calls the handler.
    db::DBEngine::instance().setRepairHandler(
        [fallbackPassword](const QString& path) { Repair(path, fallbackPassword).run(); });
}

RepairReport Repair::checkOrRepair(bool rebuild)
{
    // target is used for every file operation; native only for messages.
    const QString target = resolvedDatabasePath(m_path);
    const QString native = QDir::toNativeSeparators(m_path);
    RepairReport report;
    report.path = m_path;

    std::shared_ptr<db::FileLock> lock;
    bool readOnly = false;
    try {
        // Only a check may fall back to a read-only lock, and only when the file cannot be opened
        // for writing; a repair, or any other error, propagates.
        lock = db::FileLock::open(target, true);
    } catch (const db::Error& e) {
        // Checking only reads: a file this user may not write is checked as it
        // stands, an interrupted write left as it is.
        if (rebuild || e.number() != db::err::CannotOpenFile)
            throw;
        lock = db::FileLock::open(target, true, true);
        readOnly = true;
    }
    report.bytesBefore = lock->size();
    const db::SqliteHeader header = db::SqliteHeader::read(lock->fd());
    // A file that is plainly someone else's is never rewritten; the engine
    // writes its files in UTF-8 only.
    if (header.magic && (header.applicationId != db::ApplicationId ||
                         header.encoding != db::SqliteHeader::Encoding::Utf8))
        db::raise(db::err::UnrecognisedFormat, native);

    // SQLite's own lock is held from here to the end through this connection
    // (reading the file rolls back an interrupted write first), or by hand
    // where SQLite cannot read the file at all.
    std::shared_ptr<db::Connection> raw;
    // Opened raw and exclusive, holding the lock taken above. Another user of the file ends the
    // call with FileInUse.
    try {
        db::OpenOptions options;
        options.exclusive = true;
        options.raw = true;
        options.readOnly = readOnly;
        options.heldLock = lock;
        raw = db::Connection::open(target, options);
    } catch (const db::Error& e) {
        if (e.number() == db::err::FileInUse)
            throw;
        // Not damage: SQLite would roll the write back, given write access.
        if (readOnly && e.number() == db::err::ReadOnly)
            throw db::Error(
                db::err::CannotOpenFile,
                QStringLiteral("ファイル '%1' を検査できません。書き込みが途中で中断された"
                               "ままで、ファイルに書き込めないため元に戻せません。")
                    .arg(native));
        // Any other open failure counts as damage: the SQLite lock is then held by hand, and raw
        // stays null, so the integrity check below is skipped.
        lock->holdSqliteLock();
        report.problems
            << QStringLiteral("SQLite がファイルを読めません。(%1)").arg(e.description());
    }
    // A sound file must still be one of the engine's and carry its meta table. It is then reported
    // intact with before equal to recovered and returned unchanged, even when a repair was asked
    // for.
    if (raw) {
        report.problems = integrityProblems(raw->handle());
        if (isOk(report.problems)) {
            if (!db::hasMetaTable(raw->handle()))
                db::raise(db::err::UnrecognisedFormat, native);
            requireSystemDatabase(raw->handle());
            report.intact = true;
            for (const TableRows& t : countRows(raw->handle(), true)) {
                auto& entry = tableReport(report, t.table);
                entry.before = entry.recovered = t.rows;
            }
            report.bytesAfter = lock->size();
            return report;
        }
        // A damaged but readable file still gets its row counts taken before the rebuild.
        for (const TableRows& t : countRows(raw->handle(), true))
            tableReport(report, t.table).before = t.rows;
    }
    faultPoint("repair.checked");
    // A check stops here on damage, throwing the findings joined into one message.
    if (!rebuild)
        throw db::Error(db::err::CannotOpenDatabase,
                        db::describe(db::err::CannotOpenDatabase, native) + QLatin1Char(' ') +
                            report.problems.join(QLatin1String(" / ")));

    WorkFile::clearLeftovers(target);
    // Reads through the locked descriptor, which stays with lock.
    const PageReader reader(lock->fd(), lock->size());
    Salvage salvage(reader);
    const std::vector<SchemaEntry> schema = salvage.readSchema();

    WorkFile work(target);
    auto out = std::make_unique<db::Database>(
        db::Connection::create(work.path(), db::dbLangJapanese, db::dbEncrypt, work.lock()));
    int ordered = 0;
    // Shapes come in this order: system tables, the file's other tables, then the two internal
    // shapes.
    std::vector<TableShape> shapes = createTables(*out, schema, report, ordered);
    const SalvageResult found = salvage.run(shapes, ordered);
    report.unreadableCells = found.unreadableCells;
    report.unattributedRows = found.unattributedRows;
    report.damagedPages = found.damagedPages;
    qint64 rows = 0;
    // Only rows of ordinary tables count. With none of those and no meta rows, the file holds
    // nothing recognisable and the repair fails before anything is loaded.
    for (const auto& [table, byKey] : found.rows)
        rows += isInternal(table) ? 0 : qint64(byKey.size());
    if (rows == 0 && !found.rows.count(db::MetaTable))
        db::raise(db::err::CannotOpenDatabase, native); // nothing of ours in it
    requireSalvagedPasswordCheckOff(found, shapes);
    faultPoint("repair.created");

    out->prepare(QStringLiteral("PRAGMA foreign_keys = OFF")).run();
    {
        // Rows, meta values, key counters and orphan counts go in one transaction.
        db::Transaction transaction(*out);
        for (const TableShape& shape : shapes) {
            if (isInternal(shape.name()))
                continue; // the engine's table and SQLite's counters are restored below
            const auto table = found.rows.find(shape.name());
            // Every table made gets a report entry, including tables for which no rows were
            // salvaged.
            auto& counts = tableReport(report, shape.name());
            if (table != found.rows.end())
                loadTable(*out, shape, table->second, counts);
        }
        restoreMeta(*out, found, m_fallbackPassword, report);
        keepRowsWithoutParent(*out, report);
        transaction.commit();
    }
    // Indexes after the rows; views and triggers last, so no trigger fires while the rows are put
    // back.
    restoreIndexes(*out, schema, report);
    restoreViewsAndTriggers(*out, schema, report);
    out->prepare(QStringLiteral("PRAGMA foreign_keys = ON")).run();
    // The rebuilt file must itself pass the check; otherwise the original is left where it is.
    const QStringList problems = integrityProblems(out->handle());
    if (!isOk(problems))
        throw db::Error(
            db::err::CannotOpenDatabase,
            db::describe(db::err::CannotOpenDatabase, QDir::toNativeSeparators(work.path())) +
                QLatin1Char(' ') + problems.join(QLatin1String(" / ")));
    for (const TableRows& t : countRows(out->handle()))
        tableReport(report, t.table).recovered = t.rows;
    // Closed before its file is moved into place.
    out->Close();
    faultPoint("repair.built");
    struct stat st {};
    // The original's permission bits are carried over; when fstat fails the new file keeps its
    // own.
    if (::fstat(lock->fd(), &st) == 0)
        ::fchmod(work.lock()->fd(), st.st_mode & 07777);

    // The damaged original stays beside, with the journal that belongs to it.
    report.damagedCopy =
        db::durable::keepCopy(lock->fd(), target, db::durable::damagedName(target));
    const QString journal = target + QStringLiteral("-journal");
    if (QFileInfo::exists(journal))
        db::durable::moveAside(journal, report.damagedCopy + QStringLiteral("-journal"));
    faultPoint("repair.kept");
    work.replace(target);
    faultPoint("repair.replaced");
    // The connection on the original, and with it SQLite's lock, is released only after the
    // replacement.
    raw.reset();
    report.bytesAfter = QFileInfo(target).size();
    return report;
}

} // namespace maintenance
