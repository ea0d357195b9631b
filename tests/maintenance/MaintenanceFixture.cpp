/*
 * Builds a filled system database through the program's own db layer, then reads files back
 * through plain read-only SQLite connections (Peek) that take no engine lock. makeSystemDatabase
 * declares the tables, three relations and two indexes. It inserts every row in one committed
 * transaction and then deletes every tenth food on its own, leaving freed space. Only after that
 * does it set the password and close. The readers each open their own Peek, so they see only what
 * is on disk. A fixed random seed makes every build of the file identical.
 */
#include "MaintenanceFixture.h"

#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "schema/Schema.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QRandomGenerator>
#include <sqlite3.h>

namespace maintfix {

namespace {

// A read-only look at a file, with no lock of the engine's.
class Peek {
public:
    // An open failure is not checked here; a failed open shows up later, when a Statement is
    // prepared on the handle.
    explicit Peek(const QString& path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~Peek() { sqlite3_close_v2(m_db); }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// Prefixes each value with its storage class, so integer 5, real 5.0 and text "5" give "i5", "r5"
// and "t5" and never compare equal. 17 significant digits carry a double back exactly.
QString valueText(db::Statement& s, int column)
{
    switch (s.columnStorage(column)) {
    case SQLITE_NULL:
        return QStringLiteral("n");
    case SQLITE_INTEGER:
        return QStringLiteral("i") + QString::number(s.columnInt64(column));
    case SQLITE_FLOAT:
        return QStringLiteral("r") + QString::number(s.columnDouble(column), 'g', 17);
    default:
        return QStringLiteral("t") + s.value(column).toString();
    }
}

// Draws each character uniformly from a fixed set of non-ASCII characters, so the text takes more
// bytes than characters.
QString longText(QRandomGenerator& random, int characters)
{
    static const QString syllables =
        QStringLiteral("あいうえおかきくけこさしすせそたちつてとなにぬねの鍋焼煮切");
    QString text;
    for (int i = 0; i < characters; ++i)
        text += syllables.at(int(random.bounded(syllables.size())));
    return text;
}

} // namespace

Sample makeSystemDatabase(const QString& path, const Size& size)
{
    Sample sample;
    // A fixed seed gives the same values on every run.
    QRandomGenerator random(20240601);
    auto database =
        db::DBEngine::instance().defaultWorkspace().CreateDatabase(path, db::dbLangJapanese);
    for (const schema::Table& t : schema::systemTables())
        database->appendTableDef(schema::tableDef(*database, t));
    // Builds a one-field relation whose field has the same name on both sides.
    auto relate = [&](const QString& name, const QString& table, const QString& foreign,
                      const QString& field, long attributes) {
        db::RelationDef r = database->CreateRelation(name, table, foreign, attributes);
        r.fields.push_back({field, field});
        database->appendRelation(r);
    };
    relate(QStringLiteral("料理名材料"), schema::table::Dishes, schema::table::Ingredients,
           QStringLiteral("料理名ID"), db::dbRelationDeleteCascade | db::dbRelationUpdateCascade);
    relate(QStringLiteral("料理名レシピ"), schema::table::Dishes, schema::table::Recipes,
           QStringLiteral("料理名ID"), db::dbRelationDeleteCascade);
    relate(QStringLiteral("成分表摂取食品"), schema::table::Foods, schema::table::EatenFoods,
           QStringLiteral("成分表ID"), db::dbRelationDeleteCascade);
    database->appendIndex(schema::table::Foods,
                          {QStringLiteral("食品番号"), {QStringLiteral("食品番号")}});
    database->appendIndex(schema::table::EatenFoods,
                          {QStringLiteral("記録"), {QStringLiteral("健康状態管理ID")}});

    // Every insert below belongs to this one unit, committed before the deletions.
    db::Transaction unit(*database);
    database->Execute(QStringLiteral("INSERT INTO USERCHECK (PWCK) VALUES (1)"));
    // Eight categories, matched by 1 + i % 8 below: i = 7 gives 8 and i = 8 gives 1.
    for (int i = 1; i <= 8; ++i)
        database->Execute(QStringLiteral("INSERT INTO 料理分類 (料理分類) VALUES (?)"),
                          {QStringLiteral("分類%1").arg(i)});
    // Five people, matched by 1 + r % 5 in the records.
    for (int i = 1; i <= 5; ++i)
        database->Execute(QStringLiteral("INSERT INTO 個人データ (氏名) VALUES (?)"),
                          {QStringLiteral("利用者%1").arg(i)});
    QStringList columns{QStringLiteral("食品番号"),    QStringLiteral("食品群"),
                        QStringLiteral("食品名"),      QStringLiteral("細分"),
                        QStringLiteral("廃棄率"),      QStringLiteral("エネルギー"),
                        QStringLiteral("エネルギーＪ")};
    columns += schema::nutrientFields();
    columns += {QStringLiteral("備考"),       QStringLiteral("補足"),      QStringLiteral("別名"),
                QStringLiteral("分量目安"),   QStringLiteral("検索"),      QStringLiteral("配布元"),
                QStringLiteral("グループ１"), QStringLiteral("グループ２")};
    // One placeholder per column, so the statement's values must come in exactly the column order.
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    db::Statement food = database->prepare(
        QStringLiteral("INSERT INTO 成分表 (%1) VALUES (%2)")
            .arg(columns.join(QLatin1String(", ")), marks.join(QLatin1String(", "))));
    for (int i = 1; i <= size.foods; ++i) {
        // The seven leading values match the seven leading columns. Energy in J is the kcal figure
        // times 4.184, rounded: i = 1 gives 101 × 4.184 = 422.584, so 423. foodGroups() needs at
        // least 18 entries for i % 18.
        QVariantList v{schema::foodNumber(i),
                       schema::foodGroups().at(i % 18),
                       QStringLiteral("食品%1").arg(i),
                       QStringLiteral("細分%1").arg(i % 7),
                       double(i % 50),
                       100.0 + i,
                       double(qRound((100.0 + i) * 4.184))};
        for (int n = 0; n < schema::nutrientFields().size(); ++n)
            v << ((i + n) % 9 == 0 ? QVariant() : QVariant(random.bounded(1000.0)));
        // The eight trailing values line up with 備考 through グループ２.
        v << longText(random, int(random.bounded(140))) << QString()
          << QStringLiteral("別名%1").arg(i) << QString() << QString() << (i % 4) << (i % 32000)
          << QVariant();
        food.run(v);
    }
    for (int i = 1; i <= size.dishes; ++i) {
        database->Execute(
            QStringLiteral("INSERT INTO 料理名 (料理分類ID, 料理名, 配布元) VALUES (?, ?, ?)"),
            {1 + i % 8, QStringLiteral("料理%1").arg(i), i % 4});
        for (int k = 0; k < 3; ++k)
            database->Execute(
                QStringLiteral("INSERT INTO 材料 (料理名ID, 成分表ID, 分量, 調理法ID) "
                               "VALUES (?, ?, ?, ?)"),
                {i, 1 + int(random.bounded(size.foods)), 10.5 * (k + 1), k});
        // Every fifth recipe is long enough to spill onto overflow pages.
        database->Execute(
            QStringLiteral("INSERT INTO レシピ (料理名ID, 順番, 作り方, 写真ファイル) "
                           "VALUES (?, 1, ?, ?)"),
            {i, longText(random, i % 5 == 0 ? 3000 : 80), QStringLiteral("p%1.jpg").arg(i)});
    }
    for (int r = 1; r <= size.records; ++r) {
        database->Execute(QStringLiteral("INSERT INTO 健康状態管理 (氏名ID, 日付) VALUES (?, ?)"),
                          {1 + r % 5, QDate(2024, 1, 1).addDays(r).startOfDay()});
        for (int k = 0; k < 4; ++k)
            database->Execute(
                QStringLiteral(
                    "INSERT INTO 摂取食品 (健康状態管理ID, 成分表ID, 分量) VALUES (?, ?, ?)"),
                {r, 1 + int(random.bounded(size.foods)), 80.0 + k});
    }
    unit.commit();
    // Deleted rows leave freed space behind: they must never come back.
    for (int i = 7; i <= size.foods; i += 10) {
        database->Execute(QStringLiteral("DELETE FROM 成分表 WHERE 成分表ID = ?"), {i});
        sample.deletedFoods.insert(i);
    }
    // The password is set last, over an empty one, after all data is in place.
    database->NewPassword({}, schema::SystemDatabasePassword);
    database->Close();
    return sample;
}

// rowid is read first as the key and the columns start at 1. A table whose query fails is left out
// of the map rather than stored empty.
Rows readRows(const QString& path)
{
    Rows rows;
    Peek peek(path);
    for (const schema::Table& t : schema::systemTables()) {
        try {
            db::Statement s(peek.handle(),
                            QStringLiteral("SELECT rowid, * FROM \"%1\"").arg(t.name));
            auto& table = rows[t.name];
            while (s.step()) {
                QStringList values;
                for (int c = 1; c < s.columnCount(); ++c)
                    values << valueText(s, c);
                // Values joined by '|' make one comparable text per row.
                table[s.columnInt64(0)] = values.join(QLatin1Char('|'));
            }
        } catch (const db::Error&) {
        }
    }
    return rows;
}

qint64 rowCount(const Rows& rows)
{
    qint64 n = 0;
    for (const auto& [table, byKey] : rows)
        n += qint64(byKey.size());
    return n;
}

// An error becomes the single line of its description, so the result never equals {"ok"} then.
QStringList integrityCheck(const QString& path)
{
    Peek peek(path);
    QStringList result;
    try {
        db::Statement s(peek.handle(), QStringLiteral("PRAGMA integrity_check"));
        while (s.step())
            result << s.value(0).toString();
    } catch (const db::Error& e) {
        result << e.description();
    }
    return result;
}

// A file that cannot be opened hashes as an empty array, so two missing files compare equal.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Any db::Error counts as not opening, not only a wrong password.
bool opensWithPassword(const QString& path, const QString& password)
{
    try {
        auto database = db::DBEngine::instance().OpenDatabase(path, true, false,
                                                              QStringLiteral(";pwd=") + password);
        database->Close();
        return true;
    } catch (const db::Error&) {
        return false;
    }
}

QStringList declaredObjects(const QString& path)
{
    QStringList result;
    auto database = db::DBEngine::instance().OpenDatabase(
        path, false, true, QStringLiteral(";pwd=") + schema::SystemDatabasePassword);
    for (const db::RelationDef& r : database->relations())
        result << r.name + QLatin1Char(':') + r.table + QLatin1Char('>') + r.foreignTable +
                      QLatin1Char(':') + QString::number(r.attributes);
    for (const db::TableDef& t : database->tableDefs()) {
        for (const db::IndexDef& i : t.indexes)
            result << i.name + QLatin1Char(':') + t.name + QLatin1Char(':') +
                          i.fields.join(QLatin1Char(','));
    }
    // Sorted, so the order of declaration does not matter when two lists are compared.
    result.sort();
    return result;
}

// Keyed by page number; a later row for the same page replaces an earlier one.
std::map<int, PageInfo> pageMap(const QString& path)
{
    std::map<int, PageInfo> pages;
    Peek peek(path);
    db::Statement s(peek.handle(),
                    QStringLiteral("SELECT pageno, name, pagetype, ncell FROM dbstat"));
    while (s.step())
        pages[int(s.columnInt64(0))] = {s.value(1).toString(), s.value(2).toString(),
                                        int(s.columnInt64(3))};
    return pages;
}

int pageSize(const QString& path)
{
    Peek peek(path);
    db::Statement s(peek.handle(), QStringLiteral("PRAGMA page_size"));
    s.step();
    return int(s.columnInt64(0));
}

int rootPage(const QString& path, const QString& name)
{
    Peek peek(path);
    db::Statement s(peek.handle(),
                    QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"));
    s.bind(1, name);
    // 0 when no object has that name; SQLite numbers pages from 1, so 0 is never a real page.
    return s.step() ? int(s.columnInt64(0)) : 0;
}

QString rootPageOwner(const QString& path, int page)
{
    Peek peek(path);
    db::Statement s(peek.handle(),
                    QStringLiteral("SELECT name FROM sqlite_master WHERE rootpage = ?"));
    s.bind(1, page);
    return s.step() ? s.value(0).toString() : QString();
}

void copyFile(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite an existing file, so the target is removed first.
    QFile::remove(to);
    QFile::copy(from, to);
    // The copy becomes owner-writable even when the source was read-only.
    QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString binary(const QString& name)
{
    // With WQS_BIN_DIR unset this gives "/name".
    return QString::fromLocal8Bit(qgetenv("WQS_BIN_DIR")) + QLatin1Char('/') + name;
}

} // namespace maintfix
