#pragma once

// The food screens' tests: a system database opened as SysDB in a temporary
// folder, the field names, and a few helpers to read rows and drive the grid.

#include "common/SystemDbFixture.h"
#include "platform/db/Recordset.h"
#include "platform/grid/FlexGrid.h"
#include "schema/FieldNames.h"
#include "schema/Session.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class StatusLine;

namespace foodscreen {

// The session the screens under test share, as the menu window's would be.
inline Session& session()
{
    static Session s;
    return s;
}

// A new system database for one test, open as the session's SysDB until closeSysDB().
inline void openSystemDatabase(const QTemporaryDir& dir, int& files)
{
    InitFieldNames(session().FieldNames);
    session().SysDB =
        fixture::createSystemDatabase(dir.filePath(QStringLiteral("WQSD13_%1.mdb").arg(++files)));
}

// Closes and opens SysDB again: what a test reads after this has reached the file.
inline void reopenSystemDatabase()
{
    const QString path = session().SysDB->Name();
    session().closeSysDB();
    session().SysDB =
        db::DBEngine::instance().OpenDatabase(path, true, false, fixture::systemConnect());
}

inline QVariant stored(qint32 id, const QString& field)
{
    auto rs = session().SysDB->OpenRecordset(
        QStringLiteral("SELECT * FROM 成分表 WHERE 成分表ID = ?"), db::dbOpenForwardOnly, {id});
    if (rs->Eof())
        return QStringLiteral("<no row>");
    return rs->Fields(field).Value();
}

inline long rows(const QString& sql, const QVariantList& params = {})
{
    return fixture::count(*session().SysDB, sql, params);
}

inline long foodRows(qint32 id)
{
    return rows(QStringLiteral("SELECT * FROM 成分表 WHERE 成分表ID = ?"), {id});
}

// The ids the grid lists, top to bottom.
inline QList<qint32> gridIds(const FlexGrid& grid)
{
    QList<qint32> ids;
    for (int row = 1; row < grid.rows(); ++row)
        ids << grid.textMatrix(row, 1).toInt();
    return ids;
}

// Selects rows from the one the selection begins at to the other end.
inline void selectRows(FlexGrid& grid, int from, int to)
{
    grid.setRow(from);
    grid.setRowSel(to);
}

// Clicks a cell of a shown grid with the mouse, header cells included.
inline bool clickCell(FlexGrid& grid, int row, int col)
{
    const QRect rect = grid.cellRect(row, col);
    if (rect.isEmpty())
        return false;
    QWidget* child = grid.childAt(rect.center());
    QWidget* target = child ? child : &grid;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&grid, rect.center()));
    return true;
}

// A window's control by its object name; the test stops when there is none.
// Dialogs and the list's button frame are searched one level deep only, so a
// dialog open over the list never answers for the list's own controls.
template <typename T> T* control(const QObject& window, const QString& name)
{
    T* found = window.findChild<T*>(name, Qt::FindDirectChildrenOnly);
    if (!found)
        found = window.findChild<T*>(name);
    if (!found)
        qFatal("no control %s in %s", qPrintable(name), qPrintable(window.objectName()));
    return found;
}

inline FlexGrid* vsGrid1(const QObject& list)
{
    return control<FlexGrid>(list, QStringLiteral("vsGrid1"));
}

// CommandN of a window; the list's are in its Frame1.
inline QPushButton* command(const QObject& window, int n)
{
    const QString name = QStringLiteral("Command%1").arg(n);
    if (auto* frame =
            window.findChild<QFrame*>(QStringLiteral("Frame1"), Qt::FindDirectChildrenOnly))
        return control<QPushButton>(*frame, name);
    return control<QPushButton>(window, name);
}

// The entry form's box Text1(k) and its food group box.
inline QLineEdit* text1(const QObject& form, int k)
{
    return control<QLineEdit>(form, QStringLiteral("Text1_%1").arg(k));
}

inline QComboBox* combo1(const QObject& form)
{
    return control<QComboBox>(form, QStringLiteral("Combo1"));
}

} // namespace foodscreen
