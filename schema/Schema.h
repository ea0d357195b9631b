#pragma once

#include "platform/db/DbTypes.h"

#include <QColor>
#include <QString>
#include <vector>

namespace db {
class Database;
}

// The tables of the system database and of external option files, their
// fields, the distribution-source codes and the food-number format: the one
// place every screen takes them from.
namespace schema {

namespace table {
inline const QString Foods = QStringLiteral("成分表");
inline const QString Dishes = QStringLiteral("料理名");
inline const QString DishCategories = QStringLiteral("料理分類");
inline const QString Ingredients = QStringLiteral("材料");
inline const QString Recipes = QStringLiteral("レシピ");
inline const QString Persons = QStringLiteral("個人データ");
inline const QString HealthRecords = QStringLiteral("健康状態管理");
inline const QString EatenFoods = QStringLiteral("摂取食品");
inline const QString UserCheck = QStringLiteral("USERCHECK");
inline const QString Marker = QStringLiteral("確認");
} // namespace table

// The password the main application gives its system database.
inline const QString SystemDatabasePassword = QStringLiteral("kondate");
// The system database's file name and its place below the main application's folder.
inline const QString SystemDatabaseName = QStringLiteral("WQSD13.mdb");

// The one row of an external file's table 確認 (half-width middle dots U+FF65).
inline const QString ExternalMarker = QStringLiteral("WQSGAIBU･RYOURI･KAKUNIN･13");

// One field as the tables define it.
struct Field {
    QString name;
    db::FieldType type;
    int size = 0;
    bool required = false;
    bool allowZeroLength = false;
    bool autoIncrement = false;
};

struct Table {
    QString name;
    std::vector<Field> fields;
    QString primaryKey; // the one key field, empty for none
};

// The 36 nutrient fields between エネルギーＪ and 備考, in table order.
const QStringList& nutrientFields();

// The system database's food table: the 50 fields of the food list, then
// グループ１ and グループ２.
const Table& systemFoodTable();
// All tables of the system database, in creation order.
const std::vector<Table>& systemTables();
// The tables of an external option file, in creation order: 確認, 料理名, 材料,
// レシピ, 成分表.
const std::vector<Table>& externalTables();

// A key that rows of one system table keep of another's; the other table's
// key has the same name. The system relies on these whether or not a file
// declares them as relations.
struct Reference {
    QString child;
    QString column;
    QString parent;
};
const std::vector<Reference>& systemReferences();

// The engine definition of a table, primary index "PrimaryKey" included.
db::TableDef tableDef(const db::Database& database, const Table& table);

// Distribution source 配布元 of foods and dishes.
enum DistributionSource : int {
    InitialData = 0,      // came with the main application (red)
    UserData = 1,         // made with this utility (green)
    Redistributable = 2,  // optional data, may be passed on (cyan)
    NoChangeNoRedist = 3, // may be neither changed nor passed on (yellow)
};

// The marker-cell colour of a row by its code; any other code is red.
QColor distributionColour(int code);
// Whether the exchange screens may tick a row for taking out.
bool mayTakeOut(int code);

// User food numbers "00001-A" .. "99999-A".
constexpr int FirstFoodNumber = 1;
constexpr int LastFoodNumber = 99999;
QString foodNumber(int n);
// The n of "nnnnn-A" (letter case ignored), or 0 when the text is not one.
int parseFoodNumber(QStringView text);

// エネルギーＪ from エネルギー in kcal: × 4.184, halves away from zero.
double kilojoules(double kilocalories);

// グループ１ and グループ２ of a food that forms its own group: its own 成分表ID.
// The fields are 16-bit, so a key beyond their range gives Null rather than a
// failed save.
QVariant ownGroup(qint32 foodId);

// The 18 food groups, in the entry form's order.
const QStringList& foodGroups();

} // namespace schema
