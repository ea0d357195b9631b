/*
 * Builds the sample system database in one pass. make() first loads and checks the bundled
 * composition table, then creates the file, its tables and relations, and writes foods, dishes,
 * diet records and the user check inside one transaction; indexes come after the rows, then the
 * password and the row counts. writeFoods must run before writeDishes and writeDiet, because it
 * fills m_userFoods, m_realDietFoods and m_userDietFoods, which the later steps draw from. Every
 * random choice comes from the one m_random seeded from the options, so the same seed and options
 * give the same rows. Row IDs are 1-based: published foods come first, in table order, and user
 * foods follow them.
 */
#include "tools/sampledb/SampleDatabaseMaker.h"

#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "schema/Schema.h"
#include "tools/sampledb/FoodCompositionTable.h"
#include "tools/sampledb/SampleCatalogue.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cmath>

namespace {

// writeFoods stores each food's own ID in both group keys, but through groupKey(), so an ID above
// this is stored as Null instead.
constexpr qint64 MaxGroupKey = 32767; // グループ１ and グループ２ are 16-bit
// Cap on ingredient rows per dish: extras stop growing a dish here, and a designated user food
// then replaces the last row instead of adding one.
constexpr int MaxIngredients = 8;
// Recipes keep at most this many steps, even when a catalogue dish lists more.
constexpr int MaxRecipeSteps = 5;
// Each ingredient row gets a cooking method drawn afresh with below(CookingMethods).
constexpr int CookingMethods = 7;
// Number of dishes that get the DishStaple user food; all dishes get it when there are fewer than
// this.
constexpr int DishStapleUses = 12; // more than the ten lines the deletion dialog lists
constexpr int DietOnlyUses = 3;

// User foods with a part to play: where the deletion screen finds them used.
struct DesignatedFood {
    const char* name;
    const char* subdivision;
    int groupIndex;
    // Written as the food's code column and kept in UserFood::code.
    int code;
    const char* portionGuide;
};
// Entry j is used for user food j, for j below DesignatedCount. So the first five user foods are
// these, and writeDishes and writeDiet find them by their position in m_userFoods.
const DesignatedFood designatedFoods[] = {
    {"自家製合わせだし", "かつお昆布", 16, 1,
     "1カップ = 200g"},                                     // in twelve dishes, never eaten alone
    {"手作りふりかけ", "ごま入り", 16, 1, "小さじ1 = 3g"},  // in three diet records only
    {"特製だししょうゆ", "業務用", 16, 3, "大さじ1 = 18g"}, // in two dishes and in diet records
    {"業務用冷凍野菜", "ミックス", 5, 4, ""},               // used nowhere
    {"他施設提供食品", "詳細不明", 17, 255, ""},            // used nowhere
};
// Positions into designatedFoods and m_userFoods; DesignatedCount equals the five entries above.
enum Designated { DishStaple, DietOnly, DishAndDiet, Unused4, Unused255, DesignatedCount };

// Qt resource path of the composition table CSV, read by loadReferenceFoods.
const char* const ResourcePath = ":/food-composition-2020/body.csv";

// Puts double quotes around a name for SQL without escaping it, so the name must hold no double
// quote.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Builds a positional INSERT. For table T with fields a and b it gives INSERT INTO "T" ("a", "b")
// VALUES (?, ?), and the bind columns count from 1 in the order of the fields.
QString insertSql(const QString& table, const QStringList& fields)
{
    QStringList names, marks;
    for (const QString& f : fields) {
        names << quoted(f);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoted(table), names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
}

// A missing value becomes a Null QVariant, so the column stays empty rather than 0.
QVariant optionalValue(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// Gives Null for an ID that does not fit the 16-bit keys. For example, 2478 stays 2478, but 40000
// becomes Null.
QVariant groupKey(qint64 id)
{
    return id <= MaxGroupKey ? QVariant(id) : QVariant();
}

// A value as a person would type it: whole numbers from 10 up, two decimals below.
double rounded(double value)
{
    // Examples: 123.456 becomes 123, 3.14159 becomes 3.14, and -12.7 becomes -13, because
    // std::round rounds half away from zero.
    const double scale = std::abs(value) >= 10 ? 1 : 100;
    return std::round(value * scale) / scale;
}

// Quantities in grams as written in a recipe: halves from 1 g up, tenths below.
double grams(double value)
{
    // The result is never 0. For example, 1.26 g becomes 1.5 (2.52 rounds to 3), 0.24 g becomes
    // 0.2, and 0.04 g is raised to 0.1.
    return value >= 1 ? std::max(0.5, std::round(value * 2) / 2)
                      : std::max(0.1, std::round(value * 10) / 10);
}

// Picks a code with a chance in proportion to its weight, using one draw. With weights
// {1,55},{2,25},{3,12},... (total 100), a roll from 0 to 54 gives 1, 55 to 79 gives 2, and so on.
int weightedCode(SampleRandom& random, const std::vector<std::pair<int, int>>& weights)
{
    int total = 0;
    for (const auto& [code, weight] : weights)
        total += weight;
    int roll = int(random.below(quint32(total)));
    for (const auto& [code, weight] : weights) {
        if (roll < weight)
            return code;
        roll -= weight;
    }
    return weights.back().first;
}

} // namespace

// The generator is seeded here from options.seed, so each maker starts the same sequence for the
// same seed.
SampleDatabaseMaker::SampleDatabaseMaker(const SampleOptions& options)
    : m_options(options), m_random(options.seed)
{
}

// Returns false with *error set. Loading the reference foods first means a bad resource fails
// before any file is made.
bool SampleDatabaseMaker::make(QString* error)
{
    if (!loadReferenceFoods(error))
        return false;
    const QString path = m_options.output;
    std::unique_ptr<db::Database> database;
    // Kept out of the later try, so a failed create returns without removing anything at the path.
    try {
        database =
            db::DBEngine::instance().defaultWorkspace().CreateDatabase(path, db::dbLangJapanese);
    } catch (const db::Error& e) {
        *error = QStringLiteral("Error %1：%2").arg(e.number()).arg(e.description());
        return false;
    }
    try {
        // Tables and relations are defined before any row is written; indexes wait until all rows
        // are in.
        createTables(*database);
        createRelations(*database);
        // One transaction for all rows; a large cache keeps it from spilling
        // to the file before the commit.
        database->Execute(QStringLiteral("PRAGMA cache_size = -524288"));
        {
            db::Transaction transaction(*database);
            // Must come before writeDishes and writeDiet, which use the user food lists it fills.
            writeFoods(*database);
            writeDishes(*database);
            writeDiet(*database);
            writeUserCheck(*database);
            // Built once over the rows rather than kept up row by row.
            createIndexes(*database);
            // Reached only when every write and the index building have succeeded.
            transaction.commit();
        }
        // The password is set on the committed file, after the transaction has closed.
        database->NewPassword({}, schema::SystemDatabasePassword);
        // Counted before Close, so rowCounts() reports what the finished file holds.
        countRows(*database);
        database->Close();
    } catch (const db::Error& e) {
        *error = QStringLiteral("Error %1：%2").arg(e.number()).arg(e.description());
        database->Close();
        // The file did not exist before CreateDatabase made it.
        QFile::remove(path);
        return false;
    }
    return true;
}

// Copies the table's foods into m_reference and gives each food number its row ID (position + 1,
// so the first food gets 1). The count must equal SampleOptions::ReferenceFoods, so user foods
// start at a known ID. The food number of every catalogue dish and extra is then checked, so that
// foodRowId() finds each one later.
bool SampleDatabaseMaker::loadReferenceFoods(QString* error)
{
    QFile file(QString::fromLatin1(ResourcePath));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("the food composition table is missing from the program");
        return false;
    }
    FoodCompositionTable table;
    if (!table.load(file, error))
        return false;
    if (qint64(table.foods().size()) != SampleOptions::ReferenceFoods) {
        *error = QStringLiteral("the food composition table holds %1 foods, not %2")
                     .arg(table.foods().size())
                     .arg(SampleOptions::ReferenceFoods);
        return false;
    }
    m_reference = table.foods();
    for (size_t i = 0; i < m_reference.size(); ++i)
        m_rowIdByFoodId.insert(m_reference[i].foodId, qint64(i) + 1);
    // Every food the dishes are made of must be in the table.
    for (const SampleCatalogue::Dish& dish : SampleCatalogue::dishes()) {
        for (const auto& portion : dish.ingredients) {
            if (!m_rowIdByFoodId.contains(QString::fromLatin1(portion.foodId))) {
                *error = QStringLiteral("food %1 of %2 is not in the table")
                             .arg(QString::fromLatin1(portion.foodId), dish.name);
                return false;
            }
        }
    }
    for (int category = 0; category < SampleCatalogue::dishCategories().size(); ++category) {
        for (const auto& portion : SampleCatalogue::extras(category)) {
            if (!m_rowIdByFoodId.contains(QString::fromLatin1(portion.foodId))) {
                *error = QStringLiteral("food %1 is not in the table")
                             .arg(QString::fromLatin1(portion.foodId));
                return false;
            }
        }
    }
    return true;
}

// Returns 0 for a number missing from the map (QHash::value default); loadReferenceFoods has
// already checked every catalogue number.
qint64 SampleDatabaseMaker::foodRowId(const char* foodId) const
{
    return m_rowIdByFoodId.value(QString::fromLatin1(foodId));
}

// Appends one definition per entry of schema::systemTables(), in the order that countRows also
// follows.
void SampleDatabaseMaker::createTables(db::Database& database)
{
    for (const schema::Table& table : schema::systemTables())
        database.appendTableDef(schema::tableDef(database, table));
}

// Builds one single-field index per reference field, named after that field. It runs inside the
// transaction after all rows, so each index is built once over the rows.
void SampleDatabaseMaker::createIndexes(db::Database& database)
{
    using namespace schema::table;
    const std::pair<QString, QString> references[] = {
        {Foods, QStringLiteral("食品番号")},
        {Dishes, QStringLiteral("料理分類ID")},
        {Ingredients, QStringLiteral("料理名ID")},
        {Ingredients, QStringLiteral("成分表ID")},
        {Recipes, QStringLiteral("料理名ID")},
        {HealthRecords, QStringLiteral("氏名ID")},
        {EatenFoods, QStringLiteral("健康状態管理ID")},
        {EatenFoods, QStringLiteral("成分表ID")},
    };
    for (const auto& [table, field] : references) {
        db::IndexDef index;
        index.name = field;
        index.fields << field;
        database.appendIndex(table, index);
    }
}

void SampleDatabaseMaker::createRelations(db::Database& database)
{
    using namespace schema::table;
    // The food references (材料.成分表ID, 摂取食品.成分表ID) have no relation:
    // the program itself decides what happens to them when a food goes.
    const std::pair<QString, QString> pairs[] = {
        {Dishes, Ingredients},
        {Dishes, Recipes},
        {Persons, HealthRecords},
        {HealthRecords, EatenFoods},
    };
    // keys[i] is the field shared by the two tables of pairs[i], so both arrays must keep the same
    // order and length.
    const QString keys[] = {QStringLiteral("料理名ID"), QStringLiteral("料理名ID"),
                            QStringLiteral("氏名ID"), QStringLiteral("健康状態管理ID")};
    // Each relation is named after its two tables joined together, and it cascades updates and
    // deletes from the first table to the second.
    for (size_t i = 0; i < std::size(pairs); ++i) {
        const auto& [table, foreignTable] = pairs[i];
        db::RelationDef relation =
            database.CreateRelation(table + foreignTable, table, foreignTable,
                                    db::dbRelationUpdateCascade | db::dbRelationDeleteCascade);
        relation.fields.push_back({keys[i], keys[i]});
        database.appendRelation(relation);
    }
}

// Writes the published foods first (IDs 1 up, food numbers as published), then the user foods
// after them. On the way it fills m_realDietFoods, m_userFoods and m_userDietFoods for the later
// writers.
void SampleDatabaseMaker::writeFoods(db::Database& database)
{
    const schema::Table& foods = schema::systemFoodTable();
    QStringList fields;
    for (const schema::Field& f : foods.fields)
        fields << f.name;
    db::Statement insert = database.prepare(insertSql(foods.name, fields));
    const QStringList& groups = schema::foodGroups();
    const int nutrientCount = ReferenceFood::NutrientCount;
    // Text fields that allow an empty text get one, not Null.
    const QString empty = QStringLiteral("");

    // Writes one food; the columns are those of systemFoodTable(), in order.
    auto write = [&](qint64 id, const QString& number, const ReferenceFood& food,
                     const std::pair<QString, QString>& names, const QString& remark,
                     const QString& supplement, const QString& portionGuide, int code) {
        // reset() before each row lets the one prepared statement be used for every food.
        insert.reset();
        int column = 1;
        insert.bind(column++, id);
        insert.bind(column++, number);
        insert.bind(column++, groups.at(food.groupIndex));
        insert.bind(column++, names.first);
        insert.bind(column++, names.second);
        // A missing refuse is stored as 0, while missing energies and nutrients stay Null.
        insert.bind(column++, food.refuse.value_or(0));
        insert.bind(column++, optionalValue(food.energyKcal));
        insert.bind(column++, optionalValue(food.energyKj));
        for (int i = 0; i < nutrientCount; ++i)
            insert.bind(column++, optionalValue(food.nutrients[size_t(i)]));
        insert.bind(column++, remark);
        insert.bind(column++, supplement);
        insert.bind(column++, empty); // 別名
        insert.bind(column++, portionGuide);
        insert.bind(column++, empty); // 検索
        insert.bind(column++, code);
        // Both group keys take the food's own ID, or Null once the ID passes MaxGroupKey.
        insert.bind(column++, groupKey(id));
        insert.bind(column++, groupKey(id));
        insert.step();
    };
    qint64 id = 0;
    // Published foods sorted by group, so that each user food can copy its values from a food of
    // its own group.
    std::vector<std::vector<const ReferenceFood*>> byGroup(FoodCompositionTable::GroupCount);
    for (const ReferenceFood& food : m_reference) {
        ++id;
        // m_names.add gives the pair to store. When it differs from the published words joined by
        // one space, the name counts as shortened. The same shortener also serves the user foods
        // below.
        const auto names = m_names.add(food.name, food.subdivision);
        const bool shortened = names.first + QLatin1Char(' ') + names.second != food.tagnames;
        // The full published name stays readable beside a shortened one.
        const QString supplement = shortened && names.second != FoodNameShortener::NoSubdivision
                                       ? FoodNameShortener::cut(food.tagnames, 140)
                                       : empty;
        write(id, food.foodId, food, names, empty, supplement, empty, schema::InitialData);
        byGroup[size_t(food.groupIndex)].push_back(&food);
    }

    // Foods the dishes are made of are never among the unused ones.
    QSet<qint64> dishFoods;
    // Collected so that the rule below never leaves out a food that a dish or an extra needs.
    for (const SampleCatalogue::Dish& dish : SampleCatalogue::dishes()) {
        for (const auto& portion : dish.ingredients)
            dishFoods.insert(foodRowId(portion.foodId));
    }
    for (int category = 0; category < SampleCatalogue::dishCategories().size(); ++category) {
        for (const auto& portion : SampleCatalogue::extras(category))
            dishFoods.insert(foodRowId(portion.foodId));
    }
    // For example, if no dish uses foods 10, 20 and 30, they stay out of m_realDietFoods, so no
    // diet record ever uses them.
    for (qint64 realId = 1; realId <= id; ++realId) {
        // Every tenth published food that no dish needs is left unused.
        if (realId % 10 != 0 || dishFoods.contains(realId))
            m_realDietFoods.push_back(realId);
    }

    // User foods: numbers from 00001-A up with a few numbers left free.
    const qint64 userCount = m_options.userFoods();
    // Caps the skipped numbers in all at an eighth of the user foods, at least 1, and never so
    // many that the last number passes MaxUserFoods. For example, 50 user foods allow 6 skipped
    // numbers.
    qint64 gapBudget =
        std::min(SampleOptions::MaxUserFoods - userCount, std::max<qint64>(1, userCount / 8));
    qint64 number = 0;
    const auto& kinds = SampleCatalogue::userFoodKinds();
    const QStringList& variants = SampleCatalogue::userFoodVariants();
    std::vector<size_t> kindOrder(kinds.size());
    for (size_t i = 0; i < kindOrder.size(); ++i)
        kindOrder[i] = i;
    // The shuffle lets the seed decide the order in which the non-designated user foods cycle
    // through the kinds.
    m_random.shuffle(kindOrder);
    // Weights out of 100 for the code of a non-designated user food.
    const std::vector<std::pair<int, int>> codeWeights = {
        {1, 55}, {2, 25}, {3, 12}, {4, 4}, {255, 4}};

    for (qint64 j = 0; j < userCount; ++j) {
        ++id;
        ++number;
        // When budget remains, the third user food always skips numbers, so a gap exists even for
        // few foods. Otherwise 5% of foods skip 1 to 3 numbers, cut to whatever budget is left.
        if (gapBudget > 0 && (j == 2 || m_random.chance(0.05))) {
            const qint64 skip = std::min<qint64>(gapBudget, m_random.between(1, 3));
            number += skip;
            gapBudget -= skip;
        }
        UserFood user;
        user.id = id;
        QString name, subdivision, portionGuide;
        int groupIndex = 0;
        // The first DesignatedCount user foods take their fixed entries. Of these, only
        // DishAndDiet goes into diet records from here.
        if (j < DesignatedCount) {
            const DesignatedFood& d = designatedFoods[j];
            name = QString::fromUtf8(d.name);
            subdivision = QString::fromUtf8(d.subdivision);
            groupIndex = d.groupIndex;
            user.code = d.code;
            portionGuide = QString::fromUtf8(d.portionGuide);
            user.inDiet = j == DishAndDiet;
        } else {
            // Later foods cycle through the shuffled kinds. Each full round takes the next variant
            // word, and once the variants run out, ・2, ・3 … is added. For example, with 10 kinds
            // and 4 variants, k = 45 is kind 5 of round 4, which gives variant 0 with ・2.
            const qint64 k = j - DesignatedCount;
            const auto& kind = kinds[kindOrder[size_t(k % qint64(kinds.size()))]];
            const qint64 round = k / qint64(kinds.size());
            name = kind.name;
            subdivision = variants.at(round % variants.size());
            if (round >= variants.size())
                subdivision += QStringLiteral("・%1").arg(round / variants.size() + 1);
            groupIndex = kind.groupIndex;
            user.code = weightedCode(m_random, codeWeights);
            portionGuide = m_random.chance(0.6) ? kind.portionGuide : empty;
            // Every tenth of these foods (k ending in 9) is kept out of the diet records.
            user.inDiet = k % 10 != 9;
        }

        // Values after a published food of the same group, changed a little,
        // some of them not entered.
        const auto& candidates = byGroup[size_t(groupIndex)];
        // The group must hold at least one published food for this pick.
        ReferenceFood food = *candidates[m_random.below(quint32(candidates.size()))];
        food.groupIndex = groupIndex;
        // One factor, 0.85 plus up to 0.3 times unit(), scales the energy and all the nutrients of
        // this food alike.
        const double factor = 0.85 + 0.3 * m_random.unit();
        // 80% of user foods get no refuse; the rest keep the copied value, or 0 if there was none.
        food.refuse = m_random.chance(0.8) ? 0.0 : food.refuse.value_or(0);
        // kJ comes from the already rounded kcal; for example, 250 kcal gives 1046 kJ. Both are
        // cleared together when kcal was missing, and also in 5% of the other cases.
        if (food.energyKcal && m_random.chance(0.95)) {
            food.energyKcal = std::round(*food.energyKcal * factor);
            food.energyKj = std::round(*food.energyKcal * 4.184);
        } else {
            food.energyKcal.reset();
            food.energyKj.reset();
        }
        // Each nutrient is kept, scaled and rounded with a chance of 80%; the others become Null.
        for (auto& value : food.nutrients) {
            if (value && m_random.chance(0.8))
                value = rounded(*value * factor);
            else
                value.reset();
        }
        // The fields the published table lacks, now and then estimated.
        const QStringList& nutrients = schema::nutrientFields();
        // Read after scaling, so the estimates follow the changed values. indexOf must find each
        // name in nutrientFields().
        const auto fat = food.nutrients[size_t(nutrients.indexOf(QStringLiteral("脂質")))];
        const auto fibre =
            food.nutrients[size_t(nutrients.indexOf(QStringLiteral("食物繊維総量")))];
        auto set = [&](const char* field, double value) {
            food.nutrients[size_t(nutrients.indexOf(QString::fromUtf8(field)))] = rounded(value);
        };
        // For example, fat 10 gives 3.3, 4 and 2 for the three fatty acid fields, which overwrites
        // whatever was copied for them.
        if (fat && m_random.chance(0.3)) {
            set("飽和脂肪酸", *fat * 0.33);
            set("一価不飽和脂肪酸", *fat * 0.4);
            set("多価不飽和脂肪酸", *fat * 0.2);
        }
        // For example, fibre 4 gives 1 soluble and 3 insoluble.
        if (fibre && m_random.chance(0.3)) {
            set("水溶性食物繊維", *fibre * 0.25);
            set("不溶性食物繊維", *fibre * 0.75);
        }
        const QStringList& remarks = SampleCatalogue::remarks();
        const QString remark =
            m_random.chance(0.3) ? remarks.at(int(m_random.below(quint32(remarks.size())))) : empty;
        const auto names = m_names.add(name, subdivision);
        // number counts from 1 with the gaps above, and schema::foodNumber turns it into the
        // stored food number.
        write(id, schema::foodNumber(int(number)), food, names, remark, empty, portionGuide,
              user.code);
        m_userFoods.push_back(user);
        if (user.inDiet)
            m_userDietFoods.push_back(user.id);
    }
}

// Writes the categories with IDs from 1, then count dishes. The first ones are the catalogue
// dishes as they stand, with code InitialData. Later ones repeat a random catalogue dish with a
// variant word in front and a weighted code. Each dish gets its ingredient rows and one to five
// recipe steps.
void SampleDatabaseMaker::writeDishes(db::Database& database)
{
    const QStringList& categories = SampleCatalogue::dishCategories();
    db::Statement insertCategory = database.prepare(insertSql(
        schema::table::DishCategories, {QStringLiteral("料理分類ID"), QStringLiteral("料理分類")}));
    for (int i = 0; i < categories.size(); ++i)
        insertCategory.run({i + 1, categories.at(i)});

    db::Statement insertDish = database.prepare(
        insertSql(schema::table::Dishes, {QStringLiteral("料理名ID"), QStringLiteral("料理分類ID"),
                                          QStringLiteral("料理名"), QStringLiteral("配布元")}));
    db::Statement insertIngredient = database.prepare(insertSql(
        schema::table::Ingredients, {QStringLiteral("料理名ID"), QStringLiteral("成分表ID"),
                                     QStringLiteral("分量"), QStringLiteral("調理法ID")}));
    db::Statement insertStep = database.prepare(insertSql(
        schema::table::Recipes, {QStringLiteral("料理名ID"), QStringLiteral("順番"),
                                 QStringLiteral("作り方"), QStringLiteral("写真ファイル")}));

    const auto& dishes = SampleCatalogue::dishes();
    const QStringList& variants = SampleCatalogue::dishVariants();
    const qint64 count = m_options.dishes;
    const std::vector<std::pair<int, int>> codeWeights = {{0, 35}, {1, 35}, {2, 15}, {3, 15}};

    // Which dishes get the designated user foods.
    QSet<qint64> stapleDishes, sharedDishes;
    // The staple user food is spread evenly over the dishes. With 100 dishes it goes to indices 0,
    // 8, 16, 25, 33, 41, 50, 58, 66, 75, 83 and 91; with fewer than 12 dishes, every dish gets it.
    if (m_userFoods.size() > DishStaple) {
        const qint64 uses = std::min<qint64>(DishStapleUses, count);
        for (qint64 i = 0; i < uses; ++i)
            stapleDishes.insert(i * count / uses);
    }
    // Two dishes get the DishAndDiet food; with 100 dishes these are indices 33 and 67. At least
    // four dishes keeps the two apart and below count.
    if (m_userFoods.size() > DishAndDiet && count >= 4) {
        sharedDishes.insert(count / 3);
        sharedDishes.insert(2 * count / 3 + 1);
    }

    QSet<QString> taken;
    for (qint64 d = 0; d < count; ++d) {
        const qint64 dishId = d + 1;
        const bool original = d < qint64(dishes.size());
        const SampleCatalogue::Dish& dish = original ? dishes[size_t(d)] : m_random.pick(dishes);
        QString name = original
                           ? dish.name
                           : variants.at(int(m_random.below(quint32(variants.size())))) + dish.name;
        name = FoodNameShortener::cut(name, FoodNameShortener::MaxLength);
        // A taken name gets （2）, （3）… added, with the base cut so that name and suffix fit
        // MaxLength. For a variant, section() first strips the suffix tried before.
        for (int n = 2; taken.contains(name); ++n) {
            const QString suffix = QStringLiteral("（%1）").arg(n);
            name = FoodNameShortener::cut(
                       original ? dish.name : name.section(QStringLiteral("（"), 0, 0),
                       FoodNameShortener::MaxLength - FoodNameShortener::length(suffix)) +
                   suffix;
        }
        taken.insert(name);
        const int code = original ? schema::InitialData : weightedCode(m_random, codeWeights);
        // The category is stored 1-based to match the category IDs written above.
        insertDish.run({dishId, dish.category + 1, name, code});

        // The dish's own ingredients, then extras of its kind up to a count of two to eight.
        std::vector<std::pair<qint64, double>> portions;
        for (const auto& portion : dish.ingredients)
            portions.emplace_back(foodRowId(portion.foodId), portion.grams);
        const int core = int(portions.size());
        // For example, a dish with 3 own ingredients aims at 3 to 5 rows, and a dish with 1 aims
        // at 2 to 3.
        const int wanted = m_random.between(std::max(2, core), std::min(MaxIngredients, core + 2));
        const auto& extras = SampleCatalogue::extras(dish.category);
        // At most 20 draws, and a food already in the dish is skipped, so a dish can end with
        // fewer rows than wanted.
        for (int tries = 0; int(portions.size()) < wanted && tries < 20; ++tries) {
            const auto& extra = m_random.pick(extras);
            const qint64 id = foodRowId(extra.foodId);
            if (std::none_of(portions.begin(), portions.end(),
                             [&](const auto& p) { return p.first == id; }))
                portions.emplace_back(id, extra.grams);
        }
        // A dish already at MaxIngredients rows has its last row replaced instead of gaining
        // another.
        auto addUserFood = [&](qint64 id, double amount) {
            if (int(portions.size()) >= MaxIngredients)
                portions.back() = {id, amount};
            else
                portions.emplace_back(id, amount);
        };
        if (stapleDishes.contains(d))
            addUserFood(m_userFoods[DishStaple].id, 100);
        if (sharedDishes.contains(d))
            addUserFood(m_userFoods[DishAndDiet].id, 10);
        for (const auto& [foodId, amount] : portions) {
            // Each amount is scaled by 0.8 plus up to 0.4 times unit(), then rounded with grams().
            // For example, 100 g times 1.07 gives 107 g.
            const double quantity = grams(amount * (0.8 + 0.4 * m_random.unit()));
            insertIngredient.run({dishId, foodId, quantity, int(m_random.below(CookingMethods))});
        }

        // One to five steps; a shortened recipe keeps its last step.
        const int available = std::min(MaxRecipeSteps, int(dish.steps.size()));
        // When fewer steps are drawn than are available, the first steps are kept plus the last of
        // the first five. For example, 3 of 5 gives steps 1, 2 and 5.
        const int steps = m_random.between(1, available);
        for (int s = 0; s < steps; ++s) {
            const int from = (s == steps - 1) ? available - 1 : s;
            // A quarter of the steps get a photo name built from the dish ID padded to five digits
            // and the step number, so dish 12 step 2 gives ryouri00012_2.jpg. The other steps get
            // an empty text.
            const QString photo = m_random.chance(0.25) ? QStringLiteral("ryouri%1_%2.jpg")
                                                              .arg(dishId, 5, 10, QLatin1Char('0'))
                                                              .arg(s + 1)
                                                        : QStringLiteral("");
            insertStep.run({dishId, s + 1, dish.steps.at(from), photo});
        }
    }
}

// Writes the persons, then days records per person with consecutive IDs, and spreads exactly
// dietRows eaten-food rows over those records.
void SampleDatabaseMaker::writeDiet(db::Database& database)
{
    db::Statement insertPerson = database.prepare(
        insertSql(schema::table::Persons, {QStringLiteral("氏名ID"), QStringLiteral("氏名")}));
    db::Statement insertRecord = database.prepare(insertSql(
        schema::table::HealthRecords,
        {QStringLiteral("健康状態管理ID"), QStringLiteral("氏名ID"), QStringLiteral("日付")}));
    db::Statement insertEaten = database.prepare(
        insertSql(schema::table::EatenFoods, {QStringLiteral("健康状態管理ID"),
                                              QStringLiteral("成分表ID"), QStringLiteral("分量")}));

    const QStringList& surnames = SampleCatalogue::surnames();
    const QStringList& givenNames = SampleCatalogue::givenNames();
    const qint64 persons = m_options.persons;
    const qint64 days = m_options.days;
    const qint64 records = m_options.records();
    const qint64 rows = m_options.dietRows;
    const qint64 combinations = qint64(surnames.size()) * givenNames.size();
    for (qint64 p = 0; p < persons; ++p) {
        // Every surname meets every given name once before any name repeats.
        const qint64 a = p / surnames.size() % givenNames.size();
        const qint64 b = p % surnames.size();
        QString name = surnames.at(int(b)) + QStringLiteral("　") +
                       givenNames.at(int((a + 7 * b) % givenNames.size()));
        if (p >= combinations)
            name += QString::number(p / combinations + 1);
        insertPerson.run({p + 1, name});
    }

    // The DietOnly food goes into the first, middle and last record, for example records 0, 50 and
    // 99 of 100.
    QSet<qint64> dietOnlyRecords;
    if (m_userFoods.size() > DietOnly && records > 0) {
        dietOnlyRecords.insert(0);
        dietOnlyRecords.insert(records / 2);
        dietOnlyRecords.insert(records - 1);
    }

    // Rows spread evenly over the records, then shifted between neighbours so
    // that days differ; the total stays exact.
    const qint64 base = records > 0 ? rows / records : 0;
    const qint64 extra = records > 0 ? rows % records : 0;
    auto evenShare = [&](qint64 r) { return base + (r < extra ? 1 : 0); };

    qint64 recordId = 0;
    qint64 nextShare = 0;
    std::vector<qint64> eaten;
    for (qint64 p = 0; p < persons; ++p) {
        // Each person starts 0 to 30 days after a fixed date. After each record, 10% of the time a
        // day is skipped.
        QDate date = QDate(2022, 4, 1).addDays(m_random.between(0, 30));
        for (qint64 day = 0; day < days; ++day) {
            const qint64 r = recordId++;
            insertRecord.reset();
            insertRecord.bind(1, r + 1);
            insertRecord.bind(2, p + 1);
            insertRecord.bind(3, date);
            insertRecord.step();
            date = date.addDays(m_random.chance(0.1) ? 2 : 1);

            qint64 share;
            // Records pair up, 0 with 1 and 2 with 3, across persons too. The even one moves delta
            // rows to or from its partner, at most half the smaller share, so the pair's sum stays
            // the same. For example, shares 4 and 4 can become 6 and 2. A last unpaired record
            // keeps its even share.
            if (r % 2 == 0) {
                const qint64 first = evenShare(r);
                const qint64 second = r + 1 < records ? evenShare(r + 1) : 0;
                const qint64 shift = r + 1 < records ? std::min(first, second) / 2 : 0;
                const qint64 delta = shift > 0 ? m_random.between(-int(shift), int(shift)) : 0;
                share = first + delta;
                nextShare = second - delta;
            } else {
                share = nextShare;
            }

            eaten.clear();
            // The DietOnly food is placed first, but only when the record gets any rows at all.
            if (share > 0 && dietOnlyRecords.contains(r))
                eaten.push_back(m_userFoods[DietOnly].id);
            // Up to four draws (20% of them from user foods, when there are any) look for a food
            // not yet in the record. After that a repeat is accepted, so the row count always
            // equals share.
            while (qint64(eaten.size()) < share) {
                qint64 food = 0;
                for (int tries = 0; tries < 4; ++tries) {
                    const bool user = !m_userDietFoods.empty() && m_random.chance(0.2);
                    food = user ? m_random.pick(m_userDietFoods) : m_random.pick(m_realDietFoods);
                    if (std::find(eaten.begin(), eaten.end(), food) == eaten.end())
                        break;
                }
                eaten.push_back(food);
            }
            for (qint64 food : eaten) {
                insertEaten.reset();
                insertEaten.bind(1, r + 1);
                insertEaten.bind(2, food);
                // Amounts are multiples of 5 from 10 to 250.
                insertEaten.bind(3, double(m_random.between(2, 50) * 5));
                insertEaten.step();
            }
        }
    }
}

void SampleDatabaseMaker::writeUserCheck(db::Database& database)
{
    // One row holding options.pwck.
    database.prepare(insertSql(schema::table::UserCheck, {QStringLiteral("PWCK")}))
        .run({m_options.pwck});
}

void SampleDatabaseMaker::countRows(db::Database& database)
{
    // Any earlier counts are dropped, then one count(*) is taken per system table in schema order.
    m_rowCounts.clear();
    for (const schema::Table& table : schema::systemTables()) {
        db::Statement count =
            database.prepare(QStringLiteral("SELECT count(*) FROM ") + quoted(table.name));
        count.step();
        m_rowCounts.emplace_back(table.name, count.columnInt64(0));
    }
}
