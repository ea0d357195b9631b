/*
 * Copies a list of dishes from one database to the other inside one outer transaction, with a
 * nested transaction per dish. SourceRows supplies each dish's 材料 and レシピ rows, either per dish
 * for small runs or in one scan for large ones. DishNameIndex detects name clashes, and
 * MemoryTempStore switches temp_store for the run and restores it afterwards. run() checks each
 * dish, settles its name through the handler, writes category, dish, ingredients and steps, and
 * then reports the result. A database error stops the run at that dish, and the outer commit
 * decides whether the earlier copies last.
 */
#include "exchange/DishTransfer.h"

#include "exchange/DishNameIndex.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/JapaneseCollation.h"
#include "platform/db/Statement.h"
#include "schema/Schema.h"

#include <QHash>
#include <QSet>
#include <sqlite3.h>

namespace {

// One 材料 row without its dish key; each value is written to the target as read, nulls included.
struct Ingredient {
    QVariant food;
    QVariant amount;
    QVariant method;
};

// One レシピ row without its dish key; order keeps the source's 順番, not a position in the list.
struct Step {
    QVariant order;
    QVariant how;
    QVariant picture;
};

// Above this many dishes the source rows are read in one pass each, so a
// source without an index on 料理名ID is not scanned once per dish.
constexpr size_t PrefetchAbove = 64;

// The ingredients and steps of the dishes of one run, from the source.
class SourceRows {
public:
    // Small runs leave both stores empty and query once per dish. Larger runs read every 材料 and
    // レシピ row once and keep only the listed dishes; for example, 65 dishes cost two full scans
    // instead of 130 keyed queries.
    SourceRows(db::Database& source, const std::vector<DishRef>& dishes)
        : m_source(source),
          m_ingredientSql(QStringLiteral("SELECT 料理名ID, 成分表ID, 分量, 調理法ID FROM 材料")),
          m_stepSql(QStringLiteral("SELECT 料理名ID, 順番, 作り方, 写真ファイル FROM レシピ"))
    {
        if (dishes.size() <= PrefetchAbove)
            return;
        m_prefetched = true;
        QSet<qint64> wanted;
        for (const DishRef& d : dishes)
            wanted.insert(d.id);
        db::Statement ingredients =
            source.prepare(m_ingredientSql + QStringLiteral(" ORDER BY 材料ID"));
        while (ingredients.step()) {
            const qint64 dish = ingredients.columnInt64(0);
            if (wanted.contains(dish))
                m_ingredients[dish].push_back(
                    {ingredients.value(1), ingredients.value(2), ingredients.value(3)});
        }
        db::Statement steps = source.prepare(m_stepSql + QStringLiteral(" ORDER BY レシピID"));
        while (steps.step()) {
            const qint64 dish = steps.columnInt64(0);
            if (wanted.contains(dish))
                m_steps[dish].push_back({steps.value(1), steps.value(2), steps.value(3)});
        }
    }

    // An id that is absent from the store yields an empty vector, and so does a second call for
    // the same id, because take() removes the entry.
    std::vector<Ingredient> ingredients(qint64 dish)
    {
        // Each dish is read once: its rows move out of the store.
        if (m_prefetched)
            return m_ingredients.take(dish);
        std::vector<Ingredient> rows;
        // The cached statement is shared across calls, so it is bound, stepped and reset each
        // time; the reset frees it for the next dish.
        db::Statement& s = m_source.connection().cached(
            m_ingredientSql + QStringLiteral(" WHERE 料理名ID = ? ORDER BY 材料ID"));
        s.bind(1, dish);
        while (s.step())
            rows.push_back({s.value(1), s.value(2), s.value(3)});
        s.reset();
        return rows;
    }

    // Takes the same two paths as ingredients(), over レシピ rows in レシピID order.
    std::vector<Step> steps(qint64 dish)
    {
        if (m_prefetched)
            return m_steps.take(dish);
        std::vector<Step> rows;
        db::Statement& s = m_source.connection().cached(
            m_stepSql + QStringLiteral(" WHERE 料理名ID = ? ORDER BY レシピID"));
        s.bind(1, dish);
        while (s.step())
            rows.push_back({s.value(1), s.value(2), s.value(3)});
        s.reset();
        return rows;
    }

private:
    db::Database& m_source;
    QString m_ingredientSql;
    QString m_stepSql;
    bool m_prefetched = false;
    QHash<qint64, std::vector<Ingredient>> m_ingredients;
    QHash<qint64, std::vector<Step>> m_steps;
};

// The list shows 配布元 as text; the field takes it as a number.
QVariant sourceValue(const QVariant& listed)
{
    if (listed.isNull())
        return {};
    const QString text = listed.toString().trimmed();
    if (text.isEmpty())
        return {};
    // Text that parses as an integer becomes that number; for example " 3 " gives 3. Other text
    // such as "abc" passes through unchanged, and null or blank text gives null.
    bool ok = false;
    const qlonglong code = text.toLongLong(&ok);
    return ok ? QVariant(code) : listed;
}

// The undo pages of each dish's unit kept in memory for the run, not in a
// temporary file; the connection's own setting comes back afterwards.
class MemoryTempStore {
public:
    // Reads the current temp_store before setting MEMORY so that the destructor can put it back;
    // if the read returns no row, 0 is restored.
    explicit MemoryTempStore(db::Database& database) : m_database(database)
    {
        db::Statement current = database.prepare(QStringLiteral("PRAGMA temp_store"));
        if (current.step())
            m_previous = int(current.columnInt64(0));
        database.prepare(QStringLiteral("PRAGMA temp_store = MEMORY")).run();
    }
    ~MemoryTempStore()
    {
        // Errors are swallowed because this destructor can run while a failed run unwinds, and a
        // throw there would terminate the program.
        try {
            m_database.prepare(QStringLiteral("PRAGMA temp_store = %1").arg(m_previous)).run();
        } catch (...) {
        }
    }
    MemoryTempStore(const MemoryTempStore&) = delete;
    MemoryTempStore& operator=(const MemoryTempStore&) = delete;

private:
    db::Database& m_database;
    int m_previous = 0;
};

// Steps once and resets at once, so the prepared check can be rebound for the next dish; only
// whether a row exists matters.
bool stepHasRow(db::Statement& s)
{
    const bool found = s.step();
    s.reset();
    return found;
}

} // namespace

DishTransfer::DishTransfer(db::Database& system, db::Database& option, Direction direction)
    : m_system(system), m_option(option), m_direction(direction)
{
}

QString DishTransfer::extendedFoodText(const QString& name)
{
    return QStringLiteral("【") + name +
           QStringLiteral(
               "】は、材料に拡張分の食品が使われているため、取り出すことは、できません。");
}

QString DishTransfer::unknownFoodText(const QString& name)
{
    return QStringLiteral("【") + name +
           QStringLiteral("】は、材料にシステムDBにない食品が使われているため、取り込むことは、"
                          "できません。");
}

DishTransfer::Outcome DishTransfer::run(const std::vector<DishRef>& dishes, const Handler& handler)
{
    // On import the option file is the source and the system database the target; on export the
    // roles are reversed.
    const bool toSystem = m_direction == Direction::ToSystem;
    db::Database& target = toSystem ? m_system : m_option;
    db::Database& source = toSystem ? m_option : m_system;
    Outcome outcome;

    // Declared before both transactions, so it is destroyed after them and restores temp_store
    // only once the run's transaction has ended.
    MemoryTempStore tempStore(target);
    // The target's names are read once. Each copied name is added, so later dishes in the same run
    // also clash with it.
    DishNameIndex names(target, schema::table::Dishes, QStringLiteral("料理名"));
    SourceRows rows(source, dishes);

    // Categories of the system by name: the first of equal names wins.
    QHash<QByteArray, qint64> categories;
    // Only imports need this map, because exports write the category as text. Keys are collation
    // sort keys, so a lookup matches the engine's comparison; rows come by ascending 料理分類ID, so
    // the lowest id wins among duplicates.
    if (toSystem) {
        db::Statement s = m_system.prepare(
            QStringLiteral("SELECT 料理分類ID, 料理分類 FROM 料理分類 WHERE 料理分類 IS NOT NULL "
                           "ORDER BY 料理分類ID"));
        while (s.step()) {
            const QByteArray key = db::JapaneseCollation::sortKey(s.value(1).toString());
            if (!categories.contains(key))
                categories.insert(key, s.columnInt64(0));
        }
    }

    // Always runs on the system database, which is the source on export; it finds a dish with an
    // ingredient whose food has a nonzero 配布元.
    db::Statement extendedFood = m_system.prepare(
        QStringLiteral("SELECT 1 FROM 料理名") +
        QStringLiteral(" INNER JOIN (成分表 INNER JOIN 材料 ON 成分表.成分表ID = 材料.成分表ID)") +
        QStringLiteral(" ON 料理名.料理名ID = 材料.料理名ID") +
        QStringLiteral(" WHERE 料理名.料理名ID = ? AND 成分表.配布元 <> 0 LIMIT 1"));
    // Used on import to confirm that each ingredient's 成分表ID exists in the system database.
    db::Statement foodExists =
        m_system.prepare(QStringLiteral("SELECT 1 FROM 成分表 WHERE 成分表ID = ?"));
    // Prepared on the system database, which is the target whenever this statement runs.
    db::Statement insertCategory =
        m_system.prepare(QStringLiteral("INSERT INTO 料理分類 (料理分類) VALUES (?)"));
    // Import writes a 料理分類ID key, while export writes the category name into the option file's
    // 料理分類 column.
    db::Statement insertDish = target.prepare(
        toSystem
            ? QStringLiteral("INSERT INTO 料理名 (料理分類ID, 料理名, 配布元) VALUES (?, ?, ?)")
            : QStringLiteral("INSERT INTO 料理名 (料理分類, 料理名, 配布元) VALUES (?, ?, ?)"));
    db::Statement insertIngredient = target.prepare(QStringLiteral(
        "INSERT INTO 材料 (料理名ID, 成分表ID, 分量, 調理法ID) VALUES (?, ?, ?, ?)"));
    db::Statement insertStep = target.prepare(QStringLiteral(
        "INSERT INTO レシピ (料理名ID, 順番, 作り方, 写真ファイル) VALUES (?, ?, ?, ?)"));

    // The hook runs inside the dish's unit, so a db::Error it raises lands in the same catch as a
    // write error and undoes that dish.
    auto fault = [this](int index, std::string_view step) {
        if (m_faultHook)
            m_faultHook(index, step);
    };
    auto report = [&handler](int index, const DishRef& dish, Result result, const QString& name,
                             qint64 id) {
        if (handler.done)
            handler.done(index, dish, result, name, id);
    };

    // Progress advances before any check, so skipped and refused dishes count as well.
    ProgressCounter progress(qint64(dishes.size()), handler.progress);
    // One outer unit for the run, one inner unit per dish: a dish that fails
    // leaves nothing, and the disk is written once.
    db::Transaction run(target);
    for (int index = 0; index < int(dishes.size()); ++index) {
        const DishRef& dish = dishes[size_t(index)];
        progress.advance();
        // The trimmed name is the one that is checked, reported and written, so " 煮物" and "煮物"
        // clash.
        QString name = DishList::trimBlanks(dish.name);
        try {
            if (!toSystem) {
                // Export only: a dish that uses an extended food is refused before its rows are
                // read.
                extendedFood.bind(1, dish.id);
                if (stepHasRow(extendedFood)) {
                    report(index, dish, Result::ExtendedFood, name, 0);
                    continue;
                }
            }
            // Refused before the user is asked for a new name it could not use.
            const std::vector<Ingredient> ingredients = rows.ingredients(dish.id);
            const std::vector<Step> steps = rows.steps(dish.id);
            if (toSystem) {
                bool known = true;
                for (const Ingredient& i : ingredients) {
                    // A null 成分表ID counts as unknown and is not looked up.
                    if (i.food.isNull()) {
                        known = false;
                        break;
                    }
                    foodExists.bind(1, i.food);
                    if (!stepHasRow(foodExists)) {
                        known = false;
                        break;
                    }
                }
                if (!known) {
                    report(index, dish, Result::UnknownFood, name, 0);
                    continue;
                }
            }
            bool skipped = false;
            // Each answer from the handler is tested again, so a rename to another taken name asks
            // again. Without a rename function, the dish is skipped.
            while (names.contains(name)) {
                const std::optional<QString> other =
                    handler.rename ? handler.rename(dish, name) : std::nullopt;
                if (!other) {
                    skipped = true;
                    break;
                }
                name = *other;
            }
            if (skipped) {
                report(index, dish, Result::Skipped, name, 0);
                continue;
            }

            // Nested inside the run's transaction, so a failure undoes only this dish's category,
            // dish, ingredient and step rows.
            db::Transaction unit(target);
            QVariant category;
            QByteArray newCategoryKey;
            bool newCategory = false;
            if (toSystem) {
                const QString trimmed = DishList::trimBlanks(dish.category);
                const QByteArray key = db::JapaneseCollation::sortKey(trimmed);
                // An existing category is reused; otherwise a new row is inserted with the trimmed
                // text.
                if (auto it = categories.constFind(key); it != categories.constEnd()) {
                    category = *it;
                } else {
                    insertCategory.run({trimmed});
                    // The target is the system database here, so its last rowid is the new 料理分類ID.
                    category = qlonglong(sqlite3_last_insert_rowid(target.handle()));
                    newCategoryKey = key;
                    newCategory = true;
                }
            } else {
                category = dish.category;
            }
            // sourceValue turns the listed 配布元 text back into a number where it parses.
            insertDish.run({category, name, sourceValue(dish.source)});
            // Read right after the dish insert, before any ingredient insert replaces the last
            // rowid.
            const qint64 newId = sqlite3_last_insert_rowid(target.handle());
            fault(index, "dish");
            for (const Ingredient& i : ingredients) {
                insertIngredient.run({newId, i.food, i.amount, i.method});
                fault(index, "ingredient");
            }
            for (const Step& s : steps) {
                insertStep.run({newId, s.order, s.how, s.picture});
                fault(index, "step");
            }
            unit.commit();
            // The name and a new category enter the maps only after the commit, so a rolled-back
            // dish leaves no category id that does not exist.
            names.insert(name);
            if (newCategory)
                categories.insert(newCategoryKey, category.toLongLong());
            ++outcome.copied;
            report(index, dish, Result::Copied, name, newId);
        } catch (const db::Error& e) {
            outcome.error =
                db::Error(e.number(), e.description() + QStringLiteral("\n【") + name +
                                          QStringLiteral("】は、書き込まれていません。"));
            outcome.failedIndex = index;
            break;
        }
    }
    // Some failures make the engine give up the whole run's work itself.
    if (sqlite3_get_autocommit(target.handle())) {
        // This branch is reached when autocommit is back on, meaning the outer transaction is
        // already gone; kept stays true only if nothing was copied.
        outcome.kept = outcome.copied == 0;
        return outcome;
    }
    try {
        // One commit covers the whole run. If it fails, an earlier dish error keeps its place in
        // error, and every reported copy is lost.
        run.commit();
    } catch (const db::Error& e) {
        if (!outcome.error)
            outcome.error = e;
        outcome.kept = outcome.copied == 0;
    }
    return outcome;
}
