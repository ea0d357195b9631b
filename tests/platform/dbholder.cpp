// Holds a database open in a process of its own until its standard input
// closes, so tests can see what another process's open does to ours:
//   wqs-dbholder PATH exclusive|shared [PASSWORD]   through the engine
//   wqs-dbholder PATH sqlite-held                    a plain SQLite connection that
//       inserts a 料理分類 row in a write transaction, says "ready", and commits
//       at the first line of input
//   wqs-dbholder PATH sqlite-idle                    a plain SQLite connection that
//       reads, says "ready", and inserts at the first line of input
//   wqs-dbholder PATH sqlite-now                     inserts at once
// The plain ones print "committed" or "error N" for their insert.
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <sqlite3.h>
#include <string>

namespace {

int report(int rc)
{
    if (rc == SQLITE_OK)
        std::printf("committed\n");
    else
        std::printf("error %d\n", rc);
    std::fflush(stdout);
    return rc == SQLITE_OK ? 0 : 1;
}

int plainSqlite(const char* path, const std::string& mode)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::printf("error open\n");
        return 1;
    }
    const char* insert = "INSERT INTO 料理分類 (料理分類) VALUES ('別のプログラム')";
    std::string line;
    int rc = SQLITE_OK;
    if (mode == "sqlite-held") {
        rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, insert, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return report(rc);
        std::printf("ready\n");
        std::fflush(stdout);
        std::getline(std::cin, line);
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    } else if (mode == "sqlite-idle") {
        rc = sqlite3_exec(db, "SELECT count(*) FROM 料理分類", nullptr, nullptr, nullptr);
        std::printf("ready\n");
        std::fflush(stdout);
        std::getline(std::cin, line);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, insert, nullptr, nullptr, nullptr);
    } else {
        rc = sqlite3_exec(db, insert, nullptr, nullptr, nullptr);
    }
    const int code = report(rc);
    sqlite3_close(db);
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: wqs-dbholder PATH exclusive|shared|sqlite-held|sqlite-idle|"
                             "sqlite-now [PASSWORD]\n");
        return 2;
    }
    const std::string mode = argv[2];
    if (mode.rfind("sqlite-", 0) == 0)
        return plainSqlite(argv[1], mode);
    try {
        const QString connect =
            argc > 3 ? QStringLiteral(";pwd=") + QString::fromLocal8Bit(argv[3]) : QString();
        auto database = db::DBEngine::instance().OpenDatabase(QString::fromLocal8Bit(argv[1]),
                                                              mode == "exclusive", false, connect);
        std::printf("ready\n");
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        database->Close();
    } catch (const db::Error& e) {
        std::printf("error %d\n", e.number());
        return 1;
    }
    return 0;
}
