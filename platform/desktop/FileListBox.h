#pragma once

#include <QListWidget>

// A file list: the files of one folder whose names match a pattern such as
// "*.mdb", letter case aside.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    QString path() const { return m_path; }
    bool setPath(const QString& path);
    void setPattern(const QString& pattern);
    // Lists the folder again.
    void refresh();

    // The selected name, without folder; empty when none is selected.
    QString fileName() const;
    // Selects a listed name; false when it is not listed.
    bool selectFile(const QString& name);

Q_SIGNALS:
    void fileClicked(const QString& name);
    void fileDoubleClicked(const QString& name);

private:
    QString m_path;
    QString m_pattern = QStringLiteral("*.*");
};
