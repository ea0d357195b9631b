#pragma once

// The exchange tests: a system database and option files in a temporary
// folder, and helpers that add categories, foods and dishes with bound values.

#include "common/SystemDbFixture.h"
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/Statement.h"
#include "schema/FieldRoutines.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>
#include <sqlite3.h>

namespace exfix {

inline qint64 lastId(db::Database& database)
{
    return sqlite3_last_insert_rowid(database.handle());
}

inline qint64 addCategory(db::Database& system, const QString& name)
{
    system.Execute(QStringLiteral("INSERT INTO 料理分類 (料理分類) VALUES (?)"), {name});
    return lastId(system);
}

// A food of the system database with this 配布元.
inline qint64 addFood(db::Database& system, int source)
{
    return fixture::addFood(system, QStringLiteral("食品%1").arg(source), QStringLiteral("生"),
                            source);
}

struct Step {
    QVariant order;
    QVariant how;
    QVariant picture;
};

// A dish of the system database (category is a 料理分類ID) or of an option file
// (category is the name), with one ingredient per food and the steps given.
inline qint64 addDish(db::Database& database, bool system, const QVariant& category,
                      const QString& name, const QVariant& source, const QList<qint64>& foods = {},
                      const QList<Step>& steps = {})
{
    database.Execute(
        system ? QStringLiteral("INSERT INTO 料理名 (料理分類ID, 料理名, 配布元) VALUES (?, ?, ?)")
               : QStringLiteral("INSERT INTO 料理名 (料理分類, 料理名, 配布元) VALUES (?, ?, ?)"),
        {category, name, source});
    const qint64 dish = lastId(database);
    int n = 0;
    for (qint64 food : foods)
        database.Execute(
            QStringLiteral(
                "INSERT INTO 材料 (料理名ID, 成分表ID, 分量, 調理法ID) VALUES (?, ?, ?, ?)"),
            {dish, food, 12.5 + n, ++n});
    for (const Step& s : steps)
        database.Execute(
            QStringLiteral(
                "INSERT INTO レシピ (料理名ID, 順番, 作り方, 写真ファイル) VALUES (?, ?, ?, ?)"),
            {dish, s.order, s.how, s.picture});
    return dish;
}

inline std::unique_ptr<db::Database> openSystem(const QString& path)
{
    return db::DBEngine::instance().OpenDatabase(path, true, false, fixture::systemConnect());
}

inline std::unique_ptr<db::Database> newOptionFile(const QString& path)
{
    CreateExternalDB(path);
    return db::DBEngine::instance().defaultWorkspace().OpenDatabase(path);
}

// The rows of a query, each as its fields joined by "|", Null as "<null>".
inline QStringList rows(db::Database& database, const QString& sql, const QVariantList& params = {})
{
    db::Statement s = database.prepare(sql);
    s.bindAll(params);
    QStringList out;
    while (s.step()) {
        QStringList fields;
        for (int c = 0; c < s.columnCount(); ++c)
            fields << (s.isNull(c) ? QStringLiteral("<null>") : s.value(c).toString());
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

inline long count(db::Database& database, const QString& sql, const QVariantList& params = {})
{
    return fixture::count(database, sql, params);
}

// Runs SQL on a file with a plain SQLite connection: what a damaged or hostile
// file from elsewhere may hold, beyond what the engine lets us write.
inline bool rawExec(const QString& path, const QString& sql)
{
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(raw);
        return false;
    }
    const int rc = sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    return rc == SQLITE_OK;
}

} // namespace exfix
