#include "platform/db/Database.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/db/RecordsetImpl.h"
#include "platform/db/Statement.h"

#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

namespace db {

namespace {

// Size used for a Text field whose size is zero or negative, both in the declared type and in the
// length check; for example, size 0 gives TEXT(50).
constexpr int DefaultTextSize = 50;

// Maps a field type to the declared type stored in the schema, which fieldFromDecl reads back. An
// auto-increment Long is declared exactly INTEGER because SQLite allows AUTOINCREMENT only on an
// INTEGER PRIMARY KEY. tableDefs also relies on that exact text to restore the auto-increment
// flag.
QString declaredType(const FieldDef& f)
{
    switch (f.type) {
    case FieldType::Byte:
        return QStringLiteral("BYTE");
    case FieldType::Integer:
        return QStringLiteral("SHORT");
    case FieldType::Long:
        return f.isAutoIncrement() ? QStringLiteral("INTEGER") : QStringLiteral("LONG");
    case FieldType::Single:
        return QStringLiteral("SINGLE");
    case FieldType::Double:
        return QStringLiteral("DOUBLE");
    case FieldType::Date:
        return QStringLiteral("DATETIME");
    case FieldType::Text:
        return QStringLiteral("TEXT(%1)").arg(f.size > 0 ? f.size : DefaultTextSize);
    case FieldType::Memo:
        return QStringLiteral("LONGTEXT");
    }
    // Reached only when type holds a value outside the listed enumerators; it falls back to the
    // widest text type.
    return QStringLiteral("LONGTEXT");
}

// Builds one named CHECK clause. The quoted name is "kind:field", so a field Qty gets CONSTRAINT
// "range:Qty" and a failed write names both the rule and the field. tableDefs searches the schema
// text for these names.
QString constraint(const QString& kind, const QString& field, const QString& check)
{
    return QStringLiteral(" CONSTRAINT %1 CHECK (%2)")
        .arg(quoteIdent(kind + QLatin1Char(':') + field), check);
}

// The type check lets NULL or integer storage through, and the range check applies only to
// integers, so NULL passes both. With Byte bounds (0, 255), a stored 300 fails "range:" and a
// stored 'x' fails "type:".
QString integerChecks(const QString& q, const QString& name, qint64 low, qint64 high)
{
    return constraint(QStringLiteral("type"), name,
                      QStringLiteral("%1 IS NULL OR typeof(%1) = 'integer'").arg(q)) +
           constraint(QStringLiteral("range"), name,
                      QStringLiteral("typeof(%1) <> 'integer' OR %1 BETWEEN %2 AND %3")
                          .arg(q)
                          .arg(low)
                          .arg(high));
}

// The constraints that make the file itself keep a field's type, size, range
// and zero-length rule, whoever writes to it. Their names say which rule broke.
QString fieldChecks(const FieldDef& f)
{
    const QString q = quoteIdent(f.name);
    QString checks;
    switch (f.type) {
    case FieldType::Byte:
        checks = integerChecks(q, f.name, 0, 255);
        break;
    case FieldType::Integer:
        checks = integerChecks(q, f.name, -32768, 32767);
        break;
    case FieldType::Long:
        // The Long bounds are the 32-bit signed range, written as 64-bit literals so that arg
        // prints them exactly.
        checks = integerChecks(q, f.name, -2147483648LL, 2147483647LL);
        break;
    case FieldType::Single:
    // Single and Double accept both integer and real storage. Only Single adds a magnitude bound,
    // at the largest finite 32-bit float.
    case FieldType::Double:
        checks =
            constraint(QStringLiteral("type"), f.name,
                       QStringLiteral("%1 IS NULL OR typeof(%1) IN ('integer', 'real')").arg(q));
        if (f.type == FieldType::Single)
            checks += constraint(QStringLiteral("range"), f.name,
                                 QStringLiteral("%1 IS NULL OR abs(%1) <= 3.402823466e38").arg(q));
        break;
    case FieldType::Date:
        // A date must be text that datetime() can parse. An unparsable string makes datetime()
        // return NULL, so the value fails "type:".
        checks = constraint(
            QStringLiteral("type"), f.name,
            QStringLiteral("%1 IS NULL OR (typeof(%1) = 'text' AND datetime(%1) IS NOT NULL)")
                .arg(q));
        break;
    case FieldType::Text:
    case FieldType::Memo:
        checks = constraint(QStringLiteral("type"), f.name,
                            QStringLiteral("%1 IS NULL OR typeof(%1) = 'text'").arg(q));
        // The size is counted in characters by length(). A NULL value gives a NULL result, which a
        // CHECK treats as passing.
        if (f.type == FieldType::Text)
            checks += constraint(QStringLiteral("size"), f.name,
                                 QStringLiteral("length(%1) <= %2")
                                     .arg(q)
                                     .arg(f.size > 0 ? f.size : DefaultTextSize));
        // NULL <> '' evaluates to NULL and passes, so only the empty string is refused. tableDefs
        // reads allowZeroLength back from whether this "zls:" constraint exists.
        if (!f.allowZeroLength)
            checks += constraint(QStringLiteral("zls"), f.name, QStringLiteral("%1 <> ''").arg(q));
        break;
    }
    return checks;
}

// Rejects blank names, a leading space, more than 64 characters, and any of . ! [ ] ` or a control
// character. The same check guards table, field, index and relation names before they are put into
// SQL text.
void checkName(const QString& name)
{
    static const QRegularExpression bad(QStringLiteral("[.!\\[\\]`\\x00-\\x1f]"));
    if (name.trimmed().isEmpty() || name.startsWith(QLatin1Char(' ')) || name.size() > 64 ||
        bad.match(name).hasMatch())
        throw Error(err::InvalidName,
                    QStringLiteral("'%1' は正しい名前ではありません。").arg(name));
}

FieldDef fieldFromDecl(const QString& name, const QString& decl)
{
    FieldDef f;
    f.name = name;
    f.type = fieldTypeFromDecl(decl);
    static const QRegularExpression size(QStringLiteral("^TEXT\\s*\\((\\d+)\\)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (auto m = size.match(decl.trimmed()); m.hasMatch())
        f.size = m.captured(1).toInt();
    f.attributes =
        (f.type == FieldType::Text || f.type == FieldType::Memo) ? dbVariableField : dbFixedField;
    return f;
}

// Returns the stored CREATE TABLE text, or an empty string when no table has that name. Callers
// pass the stored spelling taken from tableInfo or tableDefs.
QString tableSql(Connection& c, const QString& table)
{
    Statement s(c.handle(),
                QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"));
    s.bind(1, table);
    return s.step() ? s.value(0).toString() : QString();
}

} // namespace

Database::Database(std::shared_ptr<Connection> connection) : m_connection(std::move(connection)) {}

// Closes the shared connection object itself, so any other holder of it sees isOpen() false
// afterwards.
Database::~Database()
{
    Close();
}

// Returns the open connection, or raises ObjectClosed when it is null or closed.
Connection& Database::connection() const
{
    if (!m_connection || !m_connection->isOpen())
        raise(err::ObjectClosed);
    return *m_connection;
}

sqlite3* Database::handle() const
{
    return connection().handle();
}

std::unique_ptr<Recordset> Database::OpenRecordset(const QString& source, RecordsetType type,
                                                   const QVariantList& params)
{
    // Called only for its closed check. The recordset implementation receives the shared pointer,
    // which keeps the connection object alive.
    connection();
    return std::make_unique<Recordset>(openRecordsetImpl(m_connection, source, type, params));
}

int Database::Execute(const QString& sql, const QVariantList& params)
{
    // Goes through the connection's statement cache, so repeated SQL text reuses one prepared
    // statement. The count of changed rows comes from run.
    const int changed = connection().cached(sql).run(params);
    // Only a statement that changes tables can make the kept column facts stale.
    static const QRegularExpression schemaStatement(QStringLiteral("^\\s*(CREATE|DROP|ALTER)\\b"),
                                                    QRegularExpression::CaseInsensitiveOption);
    // Matches only when the keyword starts the text, so a schema statement that follows a leading
    // comment or an earlier statement is not detected.
    if (schemaStatement.match(sql).hasMatch())
        connection().schemaChanged();
    return changed;
}

Statement Database::prepare(const QString& sql)
{
    // Unlike Execute, this statement is not cached; it belongs to the caller.
    return Statement(connection(), sql);
}

TableDef Database::CreateTableDef(const QString& name) const
{
    // Builds a definition only; nothing reaches the file until appendTableDef.
    TableDef t;
    t.name = name;
    return t;
}

RelationDef Database::CreateRelation(const QString& name, const QString& table,
                                     const QString& foreignTable, long attributes) const
{
    RelationDef r;
    r.name = name;
    r.table = table;
    r.foreignTable = foreignTable;
    r.attributes = attributes;
    return r;
}

// Validates the whole definition before any SQL runs. It then creates the table and its secondary
// indexes in one transaction, and any failure rolls both back.
void Database::appendTableDef(const TableDef& table)
{
    Connection& c = connection();
    checkName(table.name);
    if (c.tableInfo(table.name))
        raise(err::TableExists, table.name);
    if (table.fields.empty())
        raise(err::InvalidArgument, table.name);

    // Holds case-folded names, so "ID" and "id" count as duplicates, in line with SQLite's
    // case-insensitive column names.
    QSet<QString> seen;
    const IndexDef* primary = nullptr;
    // Allows at most one primary index; a second one raises InvalidArgument.
    for (const IndexDef& index : table.indexes) {
        if (index.primary) {
            if (primary)
                raise(err::InvalidArgument, index.name);
            primary = &index;
        }
    }
    // The key becomes an inline INTEGER PRIMARY KEY AUTOINCREMENT only when the primary index has
    // exactly one field, that field exists, and it is auto-increment. Any other key is added as a
    // table-level PRIMARY KEY constraint after the columns.
    const bool rowidKey = primary && primary->fields.size() == 1 &&
                          table.field(primary->fields.first()) &&
                          table.field(primary->fields.first())->isAutoIncrement();

    QStringList columns;
    for (const FieldDef& f : table.fields) {
        checkName(f.name);
        if (seen.contains(f.name.toCaseFolded()))
            raise(err::DuplicateFieldName, f.name);
        seen.insert(f.name.toCaseFolded());
        // Auto-increment is accepted only on a Long that is the single key field. For example, an
        // auto-increment field outside the primary index raises InvalidArgument.
        if (f.isAutoIncrement() && (f.type != FieldType::Long || !rowidKey ||
                                    primary->fields.first().compare(f.name, Qt::CaseInsensitive)))
            raise(err::InvalidArgument, f.name); // auto-increment only as the one-field key
        QString column = quoteIdent(f.name) + QLatin1Char(' ') + declaredType(f);
        // The primary index's name becomes the column constraint's name, where tableDefs finds it
        // again with its PRIMARY KEY pattern.
        if (f.isAutoIncrement())
            column += QStringLiteral(" CONSTRAINT %1 PRIMARY KEY AUTOINCREMENT")
                          .arg(quoteIdent(primary->name));
        // Auto-increment columns also get NOT NULL, which tableDefs reads back as required.
        if (f.required || f.isAutoIncrement())
            column += QStringLiteral(" NOT NULL");
        column += fieldChecks(f);
        columns << column;
    }
    // Key fields are looked up in the definition ignoring case, and a missing one raises
    // ItemNotFound before any SQL runs.
    if (primary && !rowidKey) {
        QStringList keyFields;
        for (const QString& name : primary->fields) {
            if (!table.field(name))
                raise(err::ItemNotFound, name);
            keyFields << quoteIdent(name);
        }
        columns << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)")
                       .arg(quoteIdent(primary->name), keyFields.join(QLatin1String(", ")));
    }

    c.beginTrans();
    try {
        Statement(c.handle(),
                  QStringLiteral("CREATE TABLE %1 (\n  %2\n)")
                      .arg(quoteIdent(table.name), columns.join(QLatin1String(",\n  "))))
            .run();
        // Cleared before appendIndex, so its tableInfo lookup reads the columns of the table just
        // created.
        c.schemaChanged();
        for (const IndexDef& index : table.indexes) {
            if (!index.primary)
                appendIndex(table.name, index);
        }
        c.commitTrans();
    } catch (...) {
        c.rollback();
        // The cached facts may describe the table from before the rollback, so they are dropped
        // again.
        c.schemaChanged();
        throw;
    }
}

// Only secondary indexes can be added here. A primary or empty index raises NotSupported, because
// a key is set only when the table is created.
void Database::appendIndex(const QString& table, const IndexDef& index)
{
    Connection& c = connection();
    checkName(index.name);
    const Connection::TableInfo* info = c.tableInfo(table);
    if (!info)
        raise(err::NoSuchTable, table);
    if (index.primary || index.fields.isEmpty())
        raise(err::NotSupported);
    // The stored name is table.index, for example "Orders.ByDate", so two tables can each have an
    // index with the same name. tableDefs strips the prefix when it reads the index back.
    QStringList fields;
    for (const QString& name : index.fields) {
        if (!info->columns.contains(name, Qt::CaseInsensitive))
            raise(err::ItemNotFound, name);
        fields << quoteIdent(name);
    }
    // Index names are per table in the original engine and per file in SQLite.
    Statement(c.handle(), QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                              .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(),
                                   quoteIdent(info->name + QLatin1Char('.') + index.name),
                                   quoteIdent(info->name), fields.join(QLatin1String(", "))))
        .run();
    c.schemaChanged();
}

void Database::appendRelation(const RelationDef& relation)
{
    Connection& c = connection();
    checkName(relation.name);
    if (c.transactionDepth() > 0)
        raise(err::NotSupported);
    if (relation.attributes & dbRelationDontEnforce)
        raise(err::NotSupported);
    // Compares against every existing relation's recovered name, ignoring case. relations() reads
    // the schema of every table to do this.
    for (const RelationDef& existing : relations()) {
        if (existing.name.compare(relation.name, Qt::CaseInsensitive) == 0)
            raise(err::ObjectExists, relation.name);
    }
    const Connection::TableInfo* primaryInfo = c.tableInfo(relation.table);
    const Connection::TableInfo* foreignInfo = c.tableInfo(relation.foreignTable);
    if (!primaryInfo)
        raise(err::NoSuchTable, relation.table);
    if (!foreignInfo)
        raise(err::NoSuchTable, relation.foreignTable);
    if (relation.fields.empty())
        raise(err::InvalidArgument, relation.name);
    // From here on the stored spellings from tableInfo are used, so the SQL text and the
    // sqlite_master lookups match the file exactly.
    const QString primaryTable = primaryInfo->name;
    const QString foreignTable = foreignInfo->name;
    QStringList primaryFields, foreignFields;
    for (const RelationField& f : relation.fields) {
        if (!primaryInfo->columns.contains(f.name, Qt::CaseInsensitive))
            raise(err::ItemNotFound, f.name);
        if (!foreignInfo->columns.contains(f.foreignName, Qt::CaseInsensitive))
            raise(err::ItemNotFound, f.foreignName);
        primaryFields << quoteIdent(f.name);
        foreignFields << quoteIdent(f.foreignName);
    }
    // The referenced fields must be the primary table's key or a unique index.
    bool unique =
        relation.fields.size() == 1 &&
        relation.fields.front().name.compare(primaryInfo->rowidKey, Qt::CaseInsensitive) == 0;
    // A single-field reference to the rowid key is unique by itself. Otherwise a unique index on
    // exactly the same fields, in any order, is needed: fields (A, B) match a unique index on (B,
    // A) but not one on (A, B, C).
    for (const TableDef& t : tableDefs()) {
        if (t.name != primaryTable)
            continue;
        for (const IndexDef& index : t.indexes) {
            if (!index.unique || index.fields.size() != qsizetype(relation.fields.size()))
                continue;
            bool same = true;
            for (const RelationField& f : relation.fields)
                same = same && index.fields.contains(f.name, Qt::CaseInsensitive);
            unique = unique || same;
        }
    }
    if (!unique)
        throw Error(
            err::NoUniqueIndex,
            QStringLiteral("テーブル '%1' の参照先フィールドに固有インデックスがありません。")
                .arg(primaryTable));

    // The constraint sits on the foreign table's columns and references the primary table. The
    // relation name becomes the constraint name, which relations() recovers by matching the
    // FOREIGN KEY column list.
    QString clause = QStringLiteral(", CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4)")
                         .arg(quoteIdent(relation.name), foreignFields.join(QLatin1String(", ")),
                              quoteIdent(primaryTable), primaryFields.join(QLatin1String(", ")));
    if (relation.attributes & dbRelationUpdateCascade)
        clause += QStringLiteral(" ON UPDATE CASCADE");
    if (relation.attributes & dbRelationDeleteCascade)
        clause += QStringLiteral(" ON DELETE CASCADE");

    // SQLite cannot add a foreign key to a table, so the table is rebuilt with it,
    // rows, indexes and auto-increment counter included, in one transaction.
    const QString sql = tableSql(c, foreignTable);
    // Everything before the first '(' is replaced by the new table name, and the clause goes just
    // before the last ')'. For example, CREATE TABLE "T" (a, b) becomes CREATE TABLE "T__rebuild"
    // (a, b, CONSTRAINT ...), and any text after the closing parenthesis is kept.
    const qsizetype open = sql.indexOf(QLatin1Char('('));
    const qsizetype close = sql.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        raise(err::NotSupported);
    const QString rebuilt = foreignTable + QStringLiteral("__rebuild");
    const QString createSql = QStringLiteral("CREATE TABLE ") + quoteIdent(rebuilt) +
                              QLatin1Char(' ') + sql.mid(open, close - open) + clause +
                              sql.mid(close);
    // The index definitions are read before the old table is dropped, because dropping it drops
    // them too. Automatic indexes have NULL sql and are skipped; they return with their
    // constraints.
    QStringList indexSql;
    {
        Statement s(c.handle(), QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' "
                                               "AND tbl_name = ? AND sql IS NOT NULL"));
        s.bind(1, foreignTable);
        while (s.step())
            indexSql << s.value(0).toString();
    }
    Statement(c.handle(), QStringLiteral("PRAGMA foreign_keys = OFF")).run();
    c.beginTrans();
    try {
        QVariant sequence;
        // Dropping the table also removes its sqlite_sequence row, so the counter is read first
        // and written back after the rename. Without this, the next auto-number could restart
        // after the highest copied value.
        if (foreignInfo->autoIncrement) {
            Statement seq(c.handle(),
                          QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"));
            seq.bind(1, foreignTable);
            if (seq.step())
                sequence = seq.value(0);
        }
        Statement(c.handle(), createSql).run();
        // SELECT * copies by column position. This relies on the rebuilt table having the same
        // columns in the same order, which holds because only a clause was appended to the column
        // list.
        Statement(c.handle(), QStringLiteral("INSERT INTO %1 SELECT * FROM %2")
                                  .arg(quoteIdent(rebuilt), quoteIdent(foreignTable)))
            .run();
        Statement(c.handle(), QStringLiteral("DROP TABLE %1").arg(quoteIdent(foreignTable))).run();
        Statement(c.handle(), QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                                  .arg(quoteIdent(rebuilt), quoteIdent(foreignTable)))
            .run();
        for (const QString& index : indexSql)
            Statement(c.handle(), index).run();
        if (!sequence.isNull())
            Statement(c.handle(),
                      QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"))
                .run({sequence, foreignTable});
        // With enforcement off, the copy did not check the new key. This query finds any row
        // without a matching primary row, and one such row aborts and rolls back the whole
        // rebuild.
        Statement check(c.handle(), QStringLiteral("SELECT 1 FROM pragma_foreign_key_check(?)"));
        check.bind(1, foreignTable);
        if (check.step())
            raise(err::RelatedRecordRequired, primaryTable);
        c.commitTrans();
    } catch (...) {
        // The rollback restores the old table, its indexes and its counter.
        c.rollback();
        c.schemaChanged();
        Statement(c.handle(), QStringLiteral("PRAGMA foreign_keys = ON")).run();
        throw;
    }
    c.schemaChanged();
    Statement(c.handle(), QStringLiteral("PRAGMA foreign_keys = ON")).run();
}

// Reads every user table in creation order, skipping SQLite's own sqlite_ tables and the engine's
// meta table.
std::vector<TableDef> Database::tableDefs() const
{
    Connection& c = connection();
    std::vector<TableDef> result;
    Statement tables(c.handle(),
                     QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = "
                                    "'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                    "AND name <> ? ORDER BY rowid"));
    tables.bind(1, MetaTable);
    while (tables.step()) {
        TableDef t;
        t.name = tables.value(0).toString();
        const QString sql = tables.value(1).toString();
        // Detected per table from the word appearing anywhere in the CREATE text, then given only
        // to a key column whose type is exactly INTEGER.
        const bool autoIncrement =
            sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
        Statement columns(
            c.handle(),
            QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)"));
        columns.bind(1, t.name);
        IndexDef primary;
        std::vector<std::pair<qint64, QString>> keyFields;
        while (columns.step()) {
            FieldDef f = fieldFromDecl(columns.value(0).toString(), columns.value(1).toString());
            f.required = columns.columnInt64(2) != 0;
            const qint64 pk = columns.columnInt64(3);
            // pk is the column's 1-based place in the primary key, or 0 outside it. Sorting by it
            // restores the key order: a key on (B, A) gives the pairs (1, B) and (2, A).
            if (pk > 0)
                keyFields.emplace_back(pk, f.name);
            if (pk > 0 && autoIncrement &&
                columns.value(1).toString().compare(QLatin1String("INTEGER"),
                                                    Qt::CaseInsensitive) == 0)
                f.attributes |= dbAutoIncrField;
            // A field allows zero length unless the schema contains its quoted "zls:name" followed
            // by CHECK, which is how fieldChecks writes it.
            f.allowZeroLength = !sql.contains(quoteIdent(QStringLiteral("zls:") + f.name) +
                                              QStringLiteral(" CHECK"));
            t.fields.push_back(f);
        }
        if (!keyFields.empty()) {
            std::sort(keyFields.begin(), keyFields.end());
            // Takes the first CONSTRAINT "..." PRIMARY KEY in the text and undoubles its quotes. A
            // key with no constraint name gets "PrimaryKey".
            static const QRegularExpression pkName(
                QStringLiteral("CONSTRAINT\\s+\"((?:[^\"]|\"\")+)\"\\s+PRIMARY\\s+KEY"),
                QRegularExpression::CaseInsensitiveOption);
            const auto m = pkName.match(sql);
            primary.name = m.hasMatch()
                               ? m.captured(1).replace(QLatin1String("\"\""), QLatin1String("\""))
                               : QStringLiteral("PrimaryKey");
            for (const auto& [order, name] : keyFields)
                primary.fields << name;
            primary.primary = true;
            primary.unique = true;
            t.indexes.push_back(primary);
        }
        // origin 'c' keeps only indexes made by CREATE INDEX, so the automatic indexes behind keys
        // and UNIQUE constraints are not listed as well.
        Statement indexes(
            c.handle(),
            QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?) WHERE origin = 'c' "
                           "ORDER BY seq DESC"));
        indexes.bind(1, t.name);
        while (indexes.step()) {
            IndexDef index;
            const QString stored = indexes.value(0).toString();
            const QString prefix = t.name + QLatin1Char('.');
            // Strips the prefix that appendIndex adds, so "Orders.ByDate" reads back as "ByDate";
            // a name without the prefix is kept whole.
            index.name = stored.startsWith(prefix) ? stored.mid(prefix.size()) : stored;
            index.unique = indexes.columnInt64(1) != 0;
            Statement info(c.handle(),
                           QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
            info.bind(1, stored);
            while (info.step())
                index.fields << info.value(0).toString();
            t.indexes.push_back(index);
        }
        result.push_back(std::move(t));
    }
    return result;
}

std::vector<RelationDef> Database::relations() const
{
    Connection& c = connection();
    std::vector<RelationDef> result;
    static const QRegularExpression named(
        QStringLiteral("CONSTRAINT\\s+\"((?:[^\"]|\"\")+)\"\\s+FOREIGN\\s+KEY\\s*\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    for (const TableDef& t : tableDefs()) {
        const QString sql = tableSql(c, t.name);
        Statement keys(
            c.handle(),
            QStringLiteral("SELECT id, \"table\", \"from\", \"to\", on_update, "
                           "on_delete FROM pragma_foreign_key_list(?) ORDER BY id, seq"));
        keys.bind(1, t.name);
        std::map<qint64, RelationDef> byId;
        while (keys.step()) {
            RelationDef& r = byId[keys.columnInt64(0)];
            r.table = keys.value(1).toString();
            r.foreignTable = t.name;
            r.fields.push_back({keys.value(3).toString(), keys.value(2).toString()});
            // The actions are reset and set again on every row of a key, so the last row's values
            // stand.
            r.attributes = 0;
            if (keys.value(4).toString() == QLatin1String("CASCADE"))
                r.attributes |= dbRelationUpdateCascade;
            if (keys.value(5).toString() == QLatin1String("CASCADE"))
                r.attributes |= dbRelationDeleteCascade;
        }
        for (auto& [id, r] : byId) {
            QStringList from;
            for (const RelationField& f : r.fields)
                from << quoteIdent(f.foreignName);
            // The name comes from a CONSTRAINT ... FOREIGN KEY (...) clause whose column list,
            // split at commas and trimmed, equals the quoted referencing fields. If no clause
            // matches, the name stays empty; if several match, the last one wins.
            for (auto it = named.globalMatch(sql); it.hasNext();) {
                const auto m = it.next();
                QStringList declared;
                for (const QString& part : m.captured(2).split(QLatin1Char(',')))
                    declared << part.trimmed();
                if (declared == from)
                    r.name = m.captured(1).replace(QLatin1String("\"\""), QLatin1String("\""));
            }
            result.push_back(r);
        }
    }
    return result;
}

// True when the table exists and has every listed column, ignoring case. An empty column list
// checks only that the table exists.
bool Database::hasTable(const QString& name, const QStringList& columns) const
{
    const Connection::TableInfo* info = connection().tableInfo(name);
    if (!info)
        return false;
    for (const QString& column : columns) {
        if (!info->columns.contains(column, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

void Database::NewPassword(const QString& oldPassword, const QString& newPassword)
{
    connection().setPassword(oldPassword, newPassword);
}

void Database::BeginTrans()
{
    connection().beginTrans();
}

void Database::CommitTrans()
{
    connection().commitTrans();
}

void Database::Rollback()
{
    connection().rollback();
}

void Database::Close()
{
    // Does nothing when there is no connection, so both the destructor and a repeated Close are
    // harmless.
    if (m_connection)
        m_connection->close();
}

bool Database::isOpen() const
{
    return m_connection && m_connection->isOpen();
}

QString Database::Name() const
{
    return m_connection ? m_connection->path() : QString();
}

bool Database::isExclusive() const
{
    return connection().isExclusive();
}

QString Database::collation() const
{
    // Reads the collation from the engine's own meta table.
    return connection().meta(QStringLiteral("collation"));
}

// ---- Transaction ----

Transaction::Transaction(Database& db) : m_db(db)
{
    // Starts the transaction at once, so the object's lifetime brackets the work.
    m_db.BeginTrans();
}

Transaction::~Transaction()
{
    // A transaction still open is rolled back, but only while the database is open. Errors are
    // swallowed because a destructor must not throw.
    if (m_open && m_db.isOpen()) {
        try {
            m_db.Rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    m_db.CommitTrans();
    // Cleared only after CommitTrans returns. If the commit throws, the destructor still rolls
    // back.
    m_open = false;
}

// ---- TableDef ----

FieldDef TableDef::CreateField(const QString& fieldName, FieldType fieldType, int fieldSize) const
{
    FieldDef f;
    f.name = fieldName;
    f.type = fieldType;
    // Text size defaults to 50 when it is zero or less. Other types store 0, which declaredType
    // ignores.
    f.size = fieldType == FieldType::Text ? (fieldSize > 0 ? fieldSize : DefaultTextSize) : 0;
    f.attributes = (fieldType == FieldType::Text || fieldType == FieldType::Memo) ? dbVariableField
                                                                                  : dbFixedField;
    return f;
}

IndexDef TableDef::CreateIndex(const QString& indexName) const
{
    IndexDef index;
    index.name = indexName;
    return index;
}

// Looks a field up by name, ignoring case, and returns a pointer into fields, or null when there
// is no such field.
const FieldDef* TableDef::field(const QString& fieldName) const
{
    for (const FieldDef& f : fields) {
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

} // namespace db
