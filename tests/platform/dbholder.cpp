// Holds a database open in a process of its own until its standard input
// closes, so tests can see what another process's open does to ours.
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: wqs-dbholder PATH exclusive|shared [PASSWORD]\n");
        return 2;
    }
    try {
        const QString connect =
            argc > 3 ? QStringLiteral(";pwd=") + QString::fromLocal8Bit(argv[3]) : QString();
        auto database = db::DBEngine::instance().OpenDatabase(
            QString::fromLocal8Bit(argv[1]), std::string(argv[2]) == "exclusive", false, connect);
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
