/*
 * Wraps one prepared SQLite statement and turns SQLite result codes into the system's errors.
 * raiseSqlite tries extended constraint codes first, then primary codes, then the wording of
 * SQLite's message, and falls back to a query syntax error. A Statement built on a Connection
 * registers itself there; moving it re-registers the new object, and invalidate unregisters it and
 * finalizes the handle once. Values cross both ways as QVariant, with True stored as -1. Dates are
 * stored as text in one fixed form that dateToStorage writes and dateFromStorage reads.
 */
#include "platform/db/Statement.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlitePath.h"

#include <QDateTime>
#include <QRegularExpression>
#include <sqlite3.h>
#include <utility>

namespace db {

namespace {

// Maps a failed CHECK constraint to an error by the prefix of its name; the
// engine names every constraint it creates "kind:field".
int checkConstraintError(const QString& name, QString& field)
{
    // For example, "size:Name" gives FieldTooSmall with field Name. A name with no colon gives
    // ValidationRule with the whole name as the field.
    const int colon = name.indexOf(QLatin1Char(':'));
    const QString kind = colon < 0 ? QString() : name.left(colon);
    field = colon < 0 ? name : name.mid(colon + 1);
    if (kind == QLatin1String("type"))
        return err::TypeConversion;
    if (kind == QLatin1String("range"))
        return err::NumericOverflow;
    if (kind == QLatin1String("size"))
        return err::FieldTooSmall;
    if (kind == QLatin1String("zls"))
        return err::ZeroLengthString;
    return err::ValidationRule;
}

QString afterColon(const QString& message)
{
    // SQLite ends such messages with the failing item. "NOT NULL constraint failed: Foods.Name"
    // gives Foods.Name; a message with no ": " is kept whole.
    const int at = message.lastIndexOf(QLatin1String(": "));
    return at < 0 ? message : message.mid(at + 2).trimmed();
}

// The file a connection works on, for a message about the file itself.
QString fileOf(sqlite3* db, const QString& otherwise)
{
    // An in-memory or temporary database reports an empty name, so the fallback text is used for
    // it.
    const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name && *name ? SqlitePath::userPath(name) : otherwise;
}

} // namespace

void raiseSqlite(sqlite3* db, int rc, const QString& context)
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    // The primary code is the low 8 bits of an extended code.
    const int primary = rc & 0xff;
    // Extended constraint codes are matched first so that each kind gets its own error before the
    // generic SQLITE_CONSTRAINT case below.
    switch (rc) {
    case SQLITE_CONSTRAINT_NOTNULL:
        raise(err::RequiredField, afterColon(message));
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_ROWID:
        raise(err::DuplicateValue);
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        raise(err::RelatedRecordRequired, context);
    case SQLITE_CONSTRAINT_DATATYPE:
        raise(err::TypeConversion, afterColon(message));
    case SQLITE_CONSTRAINT_CHECK: {
        QString field;
        const int number = checkConstraintError(afterColon(message), field);
        raise(number, field);
    }
    default:
        break;
    }
    switch (primary) {
    case SQLITE_NOMEM:
        raise(err::OutOfMemory);
    case SQLITE_FULL:
        raise(err::DiskFull);
    case SQLITE_READONLY:
        raise(err::ReadOnly);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        raise(err::LockedByOther);
    // Damage found while reading is the file's, whatever statement met it.
    case SQLITE_CORRUPT:
        raise(err::CannotOpenDatabase, fileOf(db, context));
    case SQLITE_NOTADB:
        raise(err::UnrecognisedFormat, fileOf(db, context));
    case SQLITE_IOERR:
        raise(err::DiskIo);
    case SQLITE_CANTOPEN:
        raise(err::CannotOpenFile, context);
    case SQLITE_CONSTRAINT:
        raise(err::ValidationRule, afterColon(message));
    case SQLITE_TOOBIG:
        raise(err::FieldTooSmall, context);
    default:
        break;
    }
    // Any schema prefix is dropped: "no such table: main.Foods" reports Foods.
    static const QRegularExpression noTable(QStringLiteral("^no such table: (?:\\w+\\.)?(.+)$"));
    static const QRegularExpression noColumn(QStringLiteral("^no such column: (.+)$"));
    static const QRegularExpression view(QStringLiteral("^access to view \"(.+)\" prohibited"));
    if (auto m = noTable.match(message); m.hasMatch())
        raise(err::NoSuchTable, m.captured(1));
    if (auto m = view.match(message); m.hasMatch())
        raise(err::NoSuchTable, m.captured(1));
    if (auto m = noColumn.match(message); m.hasMatch())
        raise(err::ItemNotFound, m.captured(1));
    raise(err::SyntaxErrorInQuery, message);
}

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db)
{
    if (!db)
        raise(err::ObjectClosed);
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), 0, &m_stmt, &tail);
    if (rc != SQLITE_OK)
        raiseSqlite(db, rc, sql);
    // Text holding only spaces or comments prepares with SQLITE_OK but yields no statement.
    if (!m_stmt)
        raise(err::SyntaxErrorInQuery, sql);
    // One statement per text: whatever follows it is refused, never run.
    for (const char* p = tail; p && *p; ++p) {
        // Only spaces, tabs, line ends and semicolons may follow the first statement. "SELECT 1;"
        // is accepted, but a trailing comment is refused.
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';') {
            // The handle is finalized here because a constructor that throws never runs the
            // destructor.
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            raise(err::SyntaxErrorInQuery, sql);
        }
    }
}

Statement::Statement(Connection& connection, const QString& sql)
    : Statement(connection.handle(), sql)
{
    // The connection tracks the statement only after the delegated constructor has succeeded, so a
    // failed prepare is never tracked.
    m_owner = &connection;
    m_owner->track(this);
}

Statement::~Statement()
{
    invalidate();
}

// The moved-from object keeps neither handle nor owner, so its destructor does nothing. retrack
// points the connection's entry at the new object.
Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_owner(std::exchange(other.m_owner, nullptr))
{
    if (m_owner)
        m_owner->retrack(&other, this);
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        // This object's own statement is released before it takes over the other's.
        invalidate();
        m_db = other.m_db;
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_owner = std::exchange(other.m_owner, nullptr);
        if (m_owner)
            m_owner->retrack(&other, this);
    }
    return *this;
}

void Statement::invalidate()
{
    // Both pointers are cleared as they are released, so calling invalidate again, for example
    // from the destructor, does nothing.
    if (m_owner)
        std::exchange(m_owner, nullptr)->untrack(this);
    if (m_stmt)
        sqlite3_finalize(std::exchange(m_stmt, nullptr));
}

// Every accessor goes through this, so using a statement after invalidate raises ObjectClosed.
sqlite3_stmt* Statement::live() const
{
    if (!m_stmt)
        raise(err::ObjectClosed);
    return m_stmt;
}

void Statement::bindColumn(int index, const Statement& source, int column)
{
    // Copies the value at column of source's current row into parameter index, so source must be
    // positioned on a row.
    const int rc = sqlite3_bind_value(live(), index, sqlite3_column_value(source.live(), column));
    if (rc != SQLITE_OK)
        raiseSqlite(m_db, rc);
}

void Statement::bind(int index, const QVariant& value)
{
    live();
    int rc = SQLITE_OK;
    // A null QVariant binds NULL, whatever type it carries.
    if (value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            // True is -1, as everywhere in the system.
            rc = sqlite3_bind_int64(m_stmt, index, value.toBool() ? -1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::SChar:
        case QMetaType::Char:
        case QMetaType::Long:
        case QMetaType::ULong:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QDateTime:
        case QMetaType::QDate: {
            // Dates go in as text in the storage form. SQLITE_TRANSIENT makes SQLite copy the
            // local buffer before it is freed.
            const QByteArray text = dateToStorage(value).toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        // Every other type, QString included, is bound as its string form.
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        raiseSqlite(m_db, rc);
}

void Statement::bindAll(const QVariantList& values)
{
    live();
    // The count must match exactly. Parameters are numbered from 1, so value i binds to parameter
    // i + 1.
    if (values.size() != sqlite3_bind_parameter_count(m_stmt))
        raise(err::InvalidArgument, QStringLiteral("parameters"));
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

bool Statement::step()
{
    live();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement is reset before raising, so it can be stepped again from its start.
    sqlite3_reset(m_stmt);
    raiseSqlite(m_db, rc);
}

void Statement::reset()
{
    live();
    sqlite3_reset(m_stmt);
}

int Statement::run(const QVariantList& values)
{
    live();
    // The statement is reset first, so one left midway starts over, and reset again after the last
    // row. The result is sqlite3_changes for the connection.
    sqlite3_reset(m_stmt);
    bindAll(values);
    while (step()) {
    }
    sqlite3_reset(m_stmt);
    return sqlite3_changes(m_db);
}

int Statement::columnCount() const
{
    live();
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    live();
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QString Statement::columnDeclType(int column) const
{
    live();
    return QString::fromUtf8(sqlite3_column_decltype(m_stmt, column));
}

bool Statement::isNull(int column) const
{
    live();
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

int Statement::columnStorage(int column) const
{
    live();
    return sqlite3_column_type(m_stmt, column);
}

qint64 Statement::columnInt64(int column) const
{
    live();
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::columnDouble(int column) const
{
    live();
    return sqlite3_column_double(m_stmt, column);
}

std::string_view Statement::columnUtf8(int column) const
{
    live();
    // A NULL column gives an empty view. Bytes are counted after the text is fetched, so they
    // measure the UTF-8 form. The view is valid only until the next step or reset.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? std::string_view(text, size_t(sqlite3_column_bytes(m_stmt, column)))
                : std::string_view();
}

QVariant Statement::value(int column) const
{
    live();
    // The storage class decides the type. Integers come back as qlonglong, so a True stored as -1
    // reads as -1, not as bool.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT: {
        const std::string_view text = columnUtf8(column);
        return QVariant(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, column)),
                                   sqlite3_column_bytes(m_stmt, column)));
    default:
        return QVariant();
    }
}

QDateTime dateFromStorage(std::string_view text)
{
    // "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd", read by hand: the general parser
    // is slow enough to matter when thousands of rows are read.
    const auto digits = [&](size_t at, size_t count, int& out) {
        if (text.size() < at + count)
            return false;
        out = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The date part takes ten characters: four digits, '-', two digits, '-', two digits. Any other
    // form gives an invalid QDateTime.
    if (!digits(0, 4, year) || text[4] != '-' || !digits(5, 2, month) || text[7] != '-' ||
        !digits(8, 2, day))
        return {};
    // Longer text must carry the time at characters 10 to 18. Characters after that are not
    // checked.
    if (text.size() > 10 && (text[10] != ' ' || !digits(11, 2, hour) || text[13] != ':' ||
                             !digits(14, 2, minute) || text[16] != ':' || !digits(17, 2, second)))
        return {};
    // No time zone is given, so the result is in local time. Out-of-range parts give an invalid
    // date or time.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

QString dateToStorage(const QVariant& value)
{
    // A QDate is written with a midnight time, so every stored date has the same layout.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace db
