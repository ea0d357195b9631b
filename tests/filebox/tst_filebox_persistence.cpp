/*
 * Tests how the file box saves its properties to a container's property bag and restores them, and
 * the map form used by propertyMap and setPropertyMap. RecordingBag passes every call to the base
 * bag and keeps the key names in call order, so the tests can check which keys are read or written
 * and in what order. The cases cover which values count as defaults and are left out, how a
 * restored font and colours reach the child widgets, and which stored colour forms are accepted.
 * Each test gets a fresh folder tree, a current folder, "/" as the only volume and a host widget
 * that owns the boxes.
 */
#include "FileBoxFixture.h"
#include "FoldkitVariantBag.h"

#include <QTemporaryDir>
#include <memory>

namespace {

// Notes every key in the order the control asks for it.
class RecordingBag : public FoldkitVariantBag {
public:
    using FoldkitVariantBag::FoldkitVariantBag;

    // Records the name and then returns the base bag's answer unchanged, so recording never alters
    // what the control reads.
    QVariant ReadProperty(const QString& name, const QVariant& defaultValue) override
    {
        reads << name;
        return FoldkitVariantBag::ReadProperty(name, defaultValue);
    }
    // Each call is recorded, even when the base bag leaves the value out: on a fresh box six names
    // are written, while a saved bag holds only the changed keys.
    void WriteProperty(const QString& name, const QVariant& value,
                       const QVariant& defaultValue) override
    {
        writes << name;
        FoldkitVariantBag::WriteProperty(name, value, defaultValue);
    }

    // In call order with repeats kept, so a key read once for each widget appears that many times.
    QStringList reads;
    QStringList writes;
};

} // namespace

// Saving and restoring the control's properties through the container's bag.
class TestFileBoxPersistence : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void roundTrip();
    void defaultsAreNotStored_data();
    void defaultsAreNotStored();
    void readAndSaveOrder();
    void emptyNameComesBackEmpty();
    void fontAndColoursReachEveryList();
    void valuesFromOtherStores_data();
    void valuesFromOtherStores();

private:
    QString tmp(const QString& relative) const { return m_dir->filePath(relative); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CurrentFolder> m_cwd;
    std::unique_ptr<FakeVolumes> m_volumes;
    std::unique_ptr<QWidget> m_host;
};

void TestFileBoxPersistence::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Folder a holds one .mdb file; folder b holds another .mdb file and a .txt file, which lets
    // the pattern filter be seen.
    QVERIFY(makeTree(m_dir->path(), {"a/", "b/", "a/db.mdb", "b/other.mdb", "b/notes.txt"}));
    m_cwd = std::make_unique<CurrentFolder>(m_dir->path());
    m_volumes = std::make_unique<FakeVolumes>(QStringList{QStringLiteral("/")});
    m_host = std::make_unique<QWidget>();
}

void TestFileBoxPersistence::cleanup()
{
    m_host.reset();
    m_volumes.reset();
    m_cwd.reset();
    m_dir.reset();
}

void TestFileBoxPersistence::roundTrip()
{
    auto* saved = new MyCtrl_FileBox(m_host.get());
    saved->setPattern(QStringLiteral("*.mdb"));
    saved->setMn_Path(tmp(QStringLiteral("a")));
    saved->setMn_FileName(QStringLiteral("FileName"));
    FoldkitVariantBag bag;
    saved->writeProperties(bag);
    // QVariantMap keys come sorted, and the upper-case "P" sorts before the lower-case "m". Font
    // and colours are absent because they were left at their defaults.
    QCOMPARE(bag.values().keys(), (QStringList{"Pattern", "mn_FileName", "mn_Path"}));

    auto* restored = new MyCtrl_FileBox(m_host.get());
    QVERIFY(restored->mn_Path().isEmpty());
    // The lists are put on folder b first, so the test can show that reading the bag does not move
    // them.
    restored->setMn_Path(tmp(QStringLiteral("b")));
    restored->readProperties(bag);

    QCOMPARE(restored->Pattern(), QStringLiteral("*.mdb"));
    QCOMPARE(restored->mn_Path(), tmp(QStringLiteral("a/")));
    QCOMPARE(restored->mn_FileName(), QStringLiteral("FileName"));
    QCOMPARE(text1(*restored)->text(), QStringLiteral("FileName"));
    // The lists stay where they were until the host sets the folder.
    QCOMPARE(dir1(*restored)->path(), tmp(QStringLiteral("b")));
    // The restored "*.mdb" pattern already filters b's files down to other.mdb, although the
    // folder itself stayed on b.
    QCOMPARE(file1(*restored)->fileNames(), QStringList{"other.mdb"});
}

void TestFileBoxPersistence::defaultsAreNotStored_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    // The keys that propertyMap must hold afterwards, in map order.
    QTest::addColumn<QStringList>("stored");

    QTest::newRow("nothing changed") << "" << QVariant() << QStringList{};
    // A pattern set back to "*.*" counts as the default again and is not stored.
    QTest::newRow("pattern back to *.*") << "Pattern" << QVariant("*.*") << QStringList{};
    QTest::newRow("another pattern") << "Pattern" << QVariant("*.mdb") << QStringList{"Pattern"};
    // An empty file name is the default, so it is not stored.
    QTest::newRow("empty file name") << "mn_FileName" << QVariant("") << QStringList{};
    QTest::newRow("another font") << "Font" << QVariant(QFont("Serif", 31)) << QStringList{"Font"};
    QTest::newRow("another back colour")
        << "BackColor" << QVariant(QColor(1, 2, 3)) << QStringList{"BackColor"};
    QTest::newRow("another text colour")
        << "ForeColor" << QVariant(QColor(4, 5, 6)) << QStringList{"ForeColor"};
}

void TestFileBoxPersistence::defaultsAreNotStored()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(QStringList, stored);

    auto* box = new MyCtrl_FileBox(m_host.get());
    // Every row starts from a pattern that was changed and then set back, so storing depends on
    // the current value and not on whether the pattern was ever set.
    box->setPattern(QStringLiteral("*.txt"));
    box->setPattern(QStringLiteral("*.*"));
    if (!property.isEmpty())
        QVERIFY(box->setProperty(property.toLatin1().constData(), value));
    QCOMPARE(box->propertyMap().keys(), stored);
}

void TestFileBoxPersistence::readAndSaveOrder()
{
    auto* box = new MyCtrl_FileBox(m_host.get());
    RecordingBag bag;
    // A fresh box writes all six names in a fixed order: font, the three file properties, then the
    // two colours.
    box->writeProperties(bag);
    QCOMPARE(bag.writes,
             (QStringList{"Font", "Pattern", "mn_Path", "mn_FileName", "BackColor", "ForeColor"}));

    // Reading the same bag gives 17 reads: Font 5 times, Pattern once, mn_FileName twice, mn_Path
    // once, then each colour 4 times.
    box->readProperties(bag);
    // The font goes to the control and its four lists, the name first to the box and
    // then to the stored name, each colour to the four lists.
    QCOMPARE(bag.reads,
             (QStringList{"Font", "Font", "Font", "Font", "Font", "Pattern", "mn_FileName",
                          "mn_Path", "mn_FileName", "BackColor", "BackColor", "BackColor",
                          "BackColor", "ForeColor", "ForeColor", "ForeColor", "ForeColor"}));
}

void TestFileBoxPersistence::emptyNameComesBackEmpty()
{
    auto* saved = new MyCtrl_FileBox(m_host.get());
    // An empty name is the default, so the bag ends up without mn_FileName.
    saved->setMn_FileName(QString());
    FoldkitVariantBag bag;
    saved->writeProperties(bag);

    auto* restored = new MyCtrl_FileBox(m_host.get());
    restored->setMn_FileName(QStringLiteral("typed.mdb"));
    // The missing key restores the empty default and overwrites "typed.mdb" in both the box and
    // the stored name, instead of keeping what was there.
    restored->readProperties(bag);
    QCOMPARE(text1(*restored)->text(), QString());
    QCOMPARE(restored->mn_FileName(), QString());
}

void TestFileBoxPersistence::fontAndColoursReachEveryList()
{
    const QFont ambient(QStringLiteral("Serif"), 23);
    // The host's font is set before the box is created, and initProperties takes it up as the
    // box's font.
    m_host->setFont(ambient);
    auto* fresh = new MyCtrl_FileBox(m_host.get());
    fresh->initProperties();
    QCOMPARE(fresh->Font(), ambient);
    // A font that equals the ambient one counts as a default and is not stored.
    QVERIFY(!fresh->propertyMap().contains(QStringLiteral("Font")));

    const QFont own(QStringLiteral("Monospace"), 17);
    FoldkitVariantBag bag({{QStringLiteral("Font"), own},
                           {QStringLiteral("BackColor"), QColor(Qt::darkBlue)},
                           {QStringLiteral("ForeColor"), QColor(Qt::yellow)}});
    auto* box = new MyCtrl_FileBox(m_host.get());
    box->readProperties(bag);
    QCOMPARE(box->Font(), own);
    // The font reaches all four child widgets, BackColor becomes their Base colour and ForeColor
    // their Text colour.
    for (QWidget* widget : QList<QWidget*>{drive1(*box), dir1(*box), file1(*box), text1(*box)}) {
        QCOMPARE(widget->font(), own);
        QCOMPARE(widget->palette().color(QPalette::Base), QColor(Qt::darkBlue));
        QCOMPARE(widget->palette().color(QPalette::Text), QColor(Qt::yellow));
    }

    // Setting the font shows at once, not only after the next load.
    const QFont later(QStringLiteral("Sans"), 13);
    // Setting the font at run time reaches the children at once.
    box->setProperty("Font", later);
    QCOMPARE(text1(*box)->font(), later);
    QCOMPARE(file1(*box)->font(), later);
}

void TestFileBoxPersistence::valuesFromOtherStores_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QColor>("colour");

    // The palette colours the system-colour rows and the unreadable row expect.
    const QPalette palette = QGuiApplication::palette();
    // System colours given with the high bit set, once as unsigned and once as 64-bit, resolve to
    // the palette colours that the row names.
    QTest::newRow("system window background")
        << QVariant(0x80000005u) << palette.color(QPalette::Base);
    QTest::newRow("system window text")
        << QVariant(qint64(0x80000008)) << palette.color(QPalette::Text);
    // Integers are read as 0x00BBGGRR, so the low byte is red: 0x000000FF gives (255, 0, 0) and
    // 0x00FF0000 gives (0, 0, 255).
    QTest::newRow("red as 0x00BBGGRR") << QVariant(0x000000FF) << QColor(255, 0, 0);
    QTest::newRow("blue as 0x00BBGGRR") << QVariant(0x00FF0000) << QColor(0, 0, 255);
    QTest::newRow("colour name") << QVariant("#00ff00") << QColor(0, 255, 0);
    // Text that does not name a colour falls back to the palette's Base colour.
    QTest::newRow("unreadable text") << QVariant("no colour") << palette.color(QPalette::Base);
}

void TestFileBoxPersistence::valuesFromOtherStores()
{
    QFETCH(QVariant, stored);
    QFETCH(QColor, colour);

    auto* box = new MyCtrl_FileBox(m_host.get());
    // A map holding only BackColor is enough to set the colour on the box and on its file list.
    box->setPropertyMap({{QStringLiteral("BackColor"), stored}});
    QCOMPARE(box->BackColor(), colour);
    QCOMPARE(file1(*box)->palette().color(QPalette::Base), colour);
}

QTEST_MAIN(TestFileBoxPersistence)
#include "tst_filebox_persistence.moc"
