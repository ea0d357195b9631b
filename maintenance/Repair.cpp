#include "maintenance/Repair.h"

#include "maintenance/DurableFile.h"
#include "maintenance/FaultPoint.h"
#include "maintenance/FileLock.h"
#include "maintenance/PageReader.h"
#include "maintenance/RowCounts.h"
#include "maintenance/Salvage.h"
#include "maintenance/TableShape.h"
#include "maintenance/WorkFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>
#include <map>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace maintenance {

namespace {

constexpr int MaxProblems = 10;

// A plain SQLite connection for a file the engine cannot open. It lives inside
// the FileLock's lifetime: opened after the lock, closed before it.
class RawConnection {
public:
    explicit RawConnection(const QString& path)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            db::raiseSqlite(nullptr, rc, QDir::toNativeSeparators(path));
        }
        sqlite3_extended_result_codes(m_db, 1);
        int ignored = 0;
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, &ignored);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &ignored);
    }
    ~RawConnection() { sqlite3_close_v2(m_db); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// The check's findings; {"ok"} when the file is sound.
QStringList integrityProblems(sqlite3* handle)
{
    QStringList problems;
    try {
        db::Statement check(handle, QStringLiteral("PRAGMA integrity_check(%1)").arg(MaxProblems));
        while (check.step())
            problems << check.value(0).toString();
    } catch (const db::Error& e) {
        // The check stops where the file cannot be read further.
        if (problems.isEmpty())
            problems << e.description();
    }
    if (problems.isEmpty())
        problems << QStringLiteral("integrity_check gave no answer");
    return problems;
}

bool isOk(const QStringList& problems)
{
    return problems.size() == 1 && problems.front() == QLatin1String("ok");
}

struct Header {
    bool sqlite = false;
    quint32 applicationId = 0;
};

Header readHeader(int fd)
{
    Header h;
    unsigned char bytes[100] = {};
    if (::pread(fd, bytes, sizeof bytes, 0) == ssize_t(sizeof bytes) &&
        std::memcmp(bytes, "SQLite format 3", 16) == 0) {
        h.sqlite = true;
        h.applicationId = quint32(bytes[68]) << 24 | quint32(bytes[69]) << 16 |
                          quint32(bytes[70]) << 8 | quint32(bytes[71]);
    }
    return h;
}

bool hasMetaTable(sqlite3* handle)
{
    try {
        db::Statement s(
            handle,
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
        s.bind(1, db::MetaTable);
        return s.step();
    } catch (const db::Error&) {
        return false;
    }
}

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

QStringList quotedNames(const QString& list)
{
    static const QRegularExpression name(QStringLiteral("\"((?:[^\"]|\"\")+)\""));
    QStringList names;
    for (auto it = name.globalMatch(list); it.hasNext();)
        names << it.next().captured(1).replace(QLatin1String("\"\""), QLatin1String("\""));
    return names;
}

bool isKnownTable(const QString& name)
{
    for (const schema::Table& t : schema::systemTables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The extra indexes the damaged file declared, as the engine writes them.
void restoreIndexes(db::Database& out, const SalvageResult& salvage, RepairReport& report)
{
    static const QRegularExpression create(
        QStringLiteral("^\\s*CREATE\\s+(UNIQUE\\s+)?INDEX\\s+\"((?:[^\"]|\"\")+)\"\\s+ON\\s+"
                       "\"((?:[^\"]|\"\")+)\"\\s*\\(([^)]*)\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    for (const SchemaEntry& e : salvage.schema) {
        if (e.type != QLatin1String("index") || e.sql.isEmpty() || !isKnownTable(e.table))
            continue;
        const auto m = create.match(e.sql);
        if (!m.hasMatch()) {
            report.notes << QStringLiteral("インデックス '%1' は読めないため作り直していません。")
                                .arg(e.name);
            continue;
        }
        db::IndexDef index;
        const QString table = m.captured(3).replace(QLatin1String("\"\""), QLatin1String("\""));
        QString name = m.captured(2).replace(QLatin1String("\"\""), QLatin1String("\""));
        if (name.startsWith(table + QLatin1Char('.')))
            name = name.mid(table.size() + 1);
        index.name = name;
        index.unique = !m.captured(1).isEmpty();
        index.fields = quotedNames(m.captured(4));
        try {
            out.appendIndex(table, index);
        } catch (const db::Error& error) {
            report.notes << QStringLiteral("インデックス '%1' を作り直せません: %2")
                                .arg(e.name, error.description());
        }
    }
}

// The relations the damaged file declared in its tables' definitions.
void restoreRelations(db::Database& out, const SalvageResult& salvage, RepairReport& report)
{
    static const QRegularExpression foreignKey(
        QStringLiteral(
            "CONSTRAINT\\s+\"((?:[^\"]|\"\")+)\"\\s+FOREIGN\\s+KEY\\s*\\(([^)]*)\\)\\s*"
            "REFERENCES\\s+\"((?:[^\"]|\"\")+)\"\\s*\\(([^)]*)\\)((?:\\s+ON\\s+(?:UPDATE|"
            "DELETE)\\s+CASCADE)*)"),
        QRegularExpression::CaseInsensitiveOption);
    for (const SchemaEntry& e : salvage.schema) {
        if (e.type != QLatin1String("table") || !isKnownTable(e.name))
            continue;
        for (auto it = foreignKey.globalMatch(e.sql); it.hasNext();) {
            const auto m = it.next();
            const QString name = m.captured(1).replace(QLatin1String("\"\""), QLatin1String("\""));
            const QString primary =
                m.captured(3).replace(QLatin1String("\"\""), QLatin1String("\""));
            const QStringList from = quotedNames(m.captured(2));
            const QStringList to = quotedNames(m.captured(4));
            long attributes = 0;
            if (m.captured(5).contains(QLatin1String("UPDATE"), Qt::CaseInsensitive))
                attributes |= db::dbRelationUpdateCascade;
            if (m.captured(5).contains(QLatin1String("DELETE"), Qt::CaseInsensitive))
                attributes |= db::dbRelationDeleteCascade;
            if (from.isEmpty() || from.size() != to.size() || !isKnownTable(primary)) {
                report.notes << QStringLiteral(
                                    "リレーションシップ '%1' は読めないため作り直していません。")
                                    .arg(name);
                continue;
            }
            db::RelationDef relation = out.CreateRelation(name, primary, e.name, attributes);
            for (qsizetype i = 0; i < from.size(); ++i)
                relation.fields.push_back({to[i], from[i]});
            try {
                out.appendRelation(relation);
            } catch (const db::Error& error) {
                report.notes << QStringLiteral("リレーションシップ '%1' を作り直せません: %2")
                                    .arg(name, error.description());
            }
        }
    }
}

RepairReport::Table& tableReport(RepairReport& report, const QString& table)
{
    for (auto& t : report.tables) {
        if (t.table == table)
            return t;
    }
    report.tables.push_back({table});
    return report.tables.back();
}

void loadRows(db::Database& out, const SalvageResult& salvage, RepairReport& report)
{
    for (const TableShape& shape : TableShape::systemShapes()) {
        if (!isKnownTable(shape.name()))
            continue; // the engine's table and SQLite's counters are restored below
        const auto found = salvage.rows.find(shape.name());
        if (found == salvage.rows.end())
            continue;
        const schema::Table* table = nullptr;
        for (const schema::Table& t : schema::systemTables()) {
            if (t.name == shape.name())
                table = &t;
        }
        QStringList columns;
        QStringList marks;
        if (shape.rowidColumn() < 0) {
            columns << QStringLiteral("rowid");
            marks << QStringLiteral("?");
        }
        for (const schema::Field& f : table->fields) {
            columns << db::quoteIdent(f.name);
            marks << QStringLiteral("?");
        }
        db::Statement insert =
            out.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(db::quoteIdent(table->name), columns.join(QLatin1String(", ")),
                                 marks.join(QLatin1String(", "))));
        auto& counts = tableReport(report, table->name);
        for (const auto& [rowid, record] : found->second) {
            QVariantList values;
            if (shape.rowidColumn() < 0)
                values << QVariant(qlonglong(rowid));
            for (size_t i = 0; i < record.size(); ++i)
                values << (int(i) == shape.rowidColumn() ? QVariant(qlonglong(rowid))
                                                         : toVariant(record[i]));
            try {
                insert.run(values);
            } catch (const db::Error&) {
                ++counts.rejected;
            }
        }
    }
}

// Rows whose row in a related table is lost go, together with rows that hang
// on them in turn, so every declared relation holds in the repaired file.
void dropRowsWithoutParent(db::Database& out, RepairReport& report)
{
    for (int round = 0; round < 100; ++round) {
        std::vector<std::pair<QString, qint64>> orphans;
        {
            db::Statement check = out.prepare(
                QStringLiteral("SELECT \"table\", rowid FROM pragma_foreign_key_check"));
            while (check.step())
                orphans.emplace_back(check.value(0).toString(), check.columnInt64(1));
        }
        if (orphans.empty())
            return;
        for (const auto& [table, rowid] : orphans) {
            out.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(db::quoteIdent(table)))
                .run({QVariant(qlonglong(rowid))});
            ++tableReport(report, table).parentLost;
        }
    }
}

void restoreMeta(db::Database& out, const SalvageResult& salvage, const QString& fallbackPassword,
                 RepairReport& report)
{
    std::map<QString, QVariant> meta;
    if (auto it = salvage.rows.find(db::MetaTable); it != salvage.rows.end()) {
        for (const auto& [rowid, record] : it->second)
            meta[QString::fromUtf8(record[0].bytes)] = toVariant(record[1]);
    }
    for (const auto& [key, value] : meta)
        out.connection().setMeta(key, value.isNull() ? QString() : value.toString());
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
            if (!isKnownTable(table))
                continue;
            const QVariant seq(qlonglong(record[1].integer));
            if (out.prepare(QStringLiteral(
                                "UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"))
                    .run({seq, table}) == 0)
                out.prepare(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"))
                    .run({table, seq});
        }
    }
}

} // namespace

Repair::Repair(QString path, QString fallbackPassword)
    : m_path(std::move(path)), m_fallbackPassword(std::move(fallbackPassword))
{
}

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
    db::DBEngine::instance().setRepairHandler(
        [fallbackPassword](const QString& path) { Repair(path, fallbackPassword).run(); });
}

RepairReport Repair::checkOrRepair(bool rebuild)
{
    const QString target = resolvedDatabasePath(m_path);
    const QString native = QDir::toNativeSeparators(m_path);
    RepairReport report;
    report.path = m_path;

    FileLock lock(target);
    report.bytesBefore = lock.size();
    const Header header = readHeader(lock.fd());
    // A file that is plainly someone else's is never rewritten.
    if (header.sqlite && header.applicationId != db::ApplicationId)
        db::raise(db::err::UnrecognisedFormat, native);
    {
        // Reading the file rolls back an interrupted write first.
        RawConnection raw(target);
        report.problems = integrityProblems(raw.handle());
        if (isOk(report.problems)) {
            if (!hasMetaTable(raw.handle()))
                db::raise(db::err::UnrecognisedFormat, native);
            report.intact = true;
            for (const TableRows& t : countRows(raw.handle(), true))
                report.tables.push_back({t.table, t.rows, t.rows});
            report.bytesAfter = lock.size();
            return report;
        }
        for (const TableRows& t : countRows(raw.handle(), true))
            report.tables.push_back({t.table, t.rows});
    }
    faultPoint("repair.checked");
    if (!rebuild)
        throw db::Error(db::err::CannotOpenDatabase,
                        db::describe(db::err::CannotOpenDatabase, native) + QLatin1Char(' ') +
                            report.problems.join(QLatin1String(" / ")));

    const PageReader reader(lock.fd(), lock.size());
    const SalvageResult salvage = Salvage(reader).run();
    report.unreadableCells = salvage.unreadableCells;
    report.unattributedRows = salvage.unattributedRows + salvage.misfitRows;
    report.damagedPages = salvage.damagedPages;
    qint64 found = 0;
    for (const auto& [table, rows] : salvage.rows)
        found += isKnownTable(table) ? qint64(rows.size()) : 0;
    if (found == 0 && !salvage.rows.count(db::MetaTable))
        db::raise(db::err::CannotOpenDatabase, native); // nothing of ours in it

    const QString work = workPathFor(target);
    durable::removeFile(work);
    try {
        QString collation = db::dbLangJapanese;
        auto out = db::DBEngine::instance().defaultWorkspace().CreateDatabase(work, collation,
                                                                              db::dbEncrypt);
        for (const schema::Table& t : schema::systemTables())
            out->appendTableDef(schema::tableDef(*out, t));
        restoreIndexes(*out, salvage, report);
        restoreRelations(*out, salvage, report);
        faultPoint("repair.created");
        out->prepare(QStringLiteral("PRAGMA foreign_keys = OFF")).run();
        {
            db::Transaction transaction(*out);
            loadRows(*out, salvage, report);
            dropRowsWithoutParent(*out, report);
            restoreMeta(*out, salvage, m_fallbackPassword, report);
            transaction.commit();
        }
        out->prepare(QStringLiteral("PRAGMA foreign_keys = ON")).run();
        const QStringList problems = integrityProblems(out->handle());
        if (!isOk(problems))
            throw db::Error(
                db::err::CannotOpenDatabase,
                db::describe(db::err::CannotOpenDatabase, QDir::toNativeSeparators(work)) +
                    QLatin1Char(' ') + problems.join(QLatin1String(" / ")));
        for (const TableRows& t : countRows(out->handle()))
            tableReport(report, t.table).recovered = t.rows;
        out->Close();
        faultPoint("repair.built");
        struct stat st {};
        if (::fstat(lock.fd(), &st) == 0)
            ::chmod(QFile::encodeName(work).constData(), st.st_mode & 07777);
        durable::syncFile(work);
        durable::syncFolder(QFileInfo(work).absolutePath());
    } catch (...) {
        try {
            durable::removeFile(work);
        } catch (const db::Error&) {
        }
        throw;
    }

    // The damaged original stays beside, with the journal that belongs to it.
    report.damagedCopy = durable::keepCopy(target, durable::damagedName(target));
    const QString journal = target + QStringLiteral("-journal");
    if (QFileInfo::exists(journal))
        durable::replace(journal, report.damagedCopy + QStringLiteral("-journal"));
    faultPoint("repair.kept");
    durable::replace(work, target);
    faultPoint("repair.replaced");
    report.bytesAfter = QFileInfo(target).size();
    return report;
}

} // namespace maintenance
