#pragma once

#include <QString>

// The path of an existing normal file named by path, with each folder and file
// name matched without regard to letter case as the system's file names always
// were (data/Data, WQSD13.mdb/wqsd13.MDB). An exact match is preferred; a
// relative path stays relative. Empty when there is no such file.
QString existingFileIgnoringCase(const QString& path);

// The same for an existing folder.
QString existingFolderIgnoringCase(const QString& path);

// Whether folder holds an entry of any kind named name in any letter case.
bool entryExistsIgnoringCase(const QString& folder, const QString& name);
