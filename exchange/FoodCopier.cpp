/*
 * Copies foods between databases in batches. Run prepares one SELECT on the source and one INSERT
 * on the target. go() walks the foods, settles name clashes through the rename callback, and
 * writes each food in its own nested unit inside an open batch transaction. A batch commits once
 * it reaches m_batchSize foods or has been open m_batchMs; copied foods wait in m_pending and are
 * reported only after that commit. On import each food gets a new 食品番号, a computed エネルギーＪ and,
 * when the source グループ１ is zero, groups derived from its new id; on export both groups become 0.
 */
#include "exchange/FoodCopier.h"

#include "exchange/FoodNameIndex.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "schema/FoodNumberAllocator.h"
#include "schema/Schema.h"

#include <QElapsedTimer>
#include <QStringList>
#include <memory>
#include <sqlite3.h>

namespace {

// Source columns, in the order the copy reads them.
constexpr int SrcRefuse = 0;
// エネルギー is bound as read and, on import, also converted to kilojoules.
constexpr int SrcEnergy = 1;
// The copied columns start here and span copiedFields().size() columns, followed by 配布元, the two
// groups and 食品番号.
constexpr int SrcFirstCopied = 2;

QString joined(const QStringList& fields)
{
    return fields.join(QStringLiteral(", "));
}

// For example, n = 3 gives "?,?,?", and n = 0 gives an empty string.
QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// Only a stored integer or real zero counts; null, the text "0" and blobs do not, so such a group
// is copied as it stands.
bool isZero(const db::Statement& s, int column)
{
    switch (s.columnStorage(column)) {
    case SQLITE_INTEGER:
        return s.columnInt64(column) == 0;
    case SQLITE_FLOAT:
        return s.columnDouble(column) == 0.0;
    default:
        return false;
    }
}

} // namespace

// NoNumberLeft reports that the limit on added foods was reached; any other kind appends the
// database description. Name and subdivision are joined by a full-width space.
QString FoodCopier::Failure::text() const
{
    const QString food = QStringLiteral("【") + names.name + QStringLiteral("　") +
                         names.subdivision + QStringLiteral("】");
    if (kind == Kind::NoNumberLeft)
        return QStringLiteral("追加件数が上限に達しました。") + QLatin1Char('\n') + food +
               QStringLiteral("から後の食品は、コピーしていません。");
    return food +
           QStringLiteral("をコピーできませんでした。この食品から後は、コピーしていません。") +
           QLatin1Char('\n') + description;
}

const QStringList& FoodCopier::copiedFields()
{
    // Built once, on the first call. This order fixes the copied columns of both the SELECT and
    // the INSERT, which keeps the two statements aligned.
    static const QStringList fields = [] {
        QStringList f = schema::nutrientFields();
        f << QStringLiteral("備考") << QStringLiteral("補足") << QStringLiteral("別名")
          << QStringLiteral("分量目安") << QStringLiteral("検索");
        return f;
    }();
    return fields;
}

QVariant FoodCopier::kilojoulesOf(const QVariant& kilocalories)
{
    if (kilocalories.isNull())
        return {};
    bool ok = false;
    const double value = kilocalories.toDouble(&ok);
    if (!ok || kilocalories.typeId() == QMetaType::QString ||
        kilocalories.typeId() == QMetaType::QByteArray)
        db::raise(db::err::TypeConversion, QStringLiteral("エネルギー"));
    return schema::kilojoules(value);
}

FoodCopier::FoodCopier(Direction direction, db::Database& source, db::Database& target)
    : m_direction(direction), m_source(source), m_target(target)
{
}

FoodCopier::~FoodCopier() = default;

// One run: the prepared statements, the name index, the number allocator and
// the batch that is open.
class FoodCopier::Run {
public:
    // Every statement is prepared once per run and reused for each food; the group update exists
    // only on import.
    Run(FoodCopier& copier)
        : m_copier(copier), m_import(copier.m_direction == Direction::ToSystem),
          m_select(copier.m_source.prepare(selectSql())),
          m_insert(copier.m_target.prepare(insertSql(m_import))),
          m_lastId(copier.m_target.prepare(QStringLiteral("SELECT last_insert_rowid()"))),
          m_names(copier.m_target)
    {
        if (m_import)
            m_setGroups.emplace(copier.m_target.prepare(QStringLiteral(
                "UPDATE 成分表 SET グループ１ = ?, グループ２ = ? WHERE 成分表ID = ?")));
    }

    // Stops at the first failure. A food is skipped when clearNames returns nullopt. Progress is a
    // percentage after each food: the third of 8 foods gives 3*100/8 = 37.
    Result go(const std::vector<Food>& foods)
    {
        Result result;
        const int n = int(foods.size());
        for (int i = 0; i < n && !result.failure; ++i) {
            std::optional<FoodNames> names = clearNames(foods[size_t(i)].names.trimmed(), result);
            if (result.failure)
                break;
            if (!names)
                ++result.skipped;
            else if (copyOne(i, foods[size_t(i)], *names, result) &&
                     (int(m_pending.size()) >= m_copier.m_batchSize ||
                      m_batchTimer.elapsed() >= m_copier.m_batchMs))
                commitBatch(result);
            if (m_copier.m_progress)
                m_copier.m_progress(int((qint64(i) + 1) * 100 / n));
        }
        // Also runs after a failure, so foods copied before it are still committed and reported.
        commitBatch(result);
        return result;
    }

private:
    // The column order must match the Src constants: 廃棄率 at 0, エネルギー at 1, then the copied fields,
    // 配布元, the groups and 食品番号.
    static QString selectSql()
    {
        QStringList fields{QStringLiteral("廃棄率"), QStringLiteral("エネルギー")};
        fields << copiedFields();
        fields << QStringLiteral("配布元") << QStringLiteral("グループ１")
               << QStringLiteral("グループ２") << QStringLiteral("食品番号");
        return QStringLiteral("SELECT ") + joined(fields) +
               QStringLiteral(" FROM 成分表 WHERE 成分表ID = ?");
    }

    // Source columns after the copied ones.
    static int srcSource() { return SrcFirstCopied + int(copiedFields().size()); }
    // With 40 copied fields, for example, 配布元 is column 42, グループ１ 43, グループ２ 44 and 食品番号 45.
    static int srcGroup1() { return srcSource() + 1; }
    static int srcGroup2() { return srcSource() + 2; }
    static int srcNumber() { return srcSource() + 3; }

    // Import adds エネルギーＪ after エネルギー. write() binds parameters in exactly this order, so the two
    // must change together.
    static QString insertSql(bool import)
    {
        QStringList fields{QStringLiteral("食品番号"), QStringLiteral("食品群"),
                           QStringLiteral("食品名"),   QStringLiteral("細分"),
                           QStringLiteral("廃棄率"),   QStringLiteral("エネルギー")};
        if (import)
            fields << QStringLiteral("エネルギーＪ");
        fields << copiedFields();
        fields << QStringLiteral("配布元") << QStringLiteral("グループ１")
               << QStringLiteral("グループ２");
        return QStringLiteral("INSERT INTO 成分表 (") + joined(fields) +
               QStringLiteral(") VALUES (") + placeholders(fields.size()) + QLatin1Char(')');
    }

    // The names to write, after as many renames as the clash needs; nullopt
    // when the user skips the food.
    std::optional<FoodNames> clearNames(FoodNames names, Result& result)
    {
        // Loops because each renamed pair is tested again; without a rename callback, the clashing
        // food is skipped.
        while (m_names.contains(names.name, names.subdivision)) {
            if (!m_copier.m_rename)
                return std::nullopt;
            // Nothing stays locked while the user thinks.
            commitBatch(result);
            // A batch commit that fails here ends the run before any name is asked for.
            if (result.failure)
                return std::nullopt;
            // The callback gets a test that trims blanks the same way stored names are trimmed, so
            // it can check candidates before returning one.
            std::optional<FoodNames> renamed = m_copier.m_rename(names, [this](const FoodNames& n) {
                return m_names.contains(FoodNames::trimBlanks(n.name),
                                        FoodNames::trimBlanks(n.subdivision));
            });
            if (!renamed)
                return std::nullopt;
            names = renamed->trimmed();
        }
        return names;
    }

    // Returns true only when the food's unit has committed into the open batch. The food is then
    // indexed and queued in m_pending, but it counts as copied only after the batch commits.
    bool copyOne(int index, const Food& food, const FoodNames& names, Result& result)
    {
        db::Database& target = m_copier.m_target;
        try {
            ensureBatch();
            db::Transaction unit(target);
            QString number;
            if (m_import) {
                // The allocator is created on the first imported food, inside the batch.
                if (!m_numbers)
                    m_numbers.emplace(target);
                number = m_numbers->next();
                // An empty number means none is left: the run stops with NoNumberLeft, and nothing
                // is written for this food.
                if (number.isEmpty()) {
                    result.failure =
                        Failure{Failure::Kind::NoNumberLeft, index, names, 0, QString()};
                    return false;
                }
            }
            const qint32 id = write(food, names, number, index);
            unit.commit();
            m_names.insert(names.name, names.subdivision);
            m_pending.push_back({index, id, names});
            return true;
        } catch (const db::Error& e) {
            result.failure =
                Failure{Failure::Kind::Error, index, names, e.number(), e.description()};
            return false;
        }
    }

    // Reads the source row by sourceId, binds the INSERT in the order insertSql lists, runs it and
    // reads the new key; a source row that is gone raises RecordDeleted.
    qint32 write(const Food& food, const FoodNames& names, const QString& number, int index)
    {
        db::Statement& src = m_select;
        // Reset first, since an earlier food's failure can leave the statement mid-step.
        src.reset();
        src.bind(1, food.sourceId);
        if (!src.step())
            db::raise(db::err::RecordDeleted);

        db::Statement& ins = m_insert;
        ins.reset();
        int p = 1;
        // On import the allocated number replaces the source's 食品番号; on export the source value
        // goes across.
        if (m_import)
            ins.bind(p++, number);
        else
            ins.bindColumn(p++, src, srcNumber());
        // Group, name and subdivision come from the possibly renamed names, not from the source
        // row.
        ins.bind(p++, names.group);
        ins.bind(p++, names.name);
        ins.bind(p++, names.subdivision);
        ins.bindColumn(p++, src, SrcRefuse);
        ins.bindColumn(p++, src, SrcEnergy);
        if (m_import)
            ins.bind(p++, kilojoulesOf(src.value(SrcEnergy)));
        for (int c = SrcFirstCopied; c < srcSource(); ++c)
            ins.bindColumn(p++, src, c);
        ins.bindColumn(p++, src, srcSource());
        // Decided while the source row is still current, before src is reset.
        const bool ownGroup = m_import && isZero(src, srcGroup1());
        if (!m_import) {
            ins.bind(p++, 0);
            ins.bind(p++, 0);
        } else if (ownGroup) {
            // Known only once the row has its key.
            ins.bind(p++, QVariant());
            ins.bind(p++, QVariant());
        } else {
            ins.bindColumn(p++, src, srcGroup1());
            ins.bindColumn(p++, src, srcGroup2());
        }
        while (ins.step()) {
        }
        src.reset();

        // The new key is read from last_insert_rowid on the target connection, right after the
        // insert.
        m_lastId.reset();
        m_lastId.step();
        const qint32 id = qint32(m_lastId.columnInt64(0));
        m_lastId.reset();
        fault("inserted", index);
        // The group derived from the new id goes into both group fields through a second
        // statement, inside the same unit.
        if (ownGroup) {
            const QVariant group = schema::ownGroup(id);
            m_setGroups->run({group, group, id});
        }
        fault("written", index);
        return id;
    }

    void fault(std::string_view point, int index)
    {
        if (m_copier.m_faultHook)
            m_copier.m_faultHook(point, index);
    }

    // Opens the batch lazily and starts the timer then, so m_batchMs counts from the batch's first
    // food, not from the last commit.
    void ensureBatch()
    {
        if (!m_batch) {
            m_batch = std::make_unique<db::Transaction>(m_copier.m_target);
            m_batchTimer.start();
        }
    }

    // Makes the batch durable and only then tells of its foods. A batch that
    // cannot be committed is lost as a whole: none of its foods is reported,
    // and the failure names its first food, even when a later food failed
    // first, so that every food before the one named is in the target.
    void commitBatch(Result& result)
    {
        if (!m_batch)
            return;
        try {
            // The hook receives the first pending index, so a test can fail a whole batch.
            if (!m_pending.empty())
                fault("commit", m_pending.front().index);
            m_batch->commit();
        } catch (const db::Error& e) {
            // The batch object is released whether or not it committed, so the next food opens a
            // new one.
            m_batch.reset();
            // Pending foods 5 to 7 with an earlier failure at food 8 turn the failure into food 5,
            // because 5 < 8; an empty pending list leaves the failure as it was.
            if (!m_pending.empty() &&
                (!result.failure || m_pending.front().index < result.failure->index)) {
                const Copied& first = m_pending.front();
                result.failure = Failure{Failure::Kind::Error, first.index, first.names, e.number(),
                                         e.description()};
            }
            m_pending.clear();
            return;
        }
        m_batch.reset();
        // Only now are the foods counted and handed to m_onCopied, in copy order.
        for (const Copied& copied : m_pending) {
            ++result.copied;
            if (m_copier.m_onCopied)
                m_copier.m_onCopied(copied);
        }
        m_pending.clear();
    }

    FoodCopier& m_copier;
    bool m_import;
    db::Statement m_select;
    db::Statement m_insert;
    db::Statement m_lastId;
    std::optional<db::Statement> m_setGroups;
    FoodNameIndex m_names;
    std::optional<FoodNumberAllocator> m_numbers;
    std::unique_ptr<db::Transaction> m_batch;
    QElapsedTimer m_batchTimer;
    std::vector<Copied> m_pending;
};

// Each call builds a fresh Run, so statements, name index, number allocator and batch last only
// for that call.
FoodCopier::Result FoodCopier::run(const std::vector<Food>& foods)
{
    Run run(*this);
    return run.go(foods);
}
