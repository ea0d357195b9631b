/*
 * Test helpers for the file box control. Three scoped objects each replace one piece of
 * process-wide state for as long as they live: the volume list source, the notice handler and the
 * working folder. Each installs its replacement in the constructor and clears or restores it in
 * the destructor. Lookups find the control's four child widgets by object name, and makeTree
 * builds a folder tree for a test to run in.
 */
#pragma once

#include "DriveList.h"
#include "FileList.h"
#include "FolderList.h"
#include "MyCtrl_FileBox.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QList>
#include <QStringList>
#include <QTest>

// Volumes made of folders of the test, so nothing depends on this machine's
// mounts beyond "/".
class FakeVolumes {
public:
    // The lambda holds its own copy of roots, so later changes to the caller's list do not reach
    // the volume source.
    explicit FakeVolumes(const QStringList& roots)
    {
        DriveList::setVolumeSource([roots] { return roots; });
    }
    ~FakeVolumes() { DriveList::setVolumeSource({}); }
    // Copies are deleted because the destructor clears a process-wide hook, and a copy would clear
    // it while the other object still relied on it.
    FakeVolumes(const FakeVolumes&) = delete;
    FakeVolumes& operator=(const FakeVolumes&) = delete;
};

// Takes the control's notices instead of showing them.
class RecordedNotices {
public:
    struct Notice {
        QString title;
        QString text;
    };

    RecordedNotices()
    {
        // The handler captures this, so the recorder must outlive every notice the control can
        // raise, and a copy would leave the handler pointing at the original.
        MyCtrl_FileBox::setNoticeHandler(
            [this](QWidget*, const QString& text, const QString& title) {
                m_notices.push_back({title, text});
            });
    }
    ~RecordedNotices() { MyCtrl_FileBox::setNoticeHandler({}); }
    RecordedNotices(const RecordedNotices&) = delete;
    RecordedNotices& operator=(const RecordedNotices&) = delete;

    const QList<Notice>& notices() const { return m_notices; }

private:
    QList<Notice> m_notices;
};

// Makes the process work in a folder for a while.
class CurrentFolder {
public:
    // The previous folder is read before the change so the destructor can return to it.
    explicit CurrentFolder(const QString& folder) : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(folder);
    }
    ~CurrentFolder() { QDir::setCurrent(m_previous); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    QString m_previous;
};

inline DriveList* drive1(const MyCtrl_FileBox& box)
{
    return box.findChild<DriveList*>(QStringLiteral("Drive1"));
}

inline FolderList* dir1(const MyCtrl_FileBox& box)
{
    return box.findChild<FolderList*>(QStringLiteral("Dir1"));
}

inline FileList* file1(const MyCtrl_FileBox& box)
{
    return box.findChild<FileList*>(QStringLiteral("File1"));
}

inline QLineEdit* text1(const MyCtrl_FileBox& box)
{
    return box.findChild<QLineEdit*>(QStringLiteral("Text1"));
}

// Creates folders and empty files below root; names ending in "/" are folders.
inline bool makeTree(const QString& root, const QStringList& entries)
{
    for (const QString& entry : entries) {
        const QString path = QDir(root).filePath(entry);
        if (entry.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(path))
                return false;
            continue;
        }
        // Files are opened without creating parents, so a file entry needs its folder listed
        // earlier or already present; the first failure stops the loop and leaves later entries
        // uncreated.
        QFile file(path);
        // Each file gets one byte, so no file is empty.
        if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
            return false;
    }
    return true;
}
