/*
 * Checks that ControlLoader::createControl builds the file box from a "Library.Class" identifier
 * at run time, parents it to the given widget and reports failures through its optional error text
 * and number. init keeps the WQS_BIN_DIR value and a fresh temporary folder, and cleanup writes
 * that value back, because the failures rows may point the library search at the temporary folder.
 * The created control is reached only through the meta-object: class name, properties, an
 * old-style signal and invokable methods.
 */
#include "platform/desktop/ControlLoader.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// Creating the file box by its identifier from the built library, without linking it.
class TestControlLoader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and row, so each one starts from the saved search folder
    // value and an empty folder.
    void init();
    void cleanup();

    void createsByIdentifier_data();
    void createsByIdentifier();
    void usedByNamesOnly();
    void failures_data();
    void failures();

private:
    // The WQS_BIN_DIR value read in init; cleanup writes exactly this back.
    QByteArray m_binDir;
    // Recreated for each test function, and deleted with its files in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestControlLoader::init()
{
    m_binDir = qgetenv("WQS_BIN_DIR");
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestControlLoader::cleanup()
{
    qputenv("WQS_BIN_DIR", m_binDir);
    m_dir.reset();
}

void TestControlLoader::createsByIdentifier_data()
{
    QTest::addColumn<QString>("progId");
    QTest::newRow("as registered") << "Foldkit.MyCtrl_FileBox";
    // The same identifier in lower case must reach the same class, so the identifier lookup
    // ignores letter case.
    QTest::newRow("other letter case") << "foldkit.myctrl_filebox";
}

void TestControlLoader::createsByIdentifier()
{
    QFETCH(QString, progId);

    QWidget parent;
    // Error and number start as non-empty and -1, so the checks below prove that a success clears
    // both to empty and 0.
    QString error = QStringLiteral("untouched");
    int number = -1;
    QWidget* control = ControlLoader::createControl(progId, &parent, &error, &number);
    QVERIFY2(control, qPrintable(error));
    // The class name from the meta-object is the only type check available without linking the
    // library.
    QCOMPARE(QLatin1String(control->metaObject()->className()), QLatin1String("MyCtrl_FileBox"));
    QCOMPARE(control->parentWidget(), &parent);
    QCOMPARE(error, QString());
    QCOMPARE(number, 0);
}

void TestControlLoader::usedByNamesOnly()
{
    QWidget parent;
    QWidget* control =
        ControlLoader::createControl(QStringLiteral("Foldkit.MyCtrl_FileBox"), &parent);
    QVERIFY(control);
    // An empty file that matches the "*.mdb" pattern set below, so mn_Find_Check has a file to
    // find.
    QFile file(m_dir->filePath(QStringLiteral("WQSD13.mdb")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // The string form of SIGNAL is used because the control's type is only known at run time.
    QSignalSpy changes(control, SIGNAL(Change()));
    QVERIFY(changes.isValid());
    QVERIFY(control->setProperty("Pattern", QStringLiteral("*.mdb")));
    QVERIFY(control->setProperty("mn_Path", m_dir->path()));
    QVERIFY(control->setProperty("mn_FileName", QStringLiteral("WQSD13.mdb")));
    QVERIFY(control->setProperty("BackColor", QColor(192, 255, 192)));
    // The folder reads back with a separator appended. The four property writes together emit
    // Change exactly once.
    QCOMPARE(control->property("mn_Path").toString(), m_dir->path() + QDir::separator());
    QCOMPARE(changes.count(), 1);
    QCOMPARE(control->property("BackColor").value<QColor>(), QColor(192, 255, 192));

    bool found = false;
    QVERIFY(QMetaObject::invokeMethod(control, "mn_Find_Check", Q_RETURN_ARG(bool, found)));
    QVERIFY(found);

    QVariantMap saved;
    // The map saved from one control, given to a second one, must carry the file name and pattern
    // across.
    QVERIFY(QMetaObject::invokeMethod(control, "propertyMap", Q_RETURN_ARG(QVariantMap, saved)));
    QCOMPARE(saved.value(QStringLiteral("Pattern")).toString(), QStringLiteral("*.mdb"));
    QWidget* other =
        ControlLoader::createControl(QStringLiteral("Foldkit.MyCtrl_FileBox"), &parent);
    QVERIFY(other);
    QVERIFY(QMetaObject::invokeMethod(other, "setPropertyMap", Q_ARG(QVariantMap, saved)));
    QCOMPARE(other->property("mn_FileName").toString(), QStringLiteral("WQSD13.mdb"));
    QCOMPARE(other->property("Pattern").toString(), QStringLiteral("*.mdb"));
}

void TestControlLoader::failures_data()
{
    QTest::addColumn<QString>("progId");
    // When true, the row puts a file that is not a library into the temporary folder and points
    // WQS_BIN_DIR at that folder.
    QTest::addColumn<bool>("searchTemporaryFolder");
    // Substrings that the error text must contain; a missing library is also named alongside a
    // fixed phrase.
    QTest::addColumn<QStringList>("mentions");

    QTest::newRow("missing library")
        << "Nokit.MyCtrl_FileBox" << false << QStringList{"Nokit", "見つかりません"};
    QTest::newRow("unknown class")
        << "Foldkit.NoSuchBox" << false << QStringList{"Foldkit", "NoSuchBox"};
    // Identifiers with no class part or no library part fail like the others, and still name the
    // part that was given.
    QTest::newRow("no class part") << "Foldkit" << false << QStringList{"Foldkit"};
    QTest::newRow("no library part") << ".MyCtrl_FileBox" << false << QStringList{"MyCtrl_FileBox"};
    QTest::newRow("not a control library")
        << "Bogus.MyCtrl_FileBox" << true << QStringList{"Bogus"};
}

void TestControlLoader::failures()
{
    QFETCH(QString, progId);
    QFETCH(bool, searchTemporaryFolder);
    QFETCH(QStringList, mentions);

    if (searchTemporaryFolder) {
        // Named so that a search for the library "Bogus" finds it, while its text content cannot
        // load as a library.
        QFile bogus(m_dir->filePath(QStringLiteral("libBogus.so")));
        QVERIFY(bogus.open(QIODevice::WriteOnly));
        QVERIFY(bogus.write("not a library") > 0);
        bogus.close();
        qputenv("WQS_BIN_DIR", QFile::encodeName(m_dir->path()));
    }

    QWidget parent;
    QString error;
    int number = 0;
    QCOMPARE(ControlLoader::createControl(progId, &parent, &error, &number), nullptr);
    // Each row, whatever its cause, reports the same CannotCreateObject number and the same lead
    // phrase.
    QCOMPARE(number, ControlLoader::CannotCreateObject);
    QVERIFY(error.startsWith(QStringLiteral("オブジェクトを作成できません。")));
    for (const QString& mention : mentions)
        QVERIFY2(error.contains(mention), qPrintable(error));
    // A failed creation leaves no widget under the parent.
    QVERIFY(parent.findChildren<QWidget*>().isEmpty());
}

QTEST_MAIN(TestControlLoader)
#include "tst_filebox_loader.moc"
