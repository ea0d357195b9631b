#pragma once

#include <QObject>
#include <QPointer>
#include <QtDesigner/QDesignerTaskMenuExtension>

class MyCtrl_FileBox;
class QAction;

// Task menu entry that opens the "File" page for the file box it was opened on.
class FileBoxTaskMenu : public QObject, public QDesignerTaskMenuExtension {
    Q_OBJECT
    Q_INTERFACES(QDesignerTaskMenuExtension)

public:
    FileBoxTaskMenu(MyCtrl_FileBox* box, QObject* parent);

    QAction* preferredEditAction() const override;
    QList<QAction*> taskActions() const override;

private:
    void editFilePage();

    QPointer<MyCtrl_FileBox> m_box;
    QAction* m_editAction;
};
