/*
 * Defines the table layouts of the system database and of external option files as lists built
 * once on first use, and turns a Table into the engine's TableDef. It also holds small rules
 * shared by the screens: distribution-source colours and take-out permission, the user food-number
 * format, kcal-to-kJ conversion and the 16-bit group value. The field helpers fix the flag
 * combinations, and foodFields, ingredientFields and recipeFields are shared by both kinds of
 * database.
 */
#include "schema/Schema.h"

#include "platform/db/Database.h"

#include <cmath>

namespace schema {

using db::FieldType;

namespace {

// Field's brace order is name, type, size, required, allowZeroLength, autoIncrement, so a key is a
// required auto-increment Long.
Field longKey(const QString& name)
{
    return {name, FieldType::Long, 0, true, false, true};
}
Field required(const QString& name, FieldType type, int size = 0)
{
    return {name, type, size, true, false, false};
}
Field optional(const QString& name, FieldType type, int size = 0)
{
    return {name, type, size, false, false, false};
}
// Gives an optional Text field that accepts "" as well as Null.
Field text(const QString& name, int size)
{
    return {name, FieldType::Text, size, false, true, false};
}

// With withEnergyJ the list has 52 fields: the 7 leading ones, エネルギーＪ, 36 nutrients, five text
// fields and 配布元 make 50, then the two groups. Without it the list has 51.
std::vector<Field> foodFields(bool withEnergyJ)
{
    std::vector<Field> fields = {
        longKey(QStringLiteral("成分表ID")),
        required(QStringLiteral("食品番号"), FieldType::Text, 10),
        required(QStringLiteral("食品群"), FieldType::Text, 20),
        required(QStringLiteral("食品名"), FieldType::Text, 30),
        required(QStringLiteral("細分"), FieldType::Text, 30),
        required(QStringLiteral("廃棄率"), FieldType::Double),
        optional(QStringLiteral("エネルギー"), FieldType::Double),
    };
    // Only the system table has エネルギーＪ, so in external files every later field sits one column
    // earlier.
    if (withEnergyJ)
        fields.push_back(optional(QStringLiteral("エネルギーＪ"), FieldType::Double));
    for (const QString& name : nutrientFields())
        fields.push_back(optional(name, FieldType::Double));
    fields.push_back(text(QStringLiteral("備考"), 140));
    fields.push_back(text(QStringLiteral("補足"), 140));
    fields.push_back(text(QStringLiteral("別名"), 100));
    fields.push_back(text(QStringLiteral("分量目安"), 120));
    fields.push_back(text(QStringLiteral("検索"), 100));
    fields.push_back(optional(QStringLiteral("配布元"), FieldType::Byte));
    fields.push_back(optional(QStringLiteral("グループ１"), FieldType::Integer));
    fields.push_back(optional(QStringLiteral("グループ２"), FieldType::Integer));
    return fields;
}

std::vector<Field> ingredientFields()
{
    return {
        longKey(QStringLiteral("材料ID")),
        required(QStringLiteral("料理名ID"), FieldType::Long),
        required(QStringLiteral("成分表ID"), FieldType::Long),
        required(QStringLiteral("分量"), FieldType::Single),
        required(QStringLiteral("調理法ID"), FieldType::Integer),
    };
}

std::vector<Field> recipeFields()
{
    return {
        longKey(QStringLiteral("レシピID")),
        required(QStringLiteral("料理名ID"), FieldType::Long),
        optional(QStringLiteral("順番"), FieldType::Integer),
        {QStringLiteral("作り方"), FieldType::Memo, 0, false, true, false},
        text(QStringLiteral("写真ファイル"), 255),
    };
}

} // namespace

const QStringList& nutrientFields()
{
    // A function-local static is built once, on the first call, and C++ makes that first build
    // thread-safe; the same holds for the other lists below.
    static const QStringList names = {
        QStringLiteral("水分"),
        QStringLiteral("たんぱく質"),
        QStringLiteral("脂質"),
        QStringLiteral("炭水化物"),
        QStringLiteral("灰分"),
        QStringLiteral("ナトリウム"),
        QStringLiteral("カリウム"),
        QStringLiteral("カルシウム"),
        QStringLiteral("マグネシウム"),
        QStringLiteral("リン"),
        QStringLiteral("鉄"),
        QStringLiteral("亜鉛"),
        QStringLiteral("銅"),
        QStringLiteral("レチノール"),
        QStringLiteral("カロテン"),
        QStringLiteral("ビタミンＡ"),
        QStringLiteral("ビタミンＤ"),
        QStringLiteral("ビタミンＥ"),
        QStringLiteral("ビタミンＫ"),
        QStringLiteral("ビタミンＢ１"),
        QStringLiteral("ビタミンＢ２"),
        QStringLiteral("ナイアシン"),
        QStringLiteral("ビタミンＢ６"),
        QStringLiteral("ビタミンＢ１２"),
        QStringLiteral("葉酸"),
        QStringLiteral("パントテン酸"),
        QStringLiteral("ビタミンＣ"),
        QStringLiteral("マンガン"),
        QStringLiteral("飽和脂肪酸"),
        QStringLiteral("一価不飽和脂肪酸"),
        QStringLiteral("多価不飽和脂肪酸"),
        QStringLiteral("コレステロール"),
        QStringLiteral("水溶性食物繊維"),
        QStringLiteral("不溶性食物繊維"),
        QStringLiteral("食物繊維総量"),
        QStringLiteral("食塩相当量"),
    };
    return names;
}

const Table& systemFoodTable()
{
    // Built once and copied as the first entry of systemTables, so both functions return equal
    // definitions of the food table.
    static const Table foods{table::Foods, foodFields(true), QStringLiteral("成分表ID")};
    return foods;
}

const std::vector<Table>& systemTables()
{
    // Every parent named in systemReferences comes before its children here. For example, 料理分類
    // comes before 料理名, which comes before 材料 and レシピ, and 個人データ comes before 健康状態管理, which comes
    // before 摂取食品.
    static const std::vector<Table> tables = {
        systemFoodTable(),
        {table::DishCategories,
         {longKey(QStringLiteral("料理分類ID")),
          required(QStringLiteral("料理分類"), FieldType::Text, 20)},
         QStringLiteral("料理分類ID")},
        {table::Dishes,
         {longKey(QStringLiteral("料理名ID")),
          optional(QStringLiteral("料理分類ID"), FieldType::Long),
          required(QStringLiteral("料理名"), FieldType::Text, 30),
          optional(QStringLiteral("配布元"), FieldType::Byte)},
         QStringLiteral("料理名ID")},
        {table::Ingredients, ingredientFields(), QStringLiteral("材料ID")},
        {table::Recipes, recipeFields(), QStringLiteral("レシピID")},
        {table::Persons,
         {longKey(QStringLiteral("氏名ID")), required(QStringLiteral("氏名"), FieldType::Text, 30)},
         QStringLiteral("氏名ID")},
        {table::HealthRecords,
         {longKey(QStringLiteral("健康状態管理ID")),
          required(QStringLiteral("氏名ID"), FieldType::Long),
          required(QStringLiteral("日付"), FieldType::Date)},
         QStringLiteral("健康状態管理ID")},
        {table::EatenFoods,
         {longKey(QStringLiteral("摂取食品ID")),
          required(QStringLiteral("健康状態管理ID"), FieldType::Long),
          required(QStringLiteral("成分表ID"), FieldType::Long),
          optional(QStringLiteral("分量"), FieldType::Single)},
         QStringLiteral("摂取食品ID")},
        {table::UserCheck, {optional(QStringLiteral("PWCK"), FieldType::Integer)}, QString()},
    };
    return tables;
}

const std::vector<Reference>& systemReferences()
{
    // Each entry reads "child.column refers to the parent's key of the same name", e.g. 材料.成分表ID
    // refers to 成分表.成分表ID.
    static const std::vector<Reference> references{
        {table::Dishes, QStringLiteral("料理分類ID"), table::DishCategories},
        {table::Ingredients, QStringLiteral("料理名ID"), table::Dishes},
        {table::Ingredients, QStringLiteral("成分表ID"), table::Foods},
        {table::Recipes, QStringLiteral("料理名ID"), table::Dishes},
        {table::HealthRecords, QStringLiteral("氏名ID"), table::Persons},
        {table::EatenFoods, QStringLiteral("健康状態管理ID"), table::HealthRecords},
        {table::EatenFoods, QStringLiteral("成分表ID"), table::Foods},
    };
    return references;
}

const std::vector<Table>& externalTables()
{
    static const std::vector<Table> tables = {
        {table::Marker, {required(table::Marker, FieldType::Text, 30)}, QString()},
        {table::Dishes,
         {longKey(QStringLiteral("料理名ID")),
          required(QStringLiteral("料理分類"), FieldType::Text, 20),
          required(QStringLiteral("料理名"), FieldType::Text, 30),
          optional(QStringLiteral("配布元"), FieldType::Byte)},
         QStringLiteral("料理名ID")},
        {table::Ingredients, ingredientFields(), QStringLiteral("材料ID")},
        {table::Recipes, recipeFields(), QStringLiteral("レシピID")},
        {table::Foods, foodFields(false), QStringLiteral("成分表ID")},
    };
    return tables;
}

db::TableDef tableDef(const db::Database& database, const Table& table)
{
    // Each Field becomes an engine field of its type and size. Auto-increment is OR-ed onto
    // whatever attributes CreateField set, and the required and zero-length flags are copied as
    // they are.
    db::TableDef def = database.CreateTableDef(table.name);
    for (const Field& f : table.fields) {
        db::FieldDef field = def.CreateField(f.name, f.type, f.size);
        if (f.autoIncrement)
            field.attributes |= db::dbAutoIncrField;
        field.required = f.required;
        field.allowZeroLength = f.allowZeroLength;
        def.fields.push_back(field);
    }
    // Only a table with a named key gets the unique primary index; USERCHECK and 確認 get none.
    if (!table.primaryKey.isEmpty()) {
        db::IndexDef key = def.CreateIndex(QStringLiteral("PrimaryKey"));
        key.fields << table.primaryKey;
        key.primary = true;
        key.unique = true;
        def.indexes.push_back(key);
    }
    return def;
}

QColor distributionColour(int code)
{
    switch (code) {
    case UserData:
        return QColor(0, 255, 0);
    case Redistributable:
        return QColor(0, 255, 255);
    case NoChangeNoRedist:
        return QColor(255, 255, 0);
    // InitialData (0) has no case of its own, so it shares red with any unknown code.
    default:
        return QColor(255, 0, 0);
    }
}

bool mayTakeOut(int code)
{
    // Only codes 1 and 2 may be taken out; 0, 3 and unknown codes may not.
    return code == UserData || code == Redistributable;
}

QString foodNumber(int n)
{
    // Pads to five digits, so 42 gives "00042-A".
    return QStringLiteral("%1-A").arg(n, 5, 10, QLatin1Char('0'));
}

int parseFoodNumber(QStringView text)
{
    // "00042-a" gives 42. Only ASCII digits pass, so full-width digits give 0. "00000-A" also
    // gives 0, the same result as a failure, so 0 never names a valid number.
    if (text.size() != 7 || text.at(5) != QLatin1Char('-') ||
        (text.at(6) != QLatin1Char('A') && text.at(6) != QLatin1Char('a')))
        return 0;
    int n = 0;
    for (int i = 0; i < 5; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return 0;
        n = n * 10 + (c - u'0');
    }
    return n;
}

double kilojoules(double kilocalories)
{
    // std::round takes halves away from zero. 25 kcal is 104.6 kJ, giving 105; 100 kcal is 418.4
    // kJ, giving 418.
    return std::round(kilocalories * 4.184);
}

QVariant ownGroup(qint32 foodId)
{
    // The bounds are those of a signed 16-bit value: 32767 is kept, while 40000 gives a null
    // QVariant.
    return foodId >= -32768 && foodId <= 32767 ? QVariant(foodId) : QVariant();
}

const QStringList& foodGroups()
{
    static const QStringList groups = {
        QStringLiteral("穀類"),
        QStringLiteral("いも及びでん粉類"),
        QStringLiteral("砂糖及び甘味類"),
        QStringLiteral("豆類"),
        QStringLiteral("種実類"),
        QStringLiteral("野菜類"),
        QStringLiteral("果実類"),
        QStringLiteral("きのこ類"),
        QStringLiteral("藻類"),
        QStringLiteral("魚介類"),
        QStringLiteral("肉類"),
        QStringLiteral("卵類"),
        QStringLiteral("乳類"),
        QStringLiteral("油脂類"),
        QStringLiteral("菓子類"),
        QStringLiteral("し好飲料類"),
        QStringLiteral("調味料及び香辛料類"),
        QStringLiteral("調理加工食品類"),
    };
    return groups;
}

} // namespace schema
