/*
 * Builds a system database from the schema's table list, writes one USERCHECK row and then, by
 * default, sets the system password last, after the tables and row are written. Each add helper
 * inserts one row and returns its key by reading max() of the key column straight after, so the
 * returned key is the new row only while keys rise with each insert and nothing else writes in
 * between. count wraps any query as a subquery, so it counts the rows of whatever SELECT it is
 * given.
 */
#pragma once

// A small system database for tests: every table, the password, and helpers
// that add foods, dishes and diet records with bound values.

#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/Statement.h"
#include "schema/Schema.h"

#include <QDate>
#include <QString>
#include <memory>

namespace fixture {

// pwck is written into the USERCHECK row; withPassword false leaves the file without the system
// password, so it opens without the connect string from systemConnect.
inline std::unique_ptr<db::Database> createSystemDatabase(const QString& path, int pwck = 1,
                                                          bool withPassword = true)
{
    auto database =
        db::DBEngine::instance().defaultWorkspace().CreateDatabase(path, db::dbLangJapanese);
    for (const schema::Table& table : schema::systemTables())
        database->appendTableDef(schema::tableDef(*database, table));
    database->Execute(QStringLiteral("INSERT INTO USERCHECK (PWCK) VALUES (?)"), {pwck});
    if (withPassword)
        database->NewPassword({}, schema::SystemDatabasePassword);
    return database;
}

// The connect string that opens a database made by createSystemDatabase with its default password.
inline QString systemConnect()
{
    return QStringLiteral(";pwd=") + schema::SystemDatabasePassword;
}

// Only name, sub-division, number, water and 配布元 vary; the other fields are fixed literals. water
// is a QVariant, so a caller can bind Null there. The key comes from max(成分表ID), not from the
// insert itself.
inline qint32 addFood(db::Database& database, const QString& name, const QString& subdivision,
                      int source, const QString& number = QStringLiteral("01001"),
                      const QVariant& water = 10.5)
{
    database.Execute(
        QStringLiteral("INSERT INTO 成分表 (食品番号, 食品群, 食品名, 細分, 廃棄率, "
                       "エネルギー, エネルギーＪ, 水分, 備考, 補足, 別名, 分量目安, 検索, 配布元) "
                       "VALUES (?, '穀類', ?, ?, 0, 100, 418, ?, '', '', '', '', '', ?)"),
        {number, name, subdivision, water, source});
    db::Statement id = database.prepare(QStringLiteral("SELECT max(成分表ID) FROM 成分表"));
    id.step();
    return qint32(id.columnInt64(0));
}

// The dish is put in 料理分類ID 1 with 配布元 1; each food gets one 材料 row of 分量 50 and 調理法ID 1, so an
// empty list gives a dish without ingredients and a repeated key gives repeated rows.
inline qint32 addDish(db::Database& database, const QString& name, const QList<qint32>& foods)
{
    database.Execute(
        QStringLiteral("INSERT INTO 料理名 (料理分類ID, 料理名, 配布元) VALUES (1, ?, 1)"), {name});
    db::Statement id = database.prepare(QStringLiteral("SELECT max(料理名ID) FROM 料理名"));
    id.step();
    const qint32 dish = qint32(id.columnInt64(0));
    for (qint32 food : foods)
        database.Execute(
            QStringLiteral(
                "INSERT INTO 材料 (料理名ID, 成分表ID, 分量, 調理法ID) VALUES (?, ?, 50, 1)"),
            {dish, food});
    return dish;
}

// Only 氏名 is set; the key is read back as max(氏名ID).
inline qint32 addPerson(db::Database& database, const QString& name)
{
    database.Execute(QStringLiteral("INSERT INTO 個人データ (氏名) VALUES (?)"), {name});
    db::Statement id = database.prepare(QStringLiteral("SELECT max(氏名ID) FROM 個人データ"));
    id.step();
    return qint32(id.columnInt64(0));
}

// One health record of the person on the day, with these foods eaten.
inline void addDietRecord(db::Database& database, qint32 person, const QDate& day,
                          const QList<qint32>& foods)
{
    // The day is bound as the start of that day, so its time part is midnight.
    database.Execute(QStringLiteral("INSERT INTO 健康状態管理 (氏名ID, 日付) VALUES (?, ?)"),
                     {person, day.startOfDay()});
    // The statement is stepped once and its column re-read for each food, so every 摂取食品 row gets
    // the new record's key and 分量 80.
    db::Statement id =
        database.prepare(QStringLiteral("SELECT max(健康状態管理ID) FROM 健康状態管理"));
    id.step();
    for (qint32 food : foods)
        database.Execute(
            QStringLiteral(
                "INSERT INTO 摂取食品 (健康状態管理ID, 成分表ID, 分量) VALUES (?, ?, 80)"),
            {id.columnInt64(0), food});
}

// params bind to the placeholders inside sql, so count(db, "SELECT * FROM 料理名 WHERE 料理名 = ?",
// {"鍋"}) counts the dishes of that name.
inline long count(db::Database& database, const QString& sql, const QVariantList& params = {})
{
    db::Statement s =
        database.prepare(QStringLiteral("SELECT count(*) FROM (") + sql + QLatin1Char(')'));
    s.bindAll(params);
    s.step();
    return long(s.columnInt64(0));
}

} // namespace fixture
