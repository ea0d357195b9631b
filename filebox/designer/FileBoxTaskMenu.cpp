/*
 * Adds one action to Designer's task menu for a file box, which is also its preferred edit action.
 * The action opens the "File" property dialog modally on that box. When the box sits in a form
 * window, property writes go through the form's cursor.
 */
#include "FileBoxTaskMenu.h"

#include "FilePropertyDialog.h"
#include "FilePropertyPage.h"
#include "MyCtrl_FileBox.h"

#include <QAction>
#include <QtDesigner/QDesignerFormWindowCursorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>

FileBoxTaskMenu::FileBoxTaskMenu(MyCtrl_FileBox* box, QObject* parent)
    : QObject(parent), m_box(box),
      m_editAction(new QAction(QStringLiteral("プロパティ ページ「File」..."), this))
{
    // The menu keeps its box in a QPointer. If the box is deleted while the menu still exists,
    // m_box turns null and editFilePage does nothing.
    connect(m_editAction, &QAction::triggered, this, &FileBoxTaskMenu::editFilePage);
}

QAction* FileBoxTaskMenu::preferredEditAction() const
{
    return m_editAction;
}

QList<QAction*> FileBoxTaskMenu::taskActions() const
{
    return {m_editAction};
}

void FileBoxTaskMenu::editFilePage()
{
    if (!m_box)
        return;
    FilePropertyDialog dialog({m_box.data()}, m_box->window());
    // Through the form window, so the designer records the change (undo, saving).
    if (QDesignerFormWindowInterface* form =
            QDesignerFormWindowInterface::findFormWindow(m_box.data())) {
        dialog.page()->setPropertyWriter(
            [form](QObject* object, const QString& name, const QVariant& value) {
                // Only widget objects can be set through the cursor; any other object is skipped
                // without being written.
                if (auto* widget = qobject_cast<QWidget*>(object))
                    form->cursor()->setWidgetProperty(widget, name, value);
            });
    }
    dialog.exec();
}
