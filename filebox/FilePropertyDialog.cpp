/*
 * Puts the File property page in a tab with OK, キャンセル and 適用. The page's changedChanged signal
 * enables or disables 適用. Applying writes the page's values to the objects and resets the page's
 * changed flag. OK applies any pending edits before it closes the dialog.
 */
#include "FilePropertyDialog.h"

#include "FilePropertyPage.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// The page is created without a parent; addTab below reparents it into the tab widget.
FilePropertyDialog::FilePropertyDialog(const QList<QObject*>& objects, QWidget* parent)
    : QDialog(parent), m_page(new FilePropertyPage)
{
    setWindowTitle(QStringLiteral("プロパティ ページ"));

    auto* tabs = new QTabWidget(this);
    tabs->addTab(m_page, m_page->windowTitle());

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_apply = buttons->addButton(QStringLiteral("適用"), QDialogButtonBox::ApplyRole);
    m_apply->setObjectName(QStringLiteral("applyButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, &FilePropertyDialog::apply);
    // From here on, 適用 follows the page's changed flag.
    connect(m_page, &FilePropertyPage::changedChanged, m_apply, &QPushButton::setEnabled);

    // The button starts disabled and is enabled only when changedChanged reports true.
    m_apply->setEnabled(false);
    m_page->setSelectedObjects(objects);
}

void FilePropertyDialog::accept()
{
    // OK writes values only when the page holds edits that have not been applied.
    if (m_page->isChanged())
        apply();
    QDialog::accept();
}

void FilePropertyDialog::apply()
{
    m_page->applyChanges();
    // Resetting the flag emits changedChanged(false), which disables 適用 again.
    m_page->setChanged(false);
}
