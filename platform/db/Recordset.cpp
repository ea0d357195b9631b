/*
 * Turns a table name or SQL text into one of three recordset kinds behind RecordsetImpl, and
 * Recordset and Field forward each call to the chosen kind. openRecordsetImpl picks the kind.
 * ForwardOnlyImpl steps a single statement and reads values straight from it. BufferedImpl keeps
 * the rows it has read in memory and fetches more on demand. KeyedImpl gathers the rowids of a
 * one-table select when it opens, loads a row by key whenever it becomes current, and writes
 * changes back with INSERT, UPDATE and DELETE. Every impl attaches itself to its Connection. Once
 * an impl is closed, calls that go through open() raise ObjectClosed.
 */
#include "platform/db/Recordset.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/JapaneseCollation.h"
#include "platform/db/RecordsetImpl.h"
#include "platform/db/SqlText.h"
#include "platform/db/Statement.h"

#include <QDateTime>
#include <QRegularExpression>
#include <sqlite3.h>

namespace db {

// Exact declared names are tried first, then substring rules. For example, "TEXT(50)" is Text,
// "BIGINT" is Long by its INT, and "VARCHAR(20)" or an empty declaration (an expression column)
// falls through to Text. Note that "INTEGER" maps to Long while "SHORT" maps to Integer.
FieldType fieldTypeFromDecl(const QString& declType)
{
    const QString t = declType.trimmed().toUpper();
    if (t == QLatin1String("LONG") || t == QLatin1String("INTEGER"))
        return FieldType::Long;
    if (t == QLatin1String("SHORT"))
        return FieldType::Integer;
    if (t == QLatin1String("BYTE"))
        return FieldType::Byte;
    if (t == QLatin1String("SINGLE"))
        return FieldType::Single;
    if (t == QLatin1String("DOUBLE"))
        return FieldType::Double;
    if (t == QLatin1String("DATETIME"))
        return FieldType::Date;
    if (t == QLatin1String("LONGTEXT"))
        return FieldType::Memo;
    if (t.startsWith(QLatin1String("TEXT")))
        return FieldType::Text;
    // Files from elsewhere may carry other names: SQLite's own affinity rules.
    if (t.contains(QLatin1String("INT")))
        return FieldType::Long;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
        t.contains(QLatin1String("DOUB")))
        return FieldType::Double;
    return FieldType::Text;
}

// The storage class of this particular value drives the conversion, since a SQLite column may hold
// values of any class. The declared type only adjusts the result. An integer in a Single or Double
// column comes back as floating point. Otherwise it comes back as int when it fits, so 3000000000
// becomes a qlonglong.
QVariant readValue(const Statement& s, int column, FieldType type)
{
    switch (s.columnStorage(column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER: {
        const qint64 v = s.columnInt64(column);
        if (type == FieldType::Single)
            return QVariant(float(v));
        if (type == FieldType::Double)
            return QVariant(double(v));
        if (v >= INT_MIN && v <= INT_MAX)
            return QVariant(int(v));
        return QVariant(qlonglong(v));
    }
    case SQLITE_FLOAT:
        if (type == FieldType::Single)
            return QVariant(float(s.columnDouble(column)));
        return QVariant(s.columnDouble(column));
    case SQLITE_TEXT:
        // Date text is parsed by dateFromStorage. Text that does not parse is returned as plain
        // text rather than dropped.
        if (type == FieldType::Date) {
            const QDateTime d = dateFromStorage(s.columnUtf8(column));
            if (d.isValid())
                return d;
        }
        return s.value(column);
    default:
        return s.value(column);
    }
}

namespace {

// Uses the same classes SQLite stores. Any type not listed here, such as bool or a date, counts as
// Text.
Storage storageOf(const QVariant& v)
{
    if (v.isNull())
        return Storage::Null;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UChar:
        return Storage::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Storage::Real;
    case QMetaType::QByteArray:
        return Storage::Blob;
    default:
        return Storage::Text;
    }
}

// Decides one Find term for buffered rows. A null on either side never matches. Two numbers
// compare as doubles, so 5 matches 5.0. A number against text parses the text, so "5" matches 5
// but "abc" matches nothing. Two texts compare by Japanese collation.
bool criterionMatches(const QVariant& value, const QVariant& wanted)
{
    if (value.isNull() || wanted.isNull())
        return false;
    const Storage a = storageOf(value);
    const Storage b = storageOf(wanted);
    const bool aNumber = a == Storage::Integer || a == Storage::Real;
    const bool bNumber = b == Storage::Integer || b == Storage::Real;
    if (aNumber && bNumber)
        return value.toDouble() == wanted.toDouble();
    if (aNumber != bNumber) {
        bool ok = false;
        const double x = (aNumber ? wanted : value).toString().toDouble(&ok);
        return ok && x == (aNumber ? value : wanted).toDouble();
    }
    return JapaneseCollation::equal(value.toString(), wanted.toString());
}

// Rows read as they come and held in memory: joins and other queries that
// cannot be written back. Rows are fetched on demand, so RecordCount counts
// the rows reached so far and is exact after MoveLast.
class BufferedImpl final : public RecordsetImpl {
public:
    // Column names and types come from the prepared statement before any row is stepped.
    // fetchTo(0) reads at most the first row, so Eof is known at once, and position 0 is that row
    // when it exists.
    BufferedImpl(std::shared_ptr<Connection> c, const QString& sql, const QVariantList& params)
        : RecordsetImpl(std::move(c)),
          m_stmt(std::make_unique<Statement>(connection().handle(), sql))
    {
        m_stmt->bindAll(params);
        for (int i = 0; i < m_stmt->columnCount(); ++i)
            addColumn(m_stmt->columnName(i), fieldTypeFromDecl(m_stmt->columnDeclType(i)));
        fetchTo(0);
        m_pos = 0;
    }

    bool eof() const override { return m_pos >= qsizetype(m_rows.size()); }
    // Bof holds for an empty set, and after MovePrevious from the first row, which leaves m_pos at
    // -1.
    bool bof() const override { return m_pos < 0 || m_rows.empty(); }
    long recordCount() const override { return long(m_rows.size()); }
    void moveFirst() override
    {
        requireRows();
        m_pos = 0;
    }
    // The row at the new position is fetched right away, so Eof turns true only once the statement
    // has no more rows.
    void moveNext() override
    {
        if (eof())
            raise(err::NoCurrentRecord);
        ++m_pos;
        fetchTo(m_pos);
    }
    void movePrevious() override
    {
        if (bof())
            raise(err::NoCurrentRecord);
        --m_pos;
    }
    void moveLast() override
    {
        // Fetching every row here is what makes RecordCount exact afterwards.
        fetchTo(-1);
        requireRows();
        m_pos = qsizetype(m_rows.size()) - 1;
    }
    bool find(const std::vector<std::pair<int, QVariant>>& terms, qsizetype from) override
    {
        // The search starts at from, clamped to 0 so that FindNext from position -1 starts at the
        // first row. Rows are fetched as the scan reaches them. When no row matches, m_pos is left
        // where it was.
        for (qsizetype i = std::max<qsizetype>(from, 0);; ++i) {
            fetchTo(i);
            if (i >= qsizetype(m_rows.size()))
                return false;
            bool all = true;
            for (const auto& [column, wanted] : terms)
                all = all && criterionMatches(m_rows[size_t(i)][size_t(column)], wanted);
            if (all) {
                m_pos = i;
                return true;
            }
        }
    }
    qsizetype position() const override { return m_pos; }
    QVariant value(int column) const override
    {
        requireCurrent();
        return m_rows[size_t(m_pos)][size_t(column)];
    }
    // Only the statement is dropped, so no further rows are fetched; rows already held stay in
    // m_rows.
    void invalidate() override { m_stmt.reset(); }

private:
    void requireRows() const
    {
        if (m_rows.empty())
            raise(err::NoCurrentRecord);
    }
    void requireCurrent() const
    {
        if (eof() || m_pos < 0)
            raise(err::NoCurrentRecord);
    }
    // Fetches rows until index exists (or all rows for -1).
    void fetchTo(qsizetype index)
    {
        // An index below 0 means every row. After the last row the statement is released, so later
        // calls stop at once without stepping again.
        while (m_stmt && (index < 0 || qsizetype(m_rows.size()) <= index)) {
            if (!m_stmt->step()) {
                m_stmt.reset();
                break;
            }
            std::vector<QVariant> row;
            row.reserve(size_t(columnCount()));
            for (int i = 0; i < columnCount(); ++i)
                row.push_back(readValue(*m_stmt, i, columnType(i)));
            m_rows.push_back(std::move(row));
        }
    }

    std::unique_ptr<Statement> m_stmt;
    std::vector<std::vector<QVariant>> m_rows;
    // Stays -1 only until the constructor sets the position to the first row.
    qsizetype m_pos = -1;
};

// One statement stepped once; values are read straight from it.
class ForwardOnlyImpl final : public RecordsetImpl {
public:
    ForwardOnlyImpl(std::shared_ptr<Connection> c, const QString& sql, const QVariantList& params)
        : RecordsetImpl(std::move(c)),
          m_stmt(std::make_unique<Statement>(connection().handle(), sql))
    {
        m_stmt->bindAll(params);
        for (int i = 0; i < m_stmt->columnCount(); ++i)
            addColumn(m_stmt->columnName(i), fieldTypeFromDecl(m_stmt->columnDeclType(i)));
        // Steps onto the first row, so an empty result is Eof at once.
        advance();
    }

    bool eof() const override { return m_eof; }
    // A forward-only set has no position before its first row.
    bool bof() const override { return false; }
    // Counts the rows stepped onto so far, so RecordCount grows as the set moves. Position is this
    // count minus one.
    long recordCount() const override { return m_count; }
    void moveFirst() override { raise(err::NotSupported); }
    void moveNext() override
    {
        if (m_eof)
            raise(err::NoCurrentRecord);
        advance();
    }
    void movePrevious() override { raise(err::NotSupported); }
    void moveLast() override { raise(err::NotSupported); }
    bool find(const std::vector<std::pair<int, QVariant>>&, qsizetype) override
    {
        raise(err::NotSupported);
    }
    qsizetype position() const override { return m_count - 1; }
    QVariant value(int column) const override
    {
        requireCurrent();
        // Values are read from the statement's current row, so they describe only the row most
        // recently stepped onto.
        return readValue(*m_stmt, column, columnType(column));
    }
    // Reports the storage class from the statement itself, rather than building a QVariant first
    // as the base class does.
    Storage storage(int column) const override
    {
        requireCurrent();
        switch (m_stmt->columnStorage(column)) {
        case SQLITE_NULL:
            return Storage::Null;
        case SQLITE_INTEGER:
            return Storage::Integer;
        case SQLITE_FLOAT:
            return Storage::Real;
        case SQLITE_BLOB:
            return Storage::Blob;
        default:
            return Storage::Text;
        }
    }
    qint64 int64Value(int column) const override
    {
        requireCurrent();
        return m_stmt->columnInt64(column);
    }
    double doubleValue(int column) const override
    {
        requireCurrent();
        return m_stmt->columnDouble(column);
    }
    std::string_view utf8Value(int column) const override
    {
        requireCurrent();
        return m_stmt->columnUtf8(column);
    }
    void invalidate() override
    {
        m_stmt.reset();
        // Setting Eof makes every later value read raise NoCurrentRecord.
        m_eof = true;
    }

private:
    void requireCurrent() const
    {
        if (m_eof || !m_stmt)
            raise(err::NoCurrentRecord);
    }
    void advance()
    {
        if (m_stmt && m_stmt->step()) {
            ++m_count;
            return;
        }
        m_eof = true;
    }

    std::unique_ptr<Statement> m_stmt;
    long m_count = 0;
    bool m_eof = false;
};

// True when what follows the table asks for no rows but all of them in key
// order: nothing, or "ORDER BY" the rowid key ascending.
bool isKeyOrder(const QString& rest, const QString& rowidKey)
{
    // Accepts one column, double-quoted, bracketed or bare, with an optional ASC. A DESC, a second
    // column or a WHERE fails the match. For example, "ORDER BY [ID] asc" with key "id" is key
    // order, but "WHERE x = 1" is not.
    static const QRegularExpression orderBy(
        QStringLiteral("^ORDER\\s+BY\\s+(\"[^\"]+\"|\\[[^\\]]+\\]|[^\\s;]+)(\\s+ASC)?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (rest.isEmpty())
        return true;
    const auto m = orderBy.match(rest);
    if (!m.hasMatch())
        return false;
    const QString column = sql::unquoteIdent(m.captured(1));
    return column.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0 ||
           (!rowidKey.isEmpty() && column.compare(rowidKey, Qt::CaseInsensitive) == 0);
}

// A dynaset over one table: holds the keys of its rows, taken when it opens,
// and reads a row by key when it becomes current. It can be written back.
class KeyedImpl final : public RecordsetImpl {
public:
    KeyedImpl(std::shared_ptr<Connection> c, const Connection::TableInfo& table,
              const QString& selectList, const QString& afterTable, const QVariantList& params)
        : RecordsetImpl(std::move(c)), m_table(table.name), m_tableColumns(table.columns),
          m_rowidKey(table.rowidKey)
    {
        // The table name here is quoted, so it is not the raw text of the caller's SQL.
        const QString from = QStringLiteral(" FROM ") + quoteIdent(m_table) + QLatin1Char(' ');
        QString rest = afterTable.trimmed();
        // Trailing semicolons are removed so the rest can follow the FROM clause and be matched by
        // isKeyOrder.
        while (rest.endsWith(QLatin1Char(';')))
            rest.chop(1);
        // One statement per row: the caller's select list, narrowed to a single rowid. It is
        // prepared here only to learn the column names and types.
        m_rowSql =
            QStringLiteral("SELECT ") + selectList + from + QStringLiteral("WHERE rowid = ?");
        Statement row(connection().handle(), m_rowSql);
        for (int i = 0; i < row.columnCount(); ++i)
            addColumn(row.columnName(i), fieldTypeFromDecl(row.columnDeclType(i)));

        // In key order the keys can come from the smallest index that holds them
        // and be sorted here, rather than from a walk through every row of the table.
        const bool keyOrder = isKeyOrder(rest, table.rowidKey);
        // When the order is not key order, the caller's WHERE and ORDER BY follow the table, so
        // the keys arrive in the set's own order and its params are bound to them.
        Statement keys(connection().handle(), QStringLiteral("SELECT ") + quoteIdent(m_table) +
                                                  QStringLiteral(".rowid") + from +
                                                  (keyOrder ? QString() : rest));
        keys.bindAll(params);
        while (keys.step())
            m_keys.push_back(keys.columnInt64(0));
        if (keyOrder)
            std::sort(m_keys.begin(), m_keys.end());
        // Rows deleted through this set stay in m_keys, flagged, so that positions never shift.
        // m_live counts the rows that are not flagged.
        m_deleted.assign(m_keys.size(), false);
        m_live = long(m_keys.size());
        m_pos = 0;
        skipDeletedForward();
        load();
    }

    bool eof() const override { return m_pos >= qsizetype(m_keys.size()); }
    bool bof() const override { return m_pos < 0 || m_live == 0; }
    long recordCount() const override { return m_live; }
    void moveFirst() override
    {
        leaveEdit();
        if (m_live == 0)
            raise(err::NoCurrentRecord);
        m_pos = 0;
        skipDeletedForward();
        load();
    }
    void moveNext() override
    {
        leaveEdit();
        if (eof())
            raise(err::NoCurrentRecord);
        ++m_pos;
        skipDeletedForward();
        load();
    }
    void movePrevious() override
    {
        leaveEdit();
        // Raises only when the position is already before the first row. Stepping back over
        // flagged rows can end at -1, which is Bof with no current row.
        if (m_pos < 0)
            raise(err::NoCurrentRecord);
        --m_pos;
        while (m_pos >= 0 && m_deleted[size_t(m_pos)])
            --m_pos;
        load();
    }
    void moveLast() override
    {
        leaveEdit();
        if (m_live == 0)
            raise(err::NoCurrentRecord);
        m_pos = qsizetype(m_keys.size()) - 1;
        while (m_pos >= 0 && m_deleted[size_t(m_pos)])
            --m_pos;
        load();
    }

    // One query finds the rowids in the whole table that match all terms. The set's keys are then
    // walked from from, so the first match follows the recordset's own order. Rows outside the
    // recordset never match, because only its keys are checked.
    bool find(const std::vector<std::pair<int, QVariant>>& terms, qsizetype from) override
    {
        leaveEdit();
        QString where;
        QVariantList values;
        for (const auto& [column, wanted] : terms) {
            const QString name = columnName(column);
            // Only columns of the table itself can be searched. A computed column from the select
            // list raises ItemNotFound.
            if (!m_tableColumns.contains(name, Qt::CaseInsensitive))
                raise(err::ItemNotFound, name);
            where += where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
            where += quoteIdent(name) + QStringLiteral(" = ?");
            // Only text values compare by Japanese collation. Numbers compare as SQL compares
            // them.
            if (storageOf(wanted) == Storage::Text)
                where += QStringLiteral(" COLLATE ") + JapaneseCollationName;
            values << wanted;
        }
        Statement s(connection().handle(),
                    QStringLiteral("SELECT rowid FROM ") + quoteIdent(m_table) + where);
        s.bindAll(values);
        QSet<qint64> matches;
        while (s.step())
            matches.insert(s.columnInt64(0));
        // With no match the position stays where it was.
        if (matches.isEmpty())
            return false;
        for (qsizetype i = std::max<qsizetype>(from, 0); i < qsizetype(m_keys.size()); ++i) {
            if (!m_deleted[size_t(i)] && matches.contains(m_keys[size_t(i)])) {
                m_pos = i;
                load();
                return true;
            }
        }
        return false;
    }
    qsizetype position() const override { return m_pos; }

    QVariant value(int column) const override
    {
        // During AddNew or Edit the edit buffer is read, so the caller sees the values it set, and
        // the new key, before Update.
        if (m_mode != Mode::None)
            return m_buffer[size_t(column)];
        requireCurrent();
        return m_values[size_t(column)];
    }

    void addNew() override
    {
        leaveEdit();
        requireWritable();
        // The transaction begins before the next key is read. It stays open until Update commits
        // it or leaveEdit rolls it back.
        connection().beginTrans();
        m_mode = Mode::Add;
        m_buffer.assign(size_t(columnCount()), QVariant());
        m_dirty.assign(size_t(columnCount()), false);
        m_newKey = 0;
        if (!m_rowidKey.isEmpty()) {
            // The key is taken at once, so it can be read before Update.
            try {
                qint64 next = 0;
                Statement maxKey(connection().handle(),
                                 QStringLiteral("SELECT max(rowid) FROM ") + quoteIdent(m_table));
                if (maxKey.step())
                    next = maxKey.columnInt64(0);
                // For an AUTOINCREMENT table the key also goes past sqlite_sequence, so a key that
                // was once used is not handed out again. For example, with max rowid 7 and seq 10
                // the new key is 11.
                if (connection().tableInfo(m_table)->autoIncrement) {
                    Statement seq(connection().handle(),
                                  QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"));
                    seq.bind(1, m_table);
                    if (seq.step())
                        next = std::max(next, seq.columnInt64(0));
                }
                m_newKey = next + 1;
            } catch (...) {
                // On failure the transaction is rolled back and the mode reset, so the set is not
                // left in Add mode.
                connection().rollback();
                m_mode = Mode::None;
                throw;
            }
            for (int i = 0; i < columnCount(); ++i) {
                if (columnName(i).compare(m_rowidKey, Qt::CaseInsensitive) == 0)
                    m_buffer[size_t(i)] = QVariant(m_newKey <= INT_MAX ? QVariant(int(m_newKey))
                                                                       : QVariant(m_newKey));
            }
        }
    }

    void edit() override
    {
        leaveEdit();
        requireWritable();
        requireCurrent();
        // No transaction is taken here, because Update writes the changes as one UPDATE statement.
        m_mode = Mode::Edit;
        m_buffer = m_values;
        m_dirty.assign(size_t(columnCount()), false);
    }

    void setValue(int column, const QVariant& value) override
    {
        if (m_mode == Mode::None)
            raise(err::UpdateWithoutAddNewOrEdit);
        const QString name = columnName(column);
        // Computed columns cannot be set. The rowid key cannot be set either: AddNew assigns it,
        // and Edit never rewrites it.
        if (!m_tableColumns.contains(name, Qt::CaseInsensitive) ||
            (!m_rowidKey.isEmpty() && name.compare(m_rowidKey, Qt::CaseInsensitive) == 0))
            raise(err::FieldNotUpdatable, name);
        m_buffer[size_t(column)] = value;
        m_dirty[size_t(column)] = true;
    }

    void update() override
    {
        if (m_mode == Mode::None)
            raise(err::UpdateWithoutAddNewOrEdit);
        QStringList names;
        QVariantList values;
        // Only the columns set since AddNew or Edit are written.
        for (int i = 0; i < columnCount(); ++i) {
            if (m_dirty[size_t(i)]) {
                names << quoteIdent(columnName(i));
                values << m_buffer[size_t(i)];
            }
        }
        if (m_mode == Mode::Add) {
            QStringList marks(names.size(), QStringLiteral("?"));
            // In Add mode the key taken by AddNew goes first, ahead of the columns that were set.
            if (!m_rowidKey.isEmpty()) {
                names.prepend(quoteIdent(m_rowidKey));
                marks.prepend(QStringLiteral("?"));
                values.prepend(m_newKey);
            }
            // DEFAULT VALUES is used only when the table has no rowid key and no column was set.
            const QString sql =
                names.isEmpty()
                    ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(m_table))
                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quoteIdent(m_table), names.join(QLatin1String(", ")),
                               marks.join(QLatin1String(", ")));
            // The row goes in as one statement: all of it or, on error, none of it;
            // the new row stays in the edit buffer for the caller to mend or cancel.
            connection().cached(sql).run(values);
            // The stored key is read back from SQLite, which also covers a table with no rowid
            // key, where no key was chosen here.
            const qint64 key = sqlite3_last_insert_rowid(connection().handle());
            connection().commitTrans();
            // The new row joins the end of the set; the current row stays current.
            const bool wasEof = eof();
            m_keys.push_back(key);
            m_deleted.push_back(false);
            ++m_live;
            m_mode = Mode::None;
            if (wasEof)
                m_pos = qsizetype(m_keys.size());
            else
                load();
            return;
        }
        // An Edit with nothing set writes nothing; it only reloads the row.
        if (!names.isEmpty()) {
            QStringList sets;
            for (const QString& n : names)
                sets << n + QStringLiteral(" = ?");
            // The rowid goes last, to match the final placeholder of WHERE rowid = ?.
            values << m_keys[size_t(m_pos)];
            const int changed =
                connection()
                    .cached(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                .arg(quoteIdent(m_table), sets.join(QLatin1String(", "))))
                    .run(values);
            // No changed row means the row has gone since it was loaded. The set stays in Edit
            // mode, so the buffer is kept.
            if (changed == 0)
                raise(err::RecordDeleted);
        }
        m_mode = Mode::None;
        load();
    }

    void cancelUpdate() override
    {
        if (m_mode == Mode::None)
            raise(err::UpdateWithoutAddNewOrEdit);
        leaveEdit();
    }

    void deleteCurrent() override
    {
        leaveEdit();
        requireWritable();
        requireCurrent();
        const int changed =
            connection()
                .cached(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdent(m_table)))
                .run({m_keys[size_t(m_pos)]});
        if (changed == 0)
            raise(err::RecordDeleted);
        // The key is flagged rather than removed, so the position stays put. Until the next move,
        // requireCurrent raises RecordDeleted.
        m_deleted[size_t(m_pos)] = true;
        --m_live;
        m_current = false;
    }

    void invalidate() override
    {
        // The connection rolls back its open transaction as it closes.
        m_mode = Mode::None;
        m_current = false;
        // With no keys the set is Eof at position 0, and Bof because m_live is 0.
        m_keys.clear();
        m_deleted.clear();
        m_live = 0;
        m_pos = 0;
    }

    ~KeyedImpl() override
    {
        // Leaving Add mode rolls back the pending insert. Errors are swallowed because a
        // destructor must not throw.
        try {
            leaveEdit();
        } catch (...) {
        }
    }

private:
    enum class Mode { None, Add, Edit };

    void requireWritable() const
    {
        if (connection().isReadOnly())
            raise(err::ReadOnly);
    }
    void requireCurrent() const
    {
        if (!m_current)
            raise(eof() || m_pos < 0 ? err::NoCurrentRecord : err::RecordDeleted);
    }
    void skipDeletedForward()
    {
        while (m_pos < qsizetype(m_keys.size()) && m_deleted[size_t(m_pos)])
            ++m_pos;
    }
    // Every move and edit call starts here, so moving away drops unsaved changes. Only Add mode
    // holds a transaction to roll back.
    void leaveEdit()
    {
        if (m_mode == Mode::Add && connectionOpen())
            connection().rollback();
        m_mode = Mode::None;
    }
    void load()
    {
        // The row stays not current whenever the position is off the keys or the row has gone.
        m_current = false;
        if (m_pos < 0 || m_pos >= qsizetype(m_keys.size()))
            return;
        Statement& row = connection().cached(m_rowSql);
        row.bind(1, m_keys[size_t(m_pos)]);
        if (!row.step()) {
            // Deleted by someone else since the recordset opened.
            row.reset();
            return;
        }
        m_values.resize(size_t(columnCount()));
        for (int i = 0; i < columnCount(); ++i)
            m_values[size_t(i)] = readValue(row, i, columnType(i));
        // The cached statement is reset after each use, so the next load can bind a new key.
        row.reset();
        m_current = true;
    }

    QString m_table;
    QStringList m_tableColumns;
    QString m_rowidKey;
    QString m_rowSql;
    std::vector<qint64> m_keys;
    std::vector<bool> m_deleted;
    long m_live = 0;
    qsizetype m_pos = 0;
    bool m_current = false;
    std::vector<QVariant> m_values;
    Mode m_mode = Mode::None;
    std::vector<QVariant> m_buffer;
    std::vector<bool> m_dirty;
    qint64 m_newKey = 0;
};

} // namespace

// ---- RecordsetImpl ----

RecordsetImpl::RecordsetImpl(std::shared_ptr<Connection> connection)
    : m_connection(std::move(connection))
{
    // Registers with the connection; close() removes the registration.
    m_connection->attach(this);
}

RecordsetImpl::~RecordsetImpl()
{
    if (m_connection)
        m_connection->detach(this);
}

Connection& RecordsetImpl::connection() const
{
    // Once the connection is gone or closed, every statement built through it raises ObjectClosed
    // instead.
    if (!m_connection || !m_connection->isOpen())
        raise(err::ObjectClosed);
    return *m_connection;
}

bool RecordsetImpl::connectionOpen() const
{
    return m_connection && m_connection->isOpen();
}

void RecordsetImpl::close()
{
    // A second close returns at once.
    if (!m_connection)
        return;
    // invalidate runs while m_connection is still set, so an impl can still see the connection as
    // it clears its state.
    invalidate();
    m_connection->detach(this);
    m_connection.reset();
}

void RecordsetImpl::addColumn(const QString& name, FieldType type)
{
    m_names << name;
    m_types.push_back(type);
}

// Names compare case-insensitively. With duplicate names, as a join can give, the first one wins.
// Returns -1 when no name matches.
int RecordsetImpl::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

Storage RecordsetImpl::storage(int column) const
{
    return storageOf(value(column));
}

qint64 RecordsetImpl::int64Value(int column) const
{
    return value(column).toLongLong();
}

double RecordsetImpl::doubleValue(int column) const
{
    return value(column).toDouble();
}

std::string_view RecordsetImpl::utf8Value(int column) const
{
    // The view points into m_utf8Scratch, so it is valid only until the next utf8Value call on
    // this impl.
    m_utf8Scratch = value(column).toString().toUtf8();
    return {m_utf8Scratch.constData(), size_t(m_utf8Scratch.size())};
}

// Only KeyedImpl overrides the editing calls, so buffered and forward-only sets refuse every
// change.
void RecordsetImpl::addNew()
{
    raise(err::ReadOnly);
}
void RecordsetImpl::edit()
{
    raise(err::ReadOnly);
}
void RecordsetImpl::setValue(int, const QVariant&)
{
    raise(err::ReadOnly);
}
void RecordsetImpl::update()
{
    // No edit can have begun on a set that cannot be edited.
    raise(err::UpdateWithoutAddNewOrEdit);
}
void RecordsetImpl::cancelUpdate()
{
    raise(err::UpdateWithoutAddNewOrEdit);
}
void RecordsetImpl::deleteCurrent()
{
    raise(err::ReadOnly);
}

void detachAndInvalidate(RecordsetImpl* recordset)
{
    recordset->close();
}

// Examples: the table name "Orders" opened forward-only streams SELECT *, and opened any other way
// becomes a KeyedImpl in rowid order. A single-table SELECT opened as a dynaset becomes a
// KeyedImpl when its table exists. Joins, snapshots and anything else that does not parse fall
// back to BufferedImpl. SQL text opened as dbOpenTable raises InvalidArgument.
std::unique_ptr<RecordsetImpl> openRecordsetImpl(std::shared_ptr<Connection> connection,
                                                 const QString& source, RecordsetType type,
                                                 const QVariantList& params)
{
    if (sql::isTableName(source)) {
        const QString name = sql::unquoteIdent(source.trimmed());
        const Connection::TableInfo* table = connection->tableInfo(name);
        // Only a real table will do: a view of the same name is not one.
        if (!table)
            raise(err::NoSuchTable, name);
        if (type == dbOpenForwardOnly)
            return std::make_unique<ForwardOnlyImpl>(
                connection, QStringLiteral("SELECT * FROM ") + quoteIdent(table->name), params);
        return std::make_unique<KeyedImpl>(connection, *table, QStringLiteral("*"),
                                           QStringLiteral("ORDER BY rowid"), params);
    }
    if (type == dbOpenTable)
        raise(err::InvalidArgument, source);
    if (type == dbOpenForwardOnly)
        return std::make_unique<ForwardOnlyImpl>(connection, source, params);
    if (type == dbOpenDynaset) {
        const sql::SingleTableSelect select = sql::parseSingleTableSelect(source);
        // A SELECT over a view, or over any name that is not a table, falls through to
        // BufferedImpl.
        if (select.ok) {
            if (const Connection::TableInfo* table = connection->tableInfo(select.table))
                return std::make_unique<KeyedImpl>(connection, *table, select.selectList,
                                                   select.afterTable, params);
        }
    }
    return std::make_unique<BufferedImpl>(connection, source, params);
}

// ---- Recordset ----

Recordset::Recordset(std::unique_ptr<RecordsetImpl> impl) : m_impl(std::move(impl)) {}
Recordset::~Recordset() = default;

namespace {
RecordsetImpl& open(const std::unique_ptr<RecordsetImpl>& impl)
{
    // Guards every forwarding call below: a missing or closed impl raises ObjectClosed.
    if (!impl || !impl->isOpen())
        raise(err::ObjectClosed);
    return *impl;
}
} // namespace

bool Recordset::Eof() const
{
    return open(m_impl).eof();
}
bool Recordset::Bof() const
{
    return open(m_impl).bof();
}
long Recordset::RecordCount() const
{
    return open(m_impl).recordCount();
}
void Recordset::MoveFirst()
{
    open(m_impl).moveFirst();
}
void Recordset::MoveNext()
{
    open(m_impl).moveNext();
}
void Recordset::MovePrevious()
{
    open(m_impl).movePrevious();
}
void Recordset::MoveLast()
{
    open(m_impl).moveLast();
}

namespace {
// Makes the first matching row at or after from current, or sets NoMatch.
void findFrom(RecordsetImpl& impl, const QString& criterion, const QVariantList& params,
              qsizetype from)
{
    std::vector<std::pair<int, QVariant>> terms;
    // Every name is resolved to a column first, so an unknown name raises ItemNotFound before any
    // search.
    for (const auto& [name, value] : sql::parseCriterion(criterion, params)) {
        const int column = impl.columnIndex(name);
        if (column < 0)
            raise(err::ItemNotFound, name);
        terms.emplace_back(column, value);
    }
    impl.setNoMatch(!impl.find(terms, from));
}
} // namespace

void Recordset::FindFirst(const QString& criterion, const QVariantList& params)
{
    findFrom(open(m_impl), criterion, params, 0);
}

void Recordset::FindNext(const QString& criterion, const QVariantList& params)
{
    RecordsetImpl& impl = open(m_impl);
    // Starts just after the current row. A forward-only set raises NotSupported here.
    findFrom(impl, criterion, params, impl.position() + 1);
}

bool Recordset::NoMatch() const
{
    return open(m_impl).noMatch();
}
void Recordset::AddNew()
{
    open(m_impl).addNew();
}
void Recordset::Edit()
{
    open(m_impl).edit();
}
void Recordset::Update()
{
    open(m_impl).update();
}
void Recordset::CancelUpdate()
{
    open(m_impl).cancelUpdate();
}
void Recordset::Delete()
{
    open(m_impl).deleteCurrent();
}
void Recordset::Close()
{
    // Unlike the other calls, Close does not raise on a recordset that is already closed.
    if (m_impl)
        m_impl->close();
}

Field Recordset::Fields(const QString& name)
{
    const int index = open(m_impl).columnIndex(name);
    if (index < 0)
        raise(err::ItemNotFound, name);
    // The Field refers back to this Recordset by index, so later reads see whichever row is
    // current then.
    return Field(*this, index);
}

Field Recordset::Fields(int index)
{
    if (index < 0 || index >= open(m_impl).columnCount())
        raise(err::ItemNotFound, QString::number(index));
    return Field(*this, index);
}

int Recordset::fieldCount() const
{
    return open(m_impl).columnCount();
}
QString Recordset::fieldName(int index) const
{
    return open(m_impl).columnName(index);
}
FieldType Recordset::fieldType(int index) const
{
    return open(m_impl).columnType(index);
}
int Recordset::fieldIndex(const QString& name) const
{
    return open(m_impl).columnIndex(name);
}
namespace {
RecordsetImpl& column(const std::unique_ptr<RecordsetImpl>& impl, int index)
{
    RecordsetImpl& r = open(impl);
    // The range is checked here, before every value access, so the impls index their rows without
    // checks.
    if (index < 0 || index >= r.columnCount())
        raise(err::ItemNotFound, QString::number(index));
    return r;
}
} // namespace

Storage Recordset::storage(int index) const
{
    return column(m_impl, index).storage(index);
}
qint64 Recordset::int64Value(int index) const
{
    return column(m_impl, index).int64Value(index);
}
double Recordset::doubleValue(int index) const
{
    return column(m_impl, index).doubleValue(index);
}
std::string_view Recordset::utf8Value(int index) const
{
    return column(m_impl, index).utf8Value(index);
}
QVariant Recordset::value(int index) const
{
    return column(m_impl, index).value(index);
}
void Recordset::setValue(int index, const QVariant& value)
{
    column(m_impl, index).setValue(index, value);
}

// ---- Field ----

QVariant Field::Value() const
{
    // Goes through Recordset::value, which checks the index and the open state again on each read.
    return m_recordset->value(m_index);
}
void Field::setValue(const QVariant& value)
{
    m_recordset->setValue(m_index, value);
}
QString Field::Name() const
{
    return m_recordset->fieldName(m_index);
}
FieldType Field::Type() const
{
    return m_recordset->fieldType(m_index);
}

} // namespace db
