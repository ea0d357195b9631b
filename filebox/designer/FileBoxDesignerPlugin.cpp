/*
 * Makes the file box available in Qt Designer. The plugin reports the class name taken from the
 * widget's own meta-object, which matches the class in domXml, and builds a fresh MyCtrl_FileBox
 * for each placement. On its first initialize it registers the factory that adds the "File" page
 * to the task menu. Later calls do nothing, so the factory is registered only once per form
 * editor.
 */
#include "FileBoxDesignerPlugin.h"

#include "FileBoxTaskMenuFactory.h"
#include "MyCtrl_FileBox.h"

#include <QIcon>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionManager>

FileBoxDesignerPlugin::FileBoxDesignerPlugin(QObject* parent) : QObject(parent) {}

QString FileBoxDesignerPlugin::name() const
{
    // The name must equal the class in domXml and in the generated code. Taking it from
    // staticMetaObject keeps it in step if the class is renamed.
    return QLatin1String(MyCtrl_FileBox::staticMetaObject.className());
}

QString FileBoxDesignerPlugin::group() const
{
    return QStringLiteral("Foldkit");
}

QString FileBoxDesignerPlugin::toolTip() const
{
    return QStringLiteral("ドライブ・フォルダ・ファイルの選択");
}

QString FileBoxDesignerPlugin::whatsThis() const
{
    return toolTip();
}

QString FileBoxDesignerPlugin::includeFile() const
{
    return QStringLiteral("MyCtrl_FileBox.h");
}

QIcon FileBoxDesignerPlugin::icon() const
{
    return {};
}

bool FileBoxDesignerPlugin::isContainer() const
{
    return false;
}

QWidget* FileBoxDesignerPlugin::createWidget(QWidget* parent)
{
    return new MyCtrl_FileBox(parent);
}

bool FileBoxDesignerPlugin::isInitialized() const
{
    return m_initialized;
}

void FileBoxDesignerPlugin::initialize(QDesignerFormEditorInterface* core)
{
    if (m_initialized)
        return;
    if (QExtensionManager* manager = core->extensionManager()) {
        // The factory is created with the extension manager as its parent, so the manager's
        // lifetime ends it.
        manager->registerExtensions(new FileBoxTaskMenuFactory(manager),
                                    Q_TYPEID(QDesignerTaskMenuExtension));
    }
    m_initialized = true;
}

QString FileBoxDesignerPlugin::domXml() const
{
    // A new box on a form starts with the object name MyCtrl_FileBox1. The box is not a container,
    // so no child widgets can be dropped into it.
    return QStringLiteral("<ui language=\"c++\">\n"
                          " <widget class=\"MyCtrl_FileBox\" name=\"MyCtrl_FileBox1\"/>\n"
                          "</ui>\n");
}
