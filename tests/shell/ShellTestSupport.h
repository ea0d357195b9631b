#pragma once

// Databases and folders for the shell's tests.

#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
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

} // namespace shelltest
