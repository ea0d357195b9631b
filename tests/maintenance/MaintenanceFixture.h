#pragma once

// System databases for the maintenance tests: every table with rows of every
// kind (long texts that spill onto overflow pages included), relations and
// indexes, the password, and deleted rows whose pages the file has freed.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>

namespace maintfix {

struct Size {
    int foods = 400;
    int dishes = 60;
    int records = 30;
};

struct Sample {
    QSet<qint64> deletedFoods; // keys of foods deleted before the file was closed
};

Sample makeSystemDatabase(const QString& path, const Size& size = {});

// Every row of every system table, by table and key, each value typed as text.
using Rows = std::map<QString, std::map<qint64, QString>>;
Rows readRows(const QString& path);
qint64 rowCount(const Rows& rows);

// PRAGMA integrity_check through a plain connection: {"ok"} when sound.
QStringList integrityCheck(const QString& path);
QByteArray fileHash(const QString& path);
bool opensWithPassword(const QString& path, const QString& password);
// The relations and extra indexes the file declares, as "name:table" texts.
QStringList declaredObjects(const QString& path);

// Pages of the file as SQLite's page statistics see them.
struct PageInfo {
    QString table;
    QString kind; // "internal", "leaf", "overflow"
    int cells = 0;
};
std::map<int, PageInfo> pageMap(const QString& path);
int pageSize(const QString& path);
QString rootPageOwner(const QString& path, int page);
int rootPage(const QString& path, const QString& name);

void copyFile(const QString& from, const QString& to);
QString binary(const QString& name); // a program built beside the tests

} // namespace maintfix
