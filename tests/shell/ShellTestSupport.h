#pragma once

// Databases and folders for the shell's tests.

#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "schema/Schema.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <memory>

namespace shelltest {

// What table USERCHECK holds.
enum class UserCheck { Row, NullValue, EmptyTable, NoTable };

// A system database with every table; pwck goes into USERCHECK's one row.
inline void makeSystemDatabase(const QString& path, int pwck = 1,
                               const QString& password = schema::SystemDatabasePassword,
                               UserCheck userCheck = UserCheck::Row)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto database =
        db::DBEngine::instance().defaultWorkspace().CreateDatabase(path, db::dbLangJapanese);
    for (const schema::Table& table : schema::systemTables()) {
        if (userCheck == UserCheck::NoTable && table.name == schema::table::UserCheck)
            continue;
        database->appendTableDef(schema::tableDef(*database, table));
    }
    if (userCheck == UserCheck::Row)
        database->Execute(QStringLiteral("INSERT INTO USERCHECK (PWCK) VALUES (?)"), {pwck});
    else if (userCheck == UserCheck::NullValue)
        database->Execute(QStringLiteral("INSERT INTO USERCHECK (PWCK) VALUES (NULL)"));
    if (!password.isEmpty())
        database->NewPassword({}, password);
    database->Close();
}

inline bool writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// Overwrites the first page after the file header, where the file lists its
// tables, with noise: the engine then refuses the file as damaged.
inline bool damageTableList(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray header = file.read(100);
    if (header.size() < 18)
        return false;
    int pageSize = (quint8(header[16]) << 8) | quint8(header[17]);
    if (pageSize == 1)
        pageSize = 65536;
    QByteArray noise(pageSize - 100, '\0');
    quint32 x = 2463534242u; // xorshift: the same noise every run
    for (char& c : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return file.seek(100) && file.write(noise) == noise.size();
}

inline QString binary(const QString& name)
{
    return QString::fromLocal8Bit(qgetenv("WQS_BIN_DIR")) + QLatin1Char('/') + name;
}

// Another process that holds the database open until stop() or destruction.
class DbHolder {
public:
    bool start(const QString& path, const QString& mode)
    {
        m_process.start(binary(QStringLiteral("wqs-dbholder")),
                        {path, mode, schema::SystemDatabasePassword});
        return m_process.waitForReadyRead(30000) &&
               m_process.readAllStandardOutput().startsWith("ready");
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
    }
    ~DbHolder() { stop(); }

private:
    QProcess m_process;
};

// A control of a window by its object name; a missing one ends the test run,
// since every step after it would only fail less clearly.
template <typename T> T* control(const QWidget& window, const QString& name)
{
    T* found = window.findChild<T*>(name);
    if (!found)
        qFatal("%s has no %s", qPrintable(window.objectName()), qPrintable(name));
    return found;
}

// The menu window's button Command1(index).
inline QPushButton* menuButton(const QWidget& menu, int index)
{
    return control<QPushButton>(menu, QStringLiteral("Command1_%1").arg(index));
}

} // namespace shelltest
