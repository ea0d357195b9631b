/*
 * Edits three string properties, Pattern, mn_Path and mn_FileName, of the first selected object in
 * three labelled line edits. setSelectedObjects fills the boxes from that object. Any edit sets
 * the Changed flag, which is reported through changedChanged. applyChanges writes the boxes back,
 * either through a writer supplied by the host or through QObject::setProperty.
 */
#include "FilePropertyPage.h"

#include "platform/desktop/Twips.h"

#include <QLabel>
#include <QLineEdit>

FilePropertyPage::FilePropertyPage(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("File"));
    // Created in tab order: each label before its box.
    m_pattern = addBox(QStringLiteral("Pattern"), QStringLiteral("Pattern:"), 120, 370);
    m_path = addBox(QStringLiteral("mn_Path"), QStringLiteral("mn_Path:"), 770, 1020);
    m_fileName = addBox(QStringLiteral("mn_FileName"), QStringLiteral("mn_FileName:"), 1420, 1670);
    // The page is sized so the three label-and-box pairs fit, the last box ending at 1670 + 330.
    setMinimumSize(twips::size(2880, 2120));
}

QLineEdit* FilePropertyPage::addBox(const QString& name, const QString& label, int labelTop,
                                    int boxTop)
{
    auto* caption = new QLabel(label, this);
    // For example, the name Pattern gives "lblPattern" for the label and "txtPattern" for the box.
    caption->setObjectName(QStringLiteral("lbl") + name);
    caption->setGeometry(twips::rect(90, labelTop, 2700, 240));
    auto* box = new QLineEdit(this);
    box->setObjectName(QStringLiteral("txt") + name);
    box->setGeometry(twips::rect(90, boxTop, 2700, 330));
    // The buddy lets the label's mnemonic move the focus to the box.
    caption->setBuddy(box);
    // Edits made by code count as well, because textChanged fires for setText.
    connect(box, &QLineEdit::textChanged, this, [this] { setChanged(true); });
    return box;
}

void FilePropertyPage::setSelectedObjects(const QList<QObject*>& objects)
{
    // QPointer entries turn null when an object is deleted, so a stale selection is never
    // dereferenced.
    m_objects.clear();
    for (QObject* object : objects)
        m_objects << QPointer<QObject>(object);
    QObject* first = m_objects.isEmpty() ? nullptr : m_objects.first().data();
    // An empty selection leaves the boxes showing whatever they held before.
    if (!first)
        return;
    m_fileName->setText(first->property("mn_FileName").toString());
    m_path->setText(first->property("mn_Path").toString());
    m_pattern->setText(first->property("Pattern").toString());
}

QList<QObject*> FilePropertyPage::selectedObjects() const
{
    QList<QObject*> objects;
    for (const QPointer<QObject>& object : m_objects) {
        // Deleted objects are skipped, so the result can be shorter than the list that was set.
        if (object)
            objects << object.data();
    }
    return objects;
}

void FilePropertyPage::applyChanges()
{
    QObject* first = m_objects.isEmpty() ? nullptr : m_objects.first().data();
    // If there is no selection, or the first object has been deleted, nothing is written.
    if (!first)
        return;
    writeProperty(first, "mn_FileName", m_fileName->text());
    writeProperty(first, "mn_Path", m_path->text());
    writeProperty(first, "Pattern", m_pattern->text());
}

void FilePropertyPage::setChanged(bool changed)
{
    // The signal fires only on a real change, so the host's button is not toggled needlessly.
    if (m_changed == changed)
        return;
    m_changed = changed;
    Q_EMIT changedChanged(changed);
}

void FilePropertyPage::setPropertyWriter(PropertyWriter writer)
{
    m_writer = std::move(writer);
}

void FilePropertyPage::writeProperty(QObject* object, const char* name, const QVariant& value)
{
    // Without a writer, setProperty is used; on an object that does not declare the property it
    // adds a dynamic property.
    if (m_writer)
        m_writer(object, QString::fromLatin1(name), value);
    else
        object->setProperty(name, value);
}
