/*
 * Tells Designer which objects get a FileBoxTaskMenu. Only task-menu requests for a MyCtrl_FileBox
 * get one.
 */
#include "FileBoxTaskMenuFactory.h"

#include "FileBoxTaskMenu.h"
#include "MyCtrl_FileBox.h"

#include <QtDesigner/QDesignerTaskMenuExtension>

FileBoxTaskMenuFactory::FileBoxTaskMenuFactory(QExtensionManager* parent)
    : QExtensionFactory(parent)
{
}

QObject* FileBoxTaskMenuFactory::createExtension(QObject* object, const QString& iid,
                                                 QObject* parent) const
{
    // Any other extension type, or any object that is not a file box, gets nullptr.
    if (iid != QLatin1String(Q_TYPEID(QDesignerTaskMenuExtension)))
        return nullptr;
    if (auto* box = qobject_cast<MyCtrl_FileBox*>(object))
        return new FileBoxTaskMenu(box, parent);
    return nullptr;
}
