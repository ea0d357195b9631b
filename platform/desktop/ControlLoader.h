#pragma once

#include "platform/db/DbError.h"

#include <QString>
#include <QStringList>

class QWidget;

// Creates a control of the control library by its identifier "Library.Class"
// without linking the library: the library is found next to the program, in the
// library folder of the installation the program is in (or in the folder named
// by WQS_BIN_DIR) and loaded as a plugin. Only names cross: the
// caller uses the control's properties and signals by name.
class ControlLoader {
public:
    static constexpr int CannotCreateObject = db::err::CannotCreateObject;

    // nullptr on failure, with a Japanese description in errorText and the number
    // in errorNumber (both optional).
    static QWidget* createControl(const QString& progId, QWidget* parent,
                                  QString* errorText = nullptr, int* errorNumber = nullptr);
    // The same, looking in folders.
    static QWidget* createControl(const QString& progId, QWidget* parent,
                                  const QStringList& folders, QString* errorText, int* errorNumber);

    // Where libraries are looked for, in order, by a program in programFolder.
    static QStringList searchFolders();
    static QStringList searchFolders(const QString& programFolder);
};
