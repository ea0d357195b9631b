/*
 * Loads the form designer plugin as a shared library and checks what it provides: the widget it
 * creates, its task menu edit through the file property dialog, and a form built from a
 * uic-generated class. initTestCase must run first, since the other tests use the plugin it
 * stores.
 */
#include "FilePropertyDialog.h"
#include "FilePropertyPage.h"
#include "MyCtrl_FileBox.h"
#include "ui_FileBoxForm.h"

#include <QApplication>
#include <QLineEdit>
#include <QPluginLoader>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionManager>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace {

// The designer's core, as far as plugins see it.
class DesignerCore : public QDesignerFormEditorInterface {
public:
    using QDesignerFormEditorInterface::setExtensionManager;
};

} // namespace

// The form designer plugin, loaded as the designer loads it, and forms made with it.
class TestFileBoxDesigner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pluginCreatesFileBox();
    void taskMenuEditsFilePage();
    void formFileSetsProperties();

private:
    QPluginLoader m_loader;
    QDesignerCustomWidgetInterface* m_plugin = nullptr;
};

void TestFileBoxDesigner::initTestCase()
{
    // QPluginLoader supplies the platform's library suffix, so the path is given without one.
    m_loader.setFileName(qEnvironmentVariable("WQS_BIN_DIR") +
                         QStringLiteral("/designer/foldkit_designer"));
    m_plugin = qobject_cast<QDesignerCustomWidgetInterface*>(m_loader.instance());
    // If loading or the cast fails, the loader's error text becomes the failure message.
    QVERIFY2(m_plugin, qPrintable(m_loader.errorString()));
}

void TestFileBoxDesigner::pluginCreatesFileBox()
{
    QCOMPARE(m_plugin->name(), QStringLiteral("MyCtrl_FileBox"));
    QCOMPARE(m_plugin->includeFile(), QStringLiteral("MyCtrl_FileBox.h"));
    QVERIFY(!m_plugin->isContainer());
    QVERIFY(m_plugin->domXml().contains(QStringLiteral("class=\"MyCtrl_FileBox\"")));
    QWidget parent;
    QWidget* widget = m_plugin->createWidget(&parent);
    QVERIFY(qobject_cast<MyCtrl_FileBox*>(widget));
    QCOMPARE(widget->parentWidget(), &parent);
}

void TestFileBoxDesigner::taskMenuEditsFilePage()
{
    DesignerCore core;
    // The extension manager is a child of core and is freed with it; the plugin is initialised
    // after this, because the task menu looked up below comes through that manager.
    core.setExtensionManager(new QExtensionManager(&core));
    m_plugin->initialize(&core);
    QVERIFY(m_plugin->isInitialized());

    MyCtrl_FileBox box;
    box.setPattern(QStringLiteral("*.mdb"));
    auto* menu = qt_extension<QDesignerTaskMenuExtension*>(core.extensionManager(), &box);
    QVERIFY(menu);
    QCOMPARE(menu->taskActions().size(), 1);
    QVERIFY(menu->preferredEditAction());

    QString shownPattern;
    // The edit action runs its dialog modally and blocks, so a zero timer fires inside that loop.
    // It reads the page's pattern, types a new one and presses OK. If no dialog is up, nothing
    // changes and both checks fail.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<FilePropertyDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shownPattern = dialog->page()->findChild<QLineEdit*>(QStringLiteral("txtPattern"))->text();
        dialog->page()
            ->findChild<QLineEdit*>(QStringLiteral("txtPattern"))
            ->setText(QStringLiteral("*.bak"));
        dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    menu->preferredEditAction()->trigger();

    QCOMPARE(shownPattern, QStringLiteral("*.mdb"));
    // Pressing OK writes the edited pattern back to the box.
    QCOMPARE(box.Pattern(), QStringLiteral("*.bak"));
}

void TestFileBoxDesigner::formFileSetsProperties()
{
    QWidget form;
    Ui::FileBoxForm ui;
    // setupUi applies the values stored in the form file, so the checks read what that file holds.
    ui.setupUi(&form);
    QCOMPARE(ui.MyCtrl_FileBox1->Pattern(), QStringLiteral("*.mdb"));
    QCOMPARE(ui.MyCtrl_FileBox1->mn_FileName(), QStringLiteral("WQSD13.MDB"));
    QCOMPARE(ui.MyCtrl_FileBox1->BackColor(), QColor(192, 255, 192));
}

QTEST_MAIN(TestFileBoxDesigner)
#include "tst_filebox_designer.moc"
