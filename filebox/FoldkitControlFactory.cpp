#include "FoldkitControlFactory.h"

#include "MyCtrl_FileBox.h"

QWidget* FoldkitControlFactory::createControl(const QString& className, QWidget* parent)
{
    // Class names of the identifiers this comes from ignore case.
    if (className.compare(QLatin1String(MyCtrl_FileBox::staticMetaObject.className()),
                          Qt::CaseInsensitive) == 0)
        return new MyCtrl_FileBox(parent);
    return nullptr;
}
