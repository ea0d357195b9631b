/*
 * Opens an external option file and refuses it with db::Error unless the first row of its marker
 * table holds the expected text and its food table has every field the external layout names;
 * deleteFoods removes foods by key under one transaction.
 */
#include "exchange/FoodOptionFile.h"

#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "schema/Schema.h"

#include <QDir>

FoodOptionFile::FoodOptionFile(const QString& path) : m_path(path)
{
    m_database = db::DBEngine::instance().defaultWorkspace().OpenDatabase(path);
    // Should check raise, the constructor raises with it, and the opened database is freed with
    // the member that holds it.
    check();
}

FoodOptionFile::~FoodOptionFile() = default;

QString FoodOptionFile::notOptionFileText()
{
    return QStringLiteral("選択したファイルは、外部料理ファイルでありません。");
}

void FoodOptionFile::check()
{
    db::Database& database = *m_database;
    const QString& marker = schema::table::Marker;
    if (!database.hasTable(marker, {marker}))
        db::raise(db::err::NoSuchTable, marker);
    db::Statement first = database.prepare(QStringLiteral("SELECT 確認 FROM 確認 LIMIT 1"));
    // A marker table with no row at all raises as a missing record, not as the refusal.
    if (!first.step())
        db::raise(db::err::NoCurrentRecord);
    if (first.isNull(0) || first.value(0).toString() != schema::ExternalMarker)
        throw db::Error(db::err::UnrecognisedFormat, notOptionFileText());

    QStringList fields;
    // The fields are gathered from the external layout's entry for the food table.
    for (const schema::Table& table : schema::externalTables()) {
        if (table.name != schema::table::Foods)
            continue;
        for (const schema::Field& field : table.fields)
            fields << field.name;
    }
    if (!database.hasTable(schema::table::Foods, fields))
        throw db::Error(db::err::NoSuchTable,
                        QStringLiteral("外部DB(%1)に食品（成分表）のテーブル、または、その"
                                       "フィールドがありません。")
                            .arg(QDir::toNativeSeparators(m_path)));
}

std::vector<qint32> FoodOptionFile::deleteFoods(const std::vector<qint32>& ids)
{
    std::vector<qint32> deleted;
    db::Database& database = *m_database;
    db::Transaction run(database);
    db::Statement remove =
        database.prepare(QStringLiteral("DELETE FROM 成分表 WHERE 成分表ID = ?"));
    for (const qint32 id : ids) {
        // A key that changes no row was already gone and is left out of the result.
        if (remove.run({id}) > 0)
            deleted.push_back(id);
    }
    run.commit();
    return deleted;
}
