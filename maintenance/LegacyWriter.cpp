/*
 * Writes the contents of a legacy::Source into a new database through the platform db layer.
 * kindOf decides from the legacy tables whether the file is a system database or an option file.
 * write creates the target, adds the legacy columns and tables our schema lacks, and copies rows
 * through TableCopy in one transaction. It then checks each table's count and, for a system
 * database, sets the password last. On failure, the target is deleted only while it is still the
 * file this run created.
 */
#include "maintenance/LegacyWriter.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/legacy/Source.h"
#include "schema/FieldRoutines.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace maintenance {

namespace {

using legacy::ColumnType;

QString declaredType(const legacy::Column& c)
{
    // Maps a legacy column type to the type name used in the ALTER TABLE and CREATE TABLE
    // statements that write builds.
    switch (c.type) {
    case ColumnType::Boolean:
        return QStringLiteral("BIT");
    case ColumnType::Byte:
        return QStringLiteral("BYTE");
    case ColumnType::Integer:
        return QStringLiteral("SHORT");
    case ColumnType::Long:
        return QStringLiteral("LONG");
    case ColumnType::Currency:
        return QStringLiteral("CURRENCY");
    case ColumnType::Single:
        return QStringLiteral("SINGLE");
    case ColumnType::Double:
        return QStringLiteral("DOUBLE");
    case ColumnType::DateTime:
        return QStringLiteral("DATETIME");
    case ColumnType::Text:
        // A text column with no recorded size becomes TEXT(255); a size of 50 gives TEXT(50).
        return QStringLiteral("TEXT(%1)").arg(c.size > 0 ? c.size : 255);
    case ColumnType::Memo:
        return QStringLiteral("LONGTEXT");
    case ColumnType::Binary:
        return QStringLiteral("BINARY");
    case ColumnType::Ole:
        return QStringLiteral("LONGBINARY");
    case ColumnType::Guid:
        return QStringLiteral("GUID");
    case ColumnType::Numeric:
        return QStringLiteral("DECIMAL");
    }
    // Reached only for a value outside the listed enumerators, which is then kept as binary.
    return QStringLiteral("LONGBINARY");
}

// Errors that mean "this row breaks a rule of the table", not "the write failed".
bool isRuleError(int number)
{
    // Only these errors mark a row as refused. Any other number makes copy rethrow, and the whole
    // write fails.
    switch (number) {
    case db::err::RequiredField:
    case db::err::DuplicateValue:
    case db::err::TypeConversion:
    case db::err::NumericOverflow:
    case db::err::FieldTooSmall:
    case db::err::ZeroLengthString:
    case db::err::ValidationRule:
    case db::err::RelatedRecordRequired:
        return true;
    default:
        return false;
    }
}

const std::vector<schema::Table>& targetTables(LegacyReport::Kind kind)
{
    // Built once, on the first call: the external tables without the marker table. write adds the
    // marker name to the known names separately, so the legacy marker table is neither copied as
    // data nor created as an extra table.
    static const std::vector<schema::Table> option = [] {
        std::vector<schema::Table> tables;
        for (const schema::Table& t : schema::externalTables()) {
            if (t.name != schema::table::Marker)
                tables.push_back(t);
        }
        return tables;
    }();
    return kind == LegacyReport::Kind::SystemDatabase ? schema::systemTables() : option;
}

bool isOurName(const QString& name)
{
    // A legacy table with one of these names would collide with the engine's meta table or
    // SQLite's sqlite_ prefix, so write refuses it.
    return name.compare(db::MetaTable, Qt::CaseInsensitive) == 0 ||
           name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

class TableCopy {
public:
    TableCopy(db::Database& target, legacy::Source& source, LegacyReport& report)
        : m_target(target), m_source(source), m_report(report)
    {
    }

    // Copies every row of the legacy table into the target table of the same
    // name, whose columns must already include the legacy table's.
    void copy(const legacy::TableInfo& table, LegacyReport::Table& result, const QString& keyColumn)
    {
        // Columns are listed in the legacy table's own order, which is the order in which row
        // values are bound.
        QStringList names, marks;
        for (const legacy::Column& c : table.columns) {
            names << db::quoteIdent(c.name);
            marks << QStringLiteral("?");
        }
        result.legacyRows = table.rows;
        if (table.columns.empty())
            return;
        db::Statement insert =
            m_target.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(db::quoteIdent(table.name), names.join(QLatin1String(", ")),
                                      marks.join(QLatin1String(", "))));
        // key is -1 when no key column is given or the legacy table lacks it; messages then name
        // no key.
        const int key = keyColumn.isEmpty() ? -1 : table.columnIndex(keyColumn);
        auto cursor = m_source.rows(table.name);
        legacy::Row row;
        qint64 read = 0;
        while (cursor->next(row)) {
            ++read;
            try {
                for (size_t i = 0; i < row.size(); ++i)
                    insert.bind(int(i) + 1, row[i]);
                insert.step();
                // The statement is reset after every row, including after a failure, so the same
                // prepared INSERT serves the next row.
                insert.reset();
                ++result.written;
            } catch (const db::Error& e) {
                insert.reset();
                if (!isRuleError(e.number()))
                    throw;
                ++result.refused;
                // problemCount counts every refused row, while problems stops growing at
                // MaxProblems. With 1500 refusals, the report holds 1000 entries and a count of
                // 1500.
                ++m_report.problemCount;
                if (m_report.problems.size() < size_t(LegacyReport::MaxProblems)) {
                    QString message =
                        QStringLiteral("Error %1：%2").arg(e.number()).arg(e.description());
                    // With a key, a message reads like "ID = 42: Error n：description".
                    if (key >= 0)
                        message =
                            QStringLiteral("%1 = %2: ")
                                .arg(table.columns[size_t(key)].name, row[size_t(key)].toString()) +
                            message;
                    // read is the 1-based position in the legacy cursor, and it counts refused
                    // rows too.
                    m_report.problems.push_back({table.name, read, message});
                }
            }
        }
        // Comparing the rows read with the count the legacy file records catches a cursor that
        // stopped early or ran long.
        if (read != table.rows)
            throw db::Error(
                db::err::CannotOpenDatabase,
                QStringLiteral("表 '%1' の件数が一致しません（記録 %2 件、読み取り %3 件）。")
                    .arg(table.name)
                    .arg(table.rows)
                    .arg(read));
    }

private:
    db::Database& m_target;
    legacy::Source& m_source;
    LegacyReport& m_report;
};

qint64 countRows(db::Database& database, const QString& table)
{
    db::Statement count =
        database.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(db::quoteIdent(table)));
    count.step();
    return count.columnInt64(0);
}

} // namespace

LegacyWriter::LegacyWriter(legacy::Source& source, LegacyReport::Kind kind)
    : m_source(source), m_kind(kind)
{
}

LegacyReport::Kind LegacyWriter::kindOf(legacy::Source& source)
{
    // The presence of both the user-check table and the food table marks a system database. This
    // test runs before the marker test.
    if (source.table(schema::table::UserCheck) && source.table(schema::table::Foods))
        return LegacyReport::Kind::SystemDatabase;
    if (const legacy::TableInfo* marker = source.table(schema::table::Marker)) {
        // The marker is read only from the first row, in a column named like the marker table
        // itself.
        const int column = marker->columnIndex(schema::table::Marker);
        if (column >= 0) {
            auto rows = source.rows(marker->name);
            legacy::Row row;
            if (rows->next(row) && row[size_t(column)].toString() == schema::ExternalMarker)
                return LegacyReport::Kind::OptionFile;
        }
        // A marker table without the expected value gives the option-file error rather than the
        // general one.
        throw db::Error(db::err::UnrecognisedFormat,
                        QStringLiteral("選択したファイルは、外部料理ファイルでありません。"));
    }
    throw db::Error(
        db::err::UnrecognisedFormat,
        QStringLiteral(
            "旧形式のファイルですが、ルテナのデータベースでも外部料理ファイルでもありません。"));
}

LegacyReport LegacyWriter::write(const QString& path)
{
    LegacyReport report;
    report.kind = m_kind;
    report.output = path;
    const bool system = m_kind == LegacyReport::Kind::SystemDatabase;
    db::DBEngine& engine = db::DBEngine::instance();
    // A system database is created encrypted with Japanese collation and closed at once, then
    // reopened below.
    if (system)
        engine.defaultWorkspace().CreateDatabase(path, db::dbLangJapanese, db::dbEncrypt)->Close();
    else
        CreateExternalDB(path); // removes what it made when it fails
    // The file this run made, so a failure removes only that one, never a file
    // put under the same name meanwhile.
    struct stat made {};
    // The device and inode identify the file just made. If stat fails, madeKnown is false and a
    // failure removes nothing.
    const bool madeKnown = ::stat(QFile::encodeName(path).constData(), &made) == 0;
    try {
        auto target = engine.OpenDatabase(path, true, false);
        if (system) {
            for (const schema::Table& t : schema::systemTables())
                target->appendTableDef(schema::tableDef(*target, t));
        }
        // The legacy file's names are compared without regard to case, as Jet did.
        QStringList known;
        // Case-folded names let a legacy table whose name differs from ours only in case match it
        // in the extra-table loop.
        for (const schema::Table& t : targetTables(m_kind))
            known << t.name.toCaseFolded();
        if (!system)
            known << schema::table::Marker.toCaseFolded();

        {
            // All ALTERs, CREATEs and inserts share one transaction, committed only after every
            // table is copied. An exception leaves unit uncommitted.
            db::Transaction unit(*target);
            TableCopy copier(*target, m_source, report);
            for (const schema::Table& t : targetTables(m_kind)) {
                LegacyReport::Table result;
                result.table = t.name;
                const legacy::TableInfo* legacyTable = m_source.table(t.name);
                if (legacyTable) {
                    // Each legacy column with no field of the same name (ignoring case) is added
                    // with its mapped type and listed in addedColumns.
                    for (const legacy::Column& c : legacyTable->columns) {
                        const bool ours = std::any_of(
                            t.fields.begin(), t.fields.end(), [&](const schema::Field& f) {
                                return f.name.compare(c.name, Qt::CaseInsensitive) == 0;
                            });
                        if (ours)
                            continue;
                        target->Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                            .arg(db::quoteIdent(t.name), db::quoteIdent(c.name),
                                                 declaredType(c)));
                        result.addedColumns << c.name;
                    }
                    // The connection learns of the schema change after the ALTERs and before copy
                    // prepares its INSERT naming the new columns.
                    target->connection().schemaChanged();
                    copier.copy(*legacyTable, result, t.primaryKey);
                }
                // A schema table the legacy file lacks is still reported, with legacyRows -1 and
                // nothing written.
                report.tables.push_back(result);
            }
            for (const legacy::TableInfo& extra : m_source.tables()) {
                if (known.contains(extra.name.toCaseFolded()))
                    continue;
                // An extra table with a reserved name or no columns stops the whole conversion
                // instead of being skipped.
                if (isOurName(extra.name) || extra.columns.empty())
                    throw db::Error(db::err::NotSupported,
                                    QStringLiteral("表 '%1' は移せません。").arg(extra.name));
                QStringList columns;
                for (const legacy::Column& c : extra.columns)
                    columns << db::quoteIdent(c.name) + QLatin1Char(' ') + declaredType(c);
                target->Execute(
                    QStringLiteral("CREATE TABLE %1 (%2)")
                        .arg(db::quoteIdent(extra.name), columns.join(QLatin1String(", "))));
                target->connection().schemaChanged();
                LegacyReport::Table result;
                result.table = extra.name;
                result.extraTable = true;
                copier.copy(extra, result, QString());
                report.tables.push_back(result);
            }
            unit.commit();
        }
        // After the commit, each table's count must equal written, and written plus refused must
        // equal the legacy count. For example, 100 legacy rows with 3 refused need 97 rows in the
        // table. A table with legacyRows -1 is checked only against written.
        for (const LegacyReport::Table& t : report.tables) {
            const qint64 rows = countRows(*target, t.table);
            if (rows != t.written || (t.legacyRows >= 0 && t.written + t.refused != t.legacyRows))
                throw db::Error(db::err::CannotOpenDatabase,
                                QStringLiteral("表 '%1' の件数が元と一致しません。").arg(t.table));
        }
        // The password is set only after every check passes.
        if (system)
            target->NewPassword({}, schema::SystemDatabasePassword);
        target->Close();
    } catch (...) {
        struct stat now {};
        // The file is removed only if a file still exists at path with the device and inode
        // recorded at creation. A file put under that name meanwhile stays.
        if (madeKnown && ::stat(QFile::encodeName(path).constData(), &now) == 0 &&
            now.st_dev == made.st_dev && now.st_ino == made.st_ino)
            QFile::remove(path);
        throw;
    }
    return report;
}

} // namespace maintenance
