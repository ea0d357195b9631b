/*
 * Opens an option file and accepts it only once every table of the external layout is found as a
 * table with its fields and the marker row holds the expected text.
 */
#include "exchange/OptionFile.h"

#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "schema/Schema.h"

QString OptionFile::notOptionFileText()
{
    return QStringLiteral("選択したファイルは、外部料理ファイルでありません。");
}

bool OptionFile::hasMarker(db::Database& database)
{
    // A view or a table of another shape can pose under any of these names.
    for (const schema::Table& table : schema::externalTables()) {
        QStringList fields;
        for (const schema::Field& f : table.fields)
            fields << f.name;
        if (!database.hasTable(table.name, fields))
            db::raise(db::err::NoSuchTable, table.name);
    }
    db::Statement marker =
        database.prepare(QStringLiteral("SELECT 確認 FROM 確認 ORDER BY rowid LIMIT 1"));
    if (!marker.step())
        db::raise(db::err::NoCurrentRecord);
    return !marker.isNull(0) && marker.value(0).toString() == schema::ExternalMarker;
}

std::unique_ptr<db::Database> OptionFile::open(const QString& path, Use use)
{
    auto database =
        db::DBEngine::instance().defaultWorkspace().OpenDatabase(path, use == Use::Read);
    if (!hasMarker(*database)) {
        // A file with another marker is closed before null is returned; if hasMarker raises, the
        // database is left to its pointer.
        database->Close();
        return nullptr;
    }
    return database;
}

std::unique_ptr<db::Database> OptionFile::require(const QString& path, Use use)
{
    auto database = open(path, use);
    if (!database)
        throw db::Error(db::err::UnrecognisedFormat, notOptionFileText());
    return database;
}
