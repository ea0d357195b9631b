#pragma once

// Option files and system databases with foods for the food exchange tests.

#include "common/SystemDbFixture.h"
#include "platform/db/Statement.h"
#include "schema/FieldRoutines.h"

#include <QStringList>
#include <QVariantMap>

namespace foodex {

// Inserts one food with these fields (the rest stay Null); returns its key.
inline qint32 insertFood(db::Database& database, const QVariantMap& fields)
{
    QStringList marks;
    QVariantList values;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        marks << QStringLiteral("?");
        values << it.value();
    }
    database.Execute(QStringLiteral("INSERT INTO 成分表 (") + fields.keys().join(QLatin1Char(',')) +
                         QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) +
                         QLatin1Char(')'),
                     values);
    db::Statement id = database.prepare(QStringLiteral("SELECT max(成分表ID) FROM 成分表"));
    id.step();
    return qint32(id.columnInt64(0));
}

// The required fields of a food, ready for more.
inline QVariantMap food(const QString& name, const QString& subdivision, int source = 1,
                        const QString& number = QStringLiteral("01001"))
{
    return {
        {QStringLiteral("食品番号"), number}, {QStringLiteral("食品群"), QStringLiteral("穀類")},
        {QStringLiteral("食品名"), name},     {QStringLiteral("細分"), subdivision},
        {QStringLiteral("廃棄率"), 0.0},      {QStringLiteral("配布元"), source}};
}

inline QVariant field(db::Database& database, qint32 id, const QString& name)
{
    db::Statement s =
        database.prepare(QStringLiteral("SELECT \"%1\" FROM 成分表 WHERE 成分表ID = ?").arg(name));
    s.bind(1, id);
    if (!s.step())
        return QStringLiteral("<no row>");
    return s.value(0);
}

// The key of the food with this name and sub-division, or 0.
inline qint32 idOf(db::Database& database, const QString& name, const QString& subdivision)
{
    db::Statement s = database.prepare(
        QStringLiteral("SELECT 成分表ID FROM 成分表 WHERE 食品名 = ? AND 細分 = ?"));
    s.bindAll({name, subdivision});
    return s.step() ? qint32(s.columnInt64(0)) : 0;
}

inline long foods(db::Database& database)
{
    return fixture::count(database, QStringLiteral("SELECT * FROM 成分表"));
}

} // namespace foodex
