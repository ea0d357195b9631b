/*
 * Helpers for number fields and food database files: parsing and formatting number text, fixed
 * error messages, the next food number, and building an external database file. CreateExternalDB
 * creates the file, then adds its tables, its relations and a marker row, and deletes the file if
 * any step after creation fails.
 */
#include "schema/FieldRoutines.h"

#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/Recordset.h"
#include "platform/db/Statement.h"
#include "schema/FoodNumberAllocator.h"
#include "schema/Schema.h"

#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <vector>

std::optional<double> parseNumberText(const QString& text)
{
    // Full-width digits, signs and points become their ASCII forms.
    QString s = text.normalized(QString::NormalizationForm_KC).trimmed();
    // Digits may be grouped by commas in threes or not at all: "1,234.5" passes and "1,23" does
    // not.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(?:\\d{1,3}(?:,\\d{3})+|\\d+)?(?:\\.\\d*)?(?:[eE][+-]?\\d+)?$"));
    if (s.isEmpty() || !number.match(s).hasMatch())
        return std::nullopt;
    s.remove(QLatin1Char(','));
    bool ok = false;
    const double value = s.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString notANumberText()
{
    return QStringLiteral("数値以外の文字が含まれています。");
}

QString foodNumbersExhaustedText()
{
    return QStringLiteral("追加件数が上限に達しました。");
}

FormattedNumber FormatNumberText(const QString& text, int decimals)
{
    if (text.trimmed().isEmpty())
        return {};
    const std::optional<double> value = parseNumberText(text);
    if (!value)
        return {FormattedNumber::Kind::NotANumber, QString()};
    // The pattern "0." followed by the decimals: halves round away from zero.
    const int places = std::max(decimals, 0);
    const double scale = std::pow(10.0, places);
    // std::round sends halves away from zero: 1.25 with one decimal is 12.5, which rounds to 13
    // and gives 1.3.
    double rounded = std::round(*value * scale) / scale;
    if (rounded == 0.0)
        rounded = 0.0; // no "-0.00"
    QString result = QString::number(rounded, 'f', places);
    // With zero decimals the result still ends with a point: 3.7 becomes "4.".
    if (places == 0)
        result += QLatin1Char('.');
    return {FormattedNumber::Kind::Number, result};
}

QString NextFoodNumber(db::Database& database)
{
    return FoodNumberAllocator(database).next();
}

void CreateExternalDB(const QString& path)
{
    db::Workspace& workspace = db::DBEngine::instance().defaultWorkspace();
    workspace.CreateDatabase(path, db::dbLangJapanese, db::dbEncrypt)->Close();
    // Only failures after the file has been created are handled by the cleanup below.
    try {
        {
            // The handle that adds the tables ends with this block, before the file is opened
            // again for the relations.
            auto database = workspace.OpenDatabase(path);
            for (const schema::Table& table : schema::externalTables())
                database->appendTableDef(schema::tableDef(*database, table));
        }
        auto database = workspace.OpenDatabase(path);
        // FK1_RyoID links Dishes with Ingredients and FK2_RyoID links Dishes with Recipes, both on
        // 料理名ID, with cascading updates and deletes.
        for (const char* name : {"FK1_RyoID", "FK2_RyoID"}) {
            db::RelationDef relation = database->CreateRelation(
                QString::fromUtf8(name), schema::table::Dishes,
                QString::fromUtf8(name) == QLatin1String("FK1_RyoID") ? schema::table::Ingredients
                                                                      : schema::table::Recipes,
                db::dbRelationUpdateCascade | db::dbRelationDeleteCascade);
            relation.fields.push_back({QStringLiteral("料理名ID"), QStringLiteral("料理名ID")});
            database->appendRelation(relation);
        }
        // The marker row stores schema::ExternalMarker in the marker table's field that shares the
        // table's name.
        auto marker = database->OpenRecordset(schema::table::Marker, db::dbOpenTable);
        marker->AddNew();
        marker->Fields(schema::table::Marker).setValue(schema::ExternalMarker);
        marker->Update();
        marker->Close();
        database->Close();
    } catch (...) {
        // A half-built file would only be refused later as "not an option file".
        QFile::remove(path);
        throw;
    }
}
