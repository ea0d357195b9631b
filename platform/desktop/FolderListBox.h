#pragma once

#include <QListWidget>

// A folder list: the folders from the root down to the open one, then the
// folders inside it; a double click or Enter opens a folder.
class FolderListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FolderListBox(QWidget* parent = nullptr);

    // The open folder, full, without a trailing separator except for the root.
    QString path() const { return m_path; }
    // Opens the folder (relative paths count from the current folder); false
    // when it is missing or unreadable. A move emits pathChanged.
    bool setPath(const QString& path);

Q_SIGNALS:
    void pathChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();
    QString m_path;
};
