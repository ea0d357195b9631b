/*
 * Reads and writes single rows of 成分表 for the entry form; each write runs inside a db::Transaction
 * that is committed only after Update succeeds. insertFood and updateFood share writeValues. Both
 * therefore store refuse rate, energy, its kilojoule twin, nutrients and remarks the same way.
 * Only insertFood sets the number, group, name, subdivision, source and groups. loadFood goes the
 * other way, turning stored values into box texts through valueText.
 */
#include "foods/FoodStore.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "schema/FieldRoutines.h"
#include "schema/Schema.h"

#include <cmath>

namespace FoodStore {

namespace {

// A numeric box's value for its field: Null when blank, the number otherwise.
// The check has already passed, so a non-number here is a caller's fault.
QVariant numberOrNull(const QString& text)
{
    // Blank or whitespace-only text stores Null, so an emptied box clears the field instead of
    // failing the parse.
    if (text.trimmed().isEmpty())
        return {};
    const std::optional<double> value = parseNumberText(text);
    if (!value)
        db::raise(db::err::TypeConversion, text);
    return *value;
}

void writeValues(db::Recordset& rs, const FoodEntry& entry)
{
    rs.Fields(QStringLiteral("廃棄率")).setValue(numberOrNull(entry[FoodEntry::Refuse]));
    // The kilojoule field is derived from this same parsed value, so the two energy fields never
    // disagree and a blank energy leaves both Null.
    const QVariant energy = numberOrNull(entry[FoodEntry::Energy]);
    rs.Fields(QStringLiteral("エネルギー")).setValue(energy);
    rs.Fields(QStringLiteral("エネルギーＪ"))
        .setValue(energy.isNull() ? QVariant() : QVariant(kilojoules(energy.toDouble())));
    for (int k = FoodEntry::FirstNutrient; k <= FoodEntry::LastNutrient; ++k)
        rs.Fields(FoodEntry::fieldOf(k)).setValue(numberOrNull(entry[k]));
    // Remarks are stored as the raw box text, unparsed and untrimmed.
    for (int k = FoodEntry::FirstRemark; k <= FoodEntry::LastRemark; ++k)
        rs.Fields(FoodEntry::fieldOf(k)).setValue(entry[k]);
}

QString valueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

} // namespace

double kilojoules(double kilocalories)
{
    return schema::kilojoules(kilocalories);
}

bool nameTaken(db::Database& database, const QString& name, const QString& subdivision,
               std::optional<qint32> exceptId)
{
    QString sql = QStringLiteral("SELECT * FROM 成分表 WHERE  食品名=? COLLATE JAPANESE AND "
                                 "細分=? COLLATE JAPANESE");
    // Both sides are trimmed, so " 米 " and "米" count as the same name.
    QVariantList params{name.trimmed(), subdivision.trimmed()};
    // With exceptId the food's own row is left out, so saving a change without renaming does not
    // find the food itself.
    if (exceptId) {
        sql += QStringLiteral(" AND 成分表ID <> ?");
        params << *exceptId;
    }
    auto rs = database.OpenRecordset(sql + QLatin1Char(';'), db::dbOpenForwardOnly, params);
    const bool taken = !rs->Eof();
    rs->Close();
    return taken;
}

qint32 insertFood(db::Database& database, const FoodEntry& entry)
{
    db::Transaction unit(database);
    auto rs = database.OpenRecordset(QStringLiteral("SELECT * FROM 成分表;"), db::dbOpenDynaset);
    rs->AddNew();
    // The key is read right after AddNew and before Update, because the two group fields below are
    // derived from it.
    const qint32 id = rs->Fields(QStringLiteral("成分表ID")).Value().toInt();
    rs->Fields(QStringLiteral("食品番号")).setValue(entry[FoodEntry::Number]);
    rs->Fields(QStringLiteral("食品群")).setValue(entry[FoodEntry::Group].trimmed());
    rs->Fields(QStringLiteral("食品名")).setValue(entry[FoodEntry::Name]);
    rs->Fields(QStringLiteral("細分")).setValue(entry[FoodEntry::Subdivision]);
    writeValues(*rs, entry);
    rs->Fields(QStringLiteral("検索")).setValue(QString(QLatin1String("")));
    // New foods are always marked as user data, which is neither of the two sources the list
    // screen refuses to change.
    rs->Fields(QStringLiteral("配布元")).setValue(int(schema::UserData));
    const QVariant group = schema::ownGroup(id);
    rs->Fields(QStringLiteral("グループ１")).setValue(group);
    rs->Fields(QStringLiteral("グループ２")).setValue(group);
    rs->Update();
    rs->Close();
    unit.commit();
    return id;
}

void updateFood(db::Database& database, qint32 id, const FoodEntry& entry)
{
    db::Transaction unit(database);
    auto rs = database.OpenRecordset(QStringLiteral("SELECT * FROM 成分表 WHERE 成分表ID = ?;"),
                                     db::dbOpenDynaset, {id});
    // A vanished row raises before Edit, so nothing is written and the transaction is never
    // committed.
    if (rs->Eof())
        db::raise(db::err::RecordDeleted);
    rs->Edit();
    writeValues(*rs, entry);
    rs->Update();
    rs->Close();
    unit.commit();
}

std::optional<FoodEntry> loadFood(db::Database& database, qint32 id)
{
    auto rs = database.OpenRecordset(QStringLiteral("SELECT * FROM 成分表 WHERE 成分表ID = ?;"),
                                     db::dbOpenForwardOnly, {id});
    if (rs->Eof())
        return std::nullopt;
    FoodEntry entry;
    // Unlike updateFood, every entry field is read here, including number, group, name and
    // subdivision.
    for (int k = 0; k < FoodEntry::Count; ++k)
        entry[k] = valueText(rs->Fields(FoodEntry::fieldOf(k)).Value());
    return entry;
}

} // namespace FoodStore
