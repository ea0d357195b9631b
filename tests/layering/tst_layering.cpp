/*
 * Tests the layer rules in two ways. A table of sample file and header pairs checks
 * mayIncludeHeader case by case, and theTreeKeepsTheDirection walks the real source tree under
 * WQS_SOURCE_DIR, reading every .cpp and .h file and checking each of its project includes. A file
 * in no layer, or an include the rules forbid, is collected as a violation, and all violations are
 * reported together.
 */
#include "LayerRules.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace layering;

// The folders and libraries keep one direction: platform, schema, the
// operations of each subsystem, their screens, the shell.
class TestLayering : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rules_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("allowed");
        // Each row gives a file, a header it includes and whether the rules allow it; both paths
        // must lie in a layer.
        QTest::newRow("same layer") << "foods/FoodStore.cpp"
                                    << "foods/FoodUsage.h" << true;
        QTest::newRow("operation uses the engine") << "foods/FoodStore.cpp"
                                                   << "platform/db/Database.h" << true;
        QTest::newRow("screen uses its operation") << "foods/screens/Form_UT2.cpp"
                                                   << "foods/FoodStore.h" << true;
        QTest::newRow("shell opens a screen") << "shell/Screens.cpp"
                                              << "foods/screens/Form_UT2.h" << true;
        // Operations must not reach up to their own screens.
        QTest::newRow("operation reaches a screen") << "foods/FoodStore.cpp"
                                                    << "foods/screens/Form_UT2.h" << false;
        QTest::newRow("screen reaches the shell") << "maintenance/screens/Form_UT3.cpp"
                                                  << "shell/Form_UT0.h" << false;
        QTest::newRow("operation reaches the shell") << "maintenance/Repair.cpp"
                                                     << "shell/GetDBPath.h" << false;
        // Subsystems stay apart: each may use only platform and schema below it.
        QTest::newRow("one subsystem's operation uses another's") << "exchange/DishCopy.cpp"
                                                                  << "foods/FoodStore.h" << false;
        QTest::newRow("one subsystem's screen uses another's")
            << "exchange/screens/Form_UT5.cpp"
            << "foods/screens/Form_UT2.h" << false;
        QTest::newRow("schema shows a screen") << "schema/Schema.cpp"
                                               << "foods/screens/Form_UT2.h" << false;
        QTest::newRow("engine knows the grid") << "platform/db/Recordset.cpp"
                                               << "platform/grid/FlexGrid.h" << false;
        // The grid may use the engine, which lies below it.
        QTest::newRow("grid knows the engine's collation")
            << "platform/grid/GridStore.cpp"
            << "platform/db/JapaneseCollation.h" << true;
        QTest::newRow("desktop knows the grid") << "platform/desktop/Look.cpp"
                                                << "platform/grid/FlexGrid.h" << false;
        QTest::newRow("platform reaches schema") << "platform/db/Database.cpp"
                                                 << "schema/Schema.h" << false;
        // The control library includes no other layer; Twips.h in the next row is its only
        // exception.
        QTest::newRow("control library reaches the program") << "filebox/MyCtrl_FileBox.cpp"
                                                             << "platform/desktop/Look.h" << false;
        QTest::newRow("control library shares the twips conversion")
            << "filebox/MyCtrl_FileBox.cpp"
            << "platform/desktop/Twips.h" << true;
        // Tools may use schema and operations but not the shell.
        QTest::newRow("tool drives an operation") << "tools/sampledb/SampleDatabaseMaker.cpp"
                                                  << "schema/Schema.h" << true;
        QTest::newRow("tool opens a window") << "tools/sampledb/main.cpp"
                                             << "shell/Form_UT0.h" << false;
    }
    void rules()
    {
        QFETCH(QString, file);
        QFETCH(QString, header);
        QFETCH(bool, allowed);
        const QString from = layerOf(file);
        // Both checks guard the table: a mistyped path would give an empty layer and a meaningless
        // result.
        QVERIFY(!from.isEmpty());
        QVERIFY(!layerOf(header).isEmpty());
        QCOMPARE(mayIncludeHeader(from, header), allowed);
    }

    void includesAreRead()
    {
        // The second line has spaces around the #; the angle-bracket include and the commented
        // line must be left out.
        const QString text = QStringLiteral("#include \"schema/Schema.h\"\n"
                                            "  #  include \"foods/FoodStore.h\"\n"
                                            "#include <QString>\n"
                                            "// #include \"shell/not.h\" is a comment\n");
        QCOMPARE(projectIncludes(text), (QStringList{QStringLiteral("schema/Schema.h"),
                                                     QStringLiteral("foods/FoodStore.h")}));
    }

    // Every source file of the program's folders lies in a layer and includes
    // only its own layer's headers and those of the layers below.
    void theTreeKeepsTheDirection()
    {
        // The variable must name the source root, and the test fails at once when it is unset.
        const QString root = qEnvironmentVariable("WQS_SOURCE_DIR");
        QVERIFY2(!root.isEmpty(), "WQS_SOURCE_DIR is not set");
        QStringList violations;
        int files = 0;
        for (const QString& top :
             {QStringLiteral("platform"), QStringLiteral("schema"), QStringLiteral("foods"),
              QStringLiteral("maintenance"), QStringLiteral("exchange"), QStringLiteral("shell"),
              QStringLiteral("filebox"), QStringLiteral("tools")}) {
            QDirIterator it(root + QLatin1Char('/') + top,
                            {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                // Strips the root and its slash, giving a path such as "foods/FoodStore.cpp" for
                // layerOf.
                const QString relative = path.mid(root.size() + 1);
                const QString from = layerOf(relative);
                // A file in no layer is reported and is not read.
                if (from.isEmpty()) {
                    violations << relative + QStringLiteral(": in no layer");
                    continue;
                }
                QFile file(path);
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
                ++files;
                for (const QString& header : projectIncludes(QString::fromUtf8(file.readAll()))) {
                    // A header beside the file, named without its folder.
                    if (!header.contains(QLatin1Char('/')))
                        continue;
                    if (!mayIncludeHeader(from, header))
                        violations << relative + QStringLiteral(" includes ") + header;
                }
            }
        }
        // More than 50 files must have been read, so a wrong root that finds few files or none
        // fails instead of passing with nothing checked.
        QVERIFY(files > 50);
        // All violations go into the failure message, one per line.
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestLayering)
#include "tst_layering.moc"
