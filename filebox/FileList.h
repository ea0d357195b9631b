#pragma once

#include "FoldkitExport.h"

#include <QListWidget>

// The file list: the files of one folder whose names match the pattern.
class FOLDKIT_EXPORT FileList : public QListWidget {
    Q_OBJECT

public:
    explicit FileList(QWidget* parent = nullptr);

    QString path() const { return m_path; }
    // Lists the folder again; false when it is missing or cannot be read.
    bool setPath(const QString& path);

    // Several patterns are separated by ";", as in "*.mdb;*.bak".
    QString pattern() const { return m_pattern; }
    void setPattern(const QString& pattern);

    QStringList fileNames() const;

Q_SIGNALS:
    // The user picked a file, with the mouse or the keys; name is without folder.
    void fileClicked(const QString& name);

private:
    void fill();

    QString m_path;
    QString m_pattern = QStringLiteral("*.*");
    bool m_filling = false;
};
