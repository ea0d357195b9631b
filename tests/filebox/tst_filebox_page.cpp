/*
 * Tests the property page that edits a file box's Pattern, mn_Path and mn_FileName, and the dialog
 * that hosts it. init builds a temporary folder tree, a CurrentFolder on it, FakeVolumes with the
 * single root "/", and a host widget that owns two file boxes with different settings.
 * setSelectedObjects fills the three boxes from the first object and marks the page changed.
 * applyChanges writes the boxes back to that first object only, through property names, so any
 * QObject with those properties works. The dialog drives the same page with its Apply, OK and
 * Cancel buttons.
 */
#include "FileBoxFixture.h"
#include "FilePropertyDialog.h"
#include "FilePropertyPage.h"
#include "platform/desktop/Twips.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

// The "File" property page and the dialog that hosts it.
class TestFilePropertyPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void fillsFromFirstSelected();
    void appliesToFirstSelectedOnly();
    void typingMarksChanged_data();
    void typingMarksChanged();
    void emptyPathFollowsControlRules();
    void worksWithAnyObjectByName();
    void dialogButtons();

private:
    // Absolute path of an entry inside the temporary folder.
    QString tmp(const QString& relative) const { return m_dir->filePath(relative); }
    // Finds one of the page's line edits by object name; it returns null when there is none.
    QLineEdit* box(QWidget& page, const char* name) const
    {
        return page.findChild<QLineEdit*>(QLatin1String(name));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CurrentFolder> m_cwd;
    // Built with "/" as the only volume, the root the empty-path test expects to end on.
    std::unique_ptr<FakeVolumes> m_volumes;
    // Owns both file boxes, so the raw pointers below are only valid between init and cleanup.
    std::unique_ptr<QWidget> m_host;
    MyCtrl_FileBox* m_first = nullptr;
    MyCtrl_FileBox* m_second = nullptr;
};

void TestFilePropertyPage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // MyDoc holds db.mdb, so the first box's name points at a file that exists.
    QVERIFY(makeTree(m_dir->path(), {"MyDoc/", "other/", "MyDoc/db.mdb"}));
    m_cwd = std::make_unique<CurrentFolder>(m_dir->path());
    m_volumes = std::make_unique<FakeVolumes>(QStringList{QStringLiteral("/")});
    m_host = std::make_unique<QWidget>();
    m_first = new MyCtrl_FileBox(m_host.get());
    m_first->setPattern(QStringLiteral("*.mdb"));
    // Given without a trailing separator; the control reports it with one, as
    // fillsFromFirstSelected shows.
    m_first->setMn_Path(tmp(QStringLiteral("MyDoc")));
    m_first->setMn_FileName(QStringLiteral("db.mdb"));
    m_second = new MyCtrl_FileBox(m_host.get());
    m_second->setPattern(QStringLiteral("*.txt"));
    m_second->setMn_Path(tmp(QStringLiteral("other")));
    m_second->setMn_FileName(QStringLiteral("second.txt"));
}

void TestFilePropertyPage::cleanup()
{
    // Torn down in reverse order of creation: the host and its boxes go first, then the fake
    // volumes, the folder and the directory.
    m_host.reset();
    m_volumes.reset();
    m_cwd.reset();
    m_dir.reset();
}

void TestFilePropertyPage::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Given in twips and converted with twips::rect, so the comparison holds at any screen
    // resolution.
    QTest::addColumn<QRect>("twipsRect");
    // Object name of the next widget in the focus chain; left empty for the last box, which is not
    // checked.
    QTest::addColumn<QString>("next");

    // Each label-and-box pair sits 650 twips below the one before: labels at y 120, 770 and 1420
    // with height 240, boxes at 370, 1020 and 1670 with height 330.
    QTest::newRow("lblPattern") << "lblPattern"
                                << "Pattern:" << QRect(90, 120, 2700, 240) << "txtPattern";
    QTest::newRow("txtPattern") << "txtPattern"
                                << "" << QRect(90, 370, 2700, 330) << "lblmn_Path";
    QTest::newRow("lblmn_Path") << "lblmn_Path"
                                << "mn_Path:" << QRect(90, 770, 2700, 240) << "txtmn_Path";
    QTest::newRow("txtmn_Path") << "txtmn_Path"
                                << "" << QRect(90, 1020, 2700, 330) << "lblmn_FileName";
    QTest::newRow("lblmn_FileName")
        << "lblmn_FileName"
        << "mn_FileName:" << QRect(90, 1420, 2700, 240) << "txtmn_FileName";
    QTest::newRow("txtmn_FileName") << "txtmn_FileName"
                                    << "" << QRect(90, 1670, 2700, 330) << "";
}

void TestFilePropertyPage::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, twipsRect);
    QFETCH(QString, next);

    FilePropertyPage page;
    QCOMPARE(page.windowTitle(), QStringLiteral("File"));
    auto* widget = page.findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(),
             twips::rect(twipsRect.x(), twipsRect.y(), twipsRect.width(), twipsRect.height()));
    // Only labels have their text compared, so the text column stays empty for the boxes.
    if (auto* label = qobject_cast<QLabel*>(widget))
        QCOMPARE(label->text(), text);
    // Tab order: each label, then its box.
    if (!next.isEmpty())
        QCOMPARE(widget->nextInFocusChain()->objectName(), next);
}

void TestFilePropertyPage::fillsFromFirstSelected()
{
    FilePropertyPage page;
    // The spy is attached before the selection is set, so the change raised by filling the boxes
    // is counted.
    QSignalSpy changed(&page, &FilePropertyPage::changedChanged);
    page.setSelectedObjects({m_first, m_second});

    QCOMPARE(box(page, "txtPattern")->text(), QStringLiteral("*.mdb"));
    // The path box shows the folder with the trailing separator that the control adds.
    QCOMPARE(box(page, "txtmn_Path")->text(), tmp(QStringLiteral("MyDoc/")));
    QCOMPARE(box(page, "txtmn_FileName")->text(), QStringLiteral("db.mdb"));
    // Filling the boxes counts as a change, so the host's Apply is enabled.
    QVERIFY(page.isChanged());
    // Filling three boxes emits changedChanged once, not once per box.
    QCOMPARE(changed.count(), 1);
}

void TestFilePropertyPage::appliesToFirstSelectedOnly()
{
    FilePropertyPage page;
    page.setSelectedObjects({m_first, m_second});
    box(page, "txtPattern")->setText(QStringLiteral("*.bak"));
    box(page, "txtmn_Path")->setText(tmp(QStringLiteral("other")));
    box(page, "txtmn_FileName")->setText(QStringLiteral("new.bak"));

    page.applyChanges();

    QCOMPARE(m_first->Pattern(), QStringLiteral("*.bak"));
    QCOMPARE(m_first->mn_Path(), tmp(QStringLiteral("other/")));
    QCOMPARE(m_first->mn_FileName(), QStringLiteral("new.bak"));
    // dir1 gives the box's folder list, which follows the new path at once and reports it without
    // the separator.
    QCOMPARE(dir1(*m_first)->path(), tmp(QStringLiteral("other")));
    // The second box was already on "other", so only its pattern and name show that it was left
    // alone.
    QCOMPARE(m_second->Pattern(), QStringLiteral("*.txt"));
    QCOMPARE(m_second->mn_Path(), tmp(QStringLiteral("other/")));
    QCOMPARE(m_second->mn_FileName(), QStringLiteral("second.txt"));
}

void TestFilePropertyPage::typingMarksChanged_data()
{
    QTest::addColumn<QString>("boxName");
    QTest::newRow("pattern") << "txtPattern";
    QTest::newRow("path") << "txtmn_Path";
    QTest::newRow("file name") << "txtmn_FileName";
}

void TestFilePropertyPage::typingMarksChanged()
{
    QFETCH(QString, boxName);

    FilePropertyPage page;
    page.setSelectedObjects({m_first});
    // Clears the flag raised by filling, and the spy is made only afterwards, so its one signal
    // comes from typing alone.
    page.setChanged(false);
    QSignalSpy changed(&page, &FilePropertyPage::changedChanged);

    // Types a single character into the box that this row names.
    QTest::keyClicks(box(page, boxName.toLatin1().constData()), QStringLiteral("x"));
    QVERIFY(page.isChanged());
    QCOMPARE(changed.count(), 1);
    // The signal carries the new state, true.
    QCOMPARE(changed.first().first().toBool(), true);
}

void TestFilePropertyPage::emptyPathFollowsControlRules()
{
    FilePropertyPage page;
    page.setSelectedObjects({m_first});
    // Clearing the box makes applyChanges hand the control an empty folder.
    box(page, "txtmn_Path")->clear();
    page.applyChanges();
    // An empty folder ends on the root of the volume shown.
    QCOMPARE(m_first->mn_Path(), QStringLiteral("/"));
    QCOMPARE(dir1(*m_first)->path(), QStringLiteral("/"));
}

void TestFilePropertyPage::worksWithAnyObjectByName()
{
    // A plain QObject with dynamic properties only, to show that the page relies on property names
    // and not on the control's type.
    QObject plain;
    plain.setProperty("mn_FileName", QStringLiteral("a.txt"));
    plain.setProperty("mn_Path", QStringLiteral("somewhere/"));
    plain.setProperty("Pattern", QStringLiteral("*.txt"));

    FilePropertyPage page;
    page.setSelectedObjects({&plain});
    QCOMPARE(box(page, "txtmn_Path")->text(), QStringLiteral("somewhere/"));
    box(page, "txtmn_FileName")->setText(QStringLiteral("b.txt"));
    page.applyChanges();
    QCOMPARE(plain.property("mn_FileName").toString(), QStringLiteral("b.txt"));
    // The unedited Pattern keeps its value through the apply.
    QCOMPARE(plain.property("Pattern").toString(), QStringLiteral("*.txt"));
}

void TestFilePropertyPage::dialogButtons()
{
    // The dialog gets both boxes, but only the first is edited through it.
    FilePropertyDialog dialog({m_first, m_second});
    QPushButton* apply = dialog.findChild<QPushButton*>(QStringLiteral("applyButton"));
    QPushButton* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
    QPushButton* cancel = dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"));
    QVERIFY(apply && ok && cancel);
    QCOMPARE(apply->text(), QStringLiteral("適用"));
    QCOMPARE(cancel->text(), QStringLiteral("キャンセル"));
    // Apply starts enabled, because filling the page already counts as a change.
    QVERIFY(apply->isEnabled());

    box(*dialog.page(), "txtPattern")->setText(QStringLiteral("*.one"));
    apply->click();
    QCOMPARE(m_first->Pattern(), QStringLiteral("*.one"));
    // Applying clears the changed state, which disables Apply until the next edit.
    QVERIFY(!apply->isEnabled());

    box(*dialog.page(), "txtPattern")->setText(QStringLiteral("*.two"));
    QVERIFY(apply->isEnabled());
    // Cancel rejects the dialog without applying the pending "*.two".
    cancel->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(m_first->Pattern(), QStringLiteral("*.one"));

    // OK on the same dialog afterwards applies the pending edit and accepts, and the second box
    // still keeps "*.txt".
    ok->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(m_first->Pattern(), QStringLiteral("*.two"));
    QCOMPARE(m_second->Pattern(), QStringLiteral("*.txt"));
}

QTEST_MAIN(TestFilePropertyPage)
#include "tst_filebox_page.moc"
