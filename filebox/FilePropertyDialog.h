#pragma once

#include "FoldkitExport.h"

#include <QDialog>

class FilePropertyPage;
class QPushButton;

// Shows the "File" page for one or more objects, with OK, キャンセル and 適用.
class FOLDKIT_EXPORT FilePropertyDialog : public QDialog {
    Q_OBJECT

public:
    explicit FilePropertyDialog(const QList<QObject*>& objects, QWidget* parent = nullptr);

    FilePropertyPage* page() const { return m_page; }
    QPushButton* applyButton() const { return m_apply; }

    void accept() override;

private:
    void apply();

    FilePropertyPage* m_page;
    QPushButton* m_apply;
};
