#pragma once

#include "FoldkitExport.h"

#include <QComboBox>
#include <QStringList>
#include <functional>

// The drive list. There are no drive letters here: it offers the roots of the
// mounted volumes, and the drive of a path is the volume that holds it.
class FOLDKIT_EXPORT DriveList : public QComboBox {
    Q_OBJECT

public:
    using VolumeSource = std::function<QStringList()>;

    explicit DriveList(QWidget* parent = nullptr);

    // The root of the chosen volume.
    QString drive() const;
    // Chooses the volume with this root when it can be read; false leaves the list
    // where it is. A real move emits driveChanged.
    bool setDrive(const QString& root);
    // Shows the volume without checking it and without emitting driveChanged.
    void showDrive(const QString& root);

    // The root of the listed volume that holds path (relative paths count from the
    // current folder).
    static QString volumeOf(const QString& path);
    static bool isReady(const QString& root);
    static QStringList volumes();
    // Replaces the mounted volumes by a fixed list (tests); an empty function
    // restores the real ones.
    static void setVolumeSource(VolumeSource source);

    void showPopup() override;

Q_SIGNALS:
    void driveChanged();

private:
    void fill();
    int indexOfRoot(const QString& root) const;
    int addRoot(const QString& root);

    bool m_filling = false;
};
