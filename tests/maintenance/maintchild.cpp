// Runs one maintenance operation or a writer on a database file, for tests
// that kill it midway:
//   wqs-maintchild compact|repair PATH PASSWORD [count | point:NAME | change:N]
//   wqs-maintchild writer PATH PASSWORD [change:N]
// count prints how many file changes the operation made; point:NAME ends the
// process with SIGKILL at that step; change:N at the Nth file change.
#include "KillSwitchVfs.h"
#include "foods/FoodStore.h"
#include "foods/FoodUsage.h"
#include "maintenance/Compaction.h"
#include "maintenance/FaultPoint.h"
#include "maintenance/Repair.h"
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "schema/Schema.h"

#include <QString>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <unistd.h>

namespace {

// One unit: a food with three diet rows and one dish ingredient; every other
// unit also deletes the oldest food of this writer, with its rows.
[[noreturn]] void writeForever(const QString& path, const QString& password)
{
    auto database = db::DBEngine::instance().OpenDatabase(path, true, false,
                                                          QStringLiteral(";pwd=") + password);
    std::deque<qint32> mine;
    for (long unit = 1;; ++unit) {
        {
            db::Transaction transaction(*database);
            FoodEntry e;
            e[FoodEntry::Number] = schema::foodNumber(int(unit % 99999) + 1);
            e[FoodEntry::Group] = QStringLiteral("穀類");
            e[FoodEntry::Name] = QStringLiteral("W%1").arg(unit);
            e[FoodEntry::Subdivision] = QStringLiteral("書込み");
            e[FoodEntry::Refuse] = QStringLiteral("0");
            e[FoodEntry::Energy] = QString::number(unit % 900);
            for (int k = FoodEntry::FirstNutrient; k <= FoodEntry::LastNutrient; ++k)
                e[k] = QString::number((unit + k) % 50);
            const qint32 id = FoodStore::insertFood(*database, e);
            for (int k = 0; k < 3; ++k)
                database->Execute(
                    QStringLiteral(
                        "INSERT INTO 摂取食品 (健康状態管理ID, 成分表ID, 分量) VALUES (?, ?, ?)"),
                    {1 + k, id, 10.0 * (k + 1)});
            database->Execute(
                QStringLiteral(
                    "INSERT INTO 材料 (料理名ID, 成分表ID, 分量, 調理法ID) VALUES (1, ?, 5, 1)"),
                {id});
            transaction.commit();
            mine.push_back(id);
        }
        if (unit % 2 == 0) {
            FoodDeletion::deleteFood(*database, mine.front());
            mine.pop_front();
        }
        if (unit == 1) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: wqs-maintchild compact|repair|writer PATH PASSWORD [plan]\n");
        return 2;
    }
    const std::string operation = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QString password = QString::fromLocal8Bit(argv[3]);
    const std::string plan = argc > 4 ? argv[4] : "";
    if (plan.rfind("change:", 0) == 0)
        killswitch::install(std::stol(plan.substr(7)));
    else if (plan == "count")
        killswitch::install(0);
    else if (plan.rfind("point:", 0) == 0)
        maintenance::setFaultHook([name = plan.substr(6)](std::string_view point) {
            if (point == name)
                ::kill(::getpid(), SIGKILL);
        });
    try {
        if (operation == "compact")
            maintenance::Compaction(path, password).run();
        else if (operation == "repair")
            maintenance::Repair(path, password).run();
        else if (operation == "writer")
            writeForever(path, password);
        else
            return 2;
    } catch (const db::Error& e) {
        std::printf("error %d %s\n", e.number(), e.what());
        return 1;
    }
    if (plan == "count")
        std::printf("changes %ld\n", killswitch::changes());
    std::puts("done");
    return 0;
}
