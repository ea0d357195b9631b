#pragma once

#include <QComboBox>

// A drive list for the program's own windows. There are no drive letters here:
// it offers the roots of the mounted volumes, and the drive of a path is the
// volume that holds it.
class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget* parent = nullptr);

    QString drive() const;
    // Chooses the volume that holds path; emits driveChanged when it moves.
    void setDrive(const QString& path);

    static QString volumeOf(const QString& path);

Q_SIGNALS:
    void driveChanged();
};
