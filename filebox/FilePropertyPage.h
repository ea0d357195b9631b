#pragma once

#include "FoldkitExport.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

// The "File" property page: edits Pattern, mn_Path and mn_FileName of the first
// selected object, addressed by property name so any object with those
// properties will do.
class FOLDKIT_EXPORT FilePropertyPage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Changed READ isChanged WRITE setChanged NOTIFY changedChanged)

public:
    // How a value reaches an object; a form designer passes one that goes through
    // its own undo stack.
    using PropertyWriter =
        std::function<void(QObject* object, const QString& name, const QVariant& value)>;

    explicit FilePropertyPage(QWidget* parent = nullptr);

    // The host tells the page what is being edited; the boxes fill from the first.
    void setSelectedObjects(const QList<QObject*>& objects);
    QList<QObject*> selectedObjects() const;
    // Writes the boxes to the first selected object.
    void applyChanges();

    bool isChanged() const { return m_changed; }
    void setChanged(bool changed);

    void setPropertyWriter(PropertyWriter writer);

Q_SIGNALS:
    // The host enables its Apply button while this is true.
    void changedChanged(bool changed);

private:
    QLineEdit* addBox(const QString& name, const QString& label, int labelTop, int boxTop);
    void writeProperty(QObject* object, const char* name, const QVariant& value);

    QLineEdit* m_pattern;
    QLineEdit* m_path;
    QLineEdit* m_fileName;
    QList<QPointer<QObject>> m_objects;
    PropertyWriter m_writer;
    bool m_changed = false;
};
