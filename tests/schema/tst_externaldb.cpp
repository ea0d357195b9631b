/*
 * Tests the external recipe database that CreateExternalDB builds: its tables, fields, indexes and
 * relations match the schema::externalTables() definitions, it starts with one marker row, it
 * enforces the dish relations, and it refuses to write over an existing file. Each test makes its
 * own file in the shared temporary folder through created(), which creates the file and then
 * reopens it through the default workspace. Table contents are counted through plain SELECT
 * recordsets, so the checks go through the same engine the program uses.
 */
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "schema/FieldRoutines.h"
#include "schema/Schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestExternalDb : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Builds a new external database named name inside m_dir and returns it opened. Each test
    // passes a different file name because m_dir is shared by every test of this object, and
    // CreateExternalDB fails on a file that is already there.
    std::unique_ptr<db::Database> created(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        CreateExternalDB(path);
        return db::DBEngine::instance().defaultWorkspace().OpenDatabase(path);
    }

    static long count(db::Database& database, const QString& table)
    {
        // The table name is pasted into the SQL unquoted, so it only suits the fixed table names
        // these tests pass in.
        auto rs = database.OpenRecordset(QStringLiteral("SELECT * FROM ") + table);
        return rs->RecordCount();
    }

private Q_SLOTS:
    void layoutIsExactlyTheFiveTables()
    {
        auto database = created(QStringLiteral("Ryouri.mdb"));
        QCOMPARE(database->collation(), db::dbLangJapanese);
        // The table list is kept in a local for the whole test because got below points into it.
        const std::vector<db::TableDef> tables = database->tableDefs();
        QStringList names;
        for (const db::TableDef& t : tables)
            names << t.name;
        // Both name lists are sorted before comparing, so the order the engine reports its tables
        // in does not matter; only the set of names does.
        names.sort();
        QStringList expected;
        for (const schema::Table& t : schema::externalTables())
            expected << t.name;
        expected.sort();
        QCOMPARE(names, expected);

        for (const schema::Table& want : schema::externalTables()) {
            const db::TableDef* got = nullptr;
            for (const db::TableDef& t : tables)
                got = t.name == want.name ? &t : got;
            QVERIFY(got);
            QCOMPARE(got->fields.size(), want.fields.size());
            for (size_t i = 0; i < want.fields.size(); ++i) {
                const db::FieldDef& f = got->fields[i];
                const schema::Field& w = want.fields[i];
                QCOMPARE(f.name, w.name);
                QCOMPARE(int(f.type), int(w.type));
                // A field size is expected only for Text fields; every other type must report 0,
                // whatever size the schema entry holds.
                QCOMPARE(f.size, w.type == db::FieldType::Text ? w.size : 0);
                // An auto-increment field is expected to be required even when the schema entry
                // does not mark it so.
                QCOMPARE(f.required, w.required || w.autoIncrement);
                QCOMPARE(f.isAutoIncrement(), w.autoIncrement);
                // allowZeroLength is only compared for Text and Memo fields, the two types the
                // check treats as string fields.
                if (w.type == db::FieldType::Text || w.type == db::FieldType::Memo)
                    QCOMPARE(f.allowZeroLength, w.allowZeroLength);
            }
            // A table with no primary key must have no index at all; a table with one must have
            // exactly one index, named PrimaryKey, over just that field.
            if (want.primaryKey.isEmpty()) {
                QVERIFY(got->indexes.empty());
            } else {
                QCOMPARE(got->indexes.size(), size_t(1));
                QCOMPARE(got->indexes[0].name, QStringLiteral("PrimaryKey"));
                QVERIFY(got->indexes[0].primary);
                QCOMPARE(got->indexes[0].fields, QStringList{want.primaryKey});
            }
        }
        // The food table has 51 fields and no エネルギーＪ.
        const schema::Table& foods = schema::externalTables().back();
        // Since the loop above matched the file's fields one by one against this same definition,
        // the count and the absent field also hold for the table in the file.
        QCOMPARE(foods.fields.size(), size_t(51));
        for (const schema::Field& f : foods.fields)
            QVERIFY(f.name != QStringLiteral("エネルギーＪ"));

        std::vector<db::RelationDef> relations = database->relations();
        // The relations are sorted by name so that FK1 comes before FK2, whatever order the engine
        // lists them in.
        std::sort(relations.begin(), relations.end(),
                  [](const auto& a, const auto& b) { return a.name < b.name; });
        QCOMPARE(relations.size(), size_t(2));
        QCOMPARE(relations[0].name, QStringLiteral("FK1_RyoID"));
        QCOMPARE(relations[0].foreignTable, QStringLiteral("材料"));
        QCOMPARE(relations[1].name, QStringLiteral("FK2_RyoID"));
        QCOMPARE(relations[1].foreignTable, QStringLiteral("レシピ"));
        for (const db::RelationDef& r : relations) {
            QCOMPARE(r.table, QStringLiteral("料理名"));
            // The attribute bits are compared as a whole number, so both relations must carry
            // exactly the same flags.
            QCOMPARE(r.attributes, 4352L);
            QCOMPARE(r.fields.size(), size_t(1));
            QCOMPARE(r.fields[0].name, QStringLiteral("料理名ID"));
            QCOMPARE(r.fields[0].foreignName, QStringLiteral("料理名ID"));
        }
    }

    void oneMarkerRowAndNothingElse()
    {
        auto database = created(QStringLiteral("marker.mdb"));
        // The table is opened directly rather than through a SELECT.
        auto marker = database->OpenRecordset(QStringLiteral("確認"), db::dbOpenTable);
        QCOMPARE(marker->RecordCount(), 1L);
        QCOMPARE(marker->Fields(QStringLiteral("確認")).Value().toString(),
                 QStringLiteral("WQSGAIBU･RYOURI･KAKUNIN･13"));
        // The size is checked on top of the text. Here the three separators each count as one
        // UTF-16 unit: 8 + 1 + 6 + 1 + 7 + 1 + 2 = 26.
        QCOMPARE(marker->Fields(QStringLiteral("確認")).Value().toString().size(), 26);
        for (const QString& table : {QStringLiteral("料理名"), QStringLiteral("材料"),
                                     QStringLiteral("レシピ"), QStringLiteral("成分表")})
            QCOMPARE(count(*database, table), 0L);
    }

    void deletingADishTakesItsIngredientsAndSteps()
    {
        auto database = created(QStringLiteral("cascade.mdb"));
        // Adds two dishes, each with three ingredients and three recipe steps, which gives six
        // rows in 材料 and six in レシピ before the delete.
        for (int dish = 1; dish <= 2; ++dish) {
            auto dishes = database->OpenRecordset(QStringLiteral("料理名"), db::dbOpenTable);
            dishes->AddNew();
            // The auto-increment ID is read right after AddNew and before Update, and is then used
            // for the child rows.
            const QVariant id = dishes->Fields(QStringLiteral("料理名ID")).Value();
            dishes->Fields(QStringLiteral("料理分類")).setValue(QStringLiteral("主菜"));
            dishes->Fields(QStringLiteral("料理名"))
                .setValue(QStringLiteral("肉じゃが%1").arg(dish));
            dishes->Fields(QStringLiteral("配布元")).setValue(1);
            dishes->Update();
            for (int i = 0; i < 3; ++i) {
                database->Execute(QStringLiteral("INSERT INTO 材料 (料理名ID, 成分表ID, 分量, "
                                                 "調理法ID) VALUES (?, ?, ?, ?)"),
                                  {id, 100 + i, 50.5, 1});
                database->Execute(QStringLiteral("INSERT INTO レシピ (料理名ID, 順番, 作り方, "
                                                 "写真ファイル) VALUES (?, ?, ?, '')"),
                                  {id, i + 1, QStringLiteral("煮る")});
            }
        }
        // Deleting by ID 1 assumes the first dish got ID 1. The deletion cascades, so each child
        // table drops from 6 rows to 3.
        database->Execute(QStringLiteral("DELETE FROM 料理名 WHERE 料理名ID = ?"), {1});
        QCOMPARE(count(*database, QStringLiteral("材料")), 3L);
        QCOMPARE(count(*database, QStringLiteral("レシピ")), 3L);
        QCOMPARE(database->OpenRecordset(QStringLiteral("SELECT * FROM 材料 WHERE 料理名ID = 1"))
                     ->RecordCount(),
                 0L);
        // Changing the parent key cascades: the three steps of dish 2 must now carry ID 9.
        database->Execute(QStringLiteral("UPDATE 料理名 SET 料理名ID = 9 WHERE 料理名ID = 2"));
        QCOMPARE(database->OpenRecordset(QStringLiteral("SELECT * FROM レシピ WHERE 料理名ID = 9"))
                     ->RecordCount(),
                 3L);
        // An ingredient of a dish that does not exist is refused.
        try {
            database->Execute(QStringLiteral(
                "INSERT INTO 材料 (料理名ID, 成分表ID, 分量, 調理法ID) VALUES (77, 1, 1, 1)"));
            QFAIL("an orphan ingredient was stored");
        } catch (const db::Error& e) {
            QCOMPARE(e.number(), db::err::RelatedRecordRequired);
        }
    }

    void existingFileIsNeverTouched()
    {
        const QString path = m_dir.filePath(QStringLiteral("taken.mdb"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("someone else's file");
        }
        try {
            CreateExternalDB(path);
            QFAIL("created over an existing file");
        } catch (const db::Error& e) {
            QCOMPARE(e.number(), db::err::DatabaseExists);
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The contents are read back byte for byte to prove the failed create did not truncate or
        // rewrite the file.
        QCOMPARE(f.readAll(), QByteArray("someone else's file"));
    }
};

QTEST_GUILESS_MAIN(TestExternalDb)
#include "tst_externaldb.moc"
