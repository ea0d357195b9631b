#pragma once

#include "FoldkitExport.h"

#include <QListWidget>

// The folder list: the folders from the root down to the open folder, then the
// folders inside it. A double click or Enter opens a folder.
class FOLDKIT_EXPORT FolderList : public QListWidget {
    Q_OBJECT

public:
    explicit FolderList(QWidget* parent = nullptr);

    // Full path of the open folder, without a trailing separator except for the root.
    QString path() const { return m_path; }
    // Opens the folder (relative paths count from the current folder); false when it
    // is missing or cannot be read. A real move emits pathChanged.
    bool setPath(const QString& path);
    // Opens the folder of the given row, as a double click does.
    bool openRow(int row);
    // Full path of the folder shown in a row.
    QString pathAt(int row) const;

    // How a path names a folder once relative parts and letter case are settled.
    static QString fullPath(const QString& path);

Q_SIGNALS:
    void pathChanged();
    // The user picked a row, with the mouse or the keys.
    void folderClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();

    QString m_path;
    bool m_filling = false;
};
