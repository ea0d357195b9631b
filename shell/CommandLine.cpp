#include "shell/CommandLine.h"

#include "maintenance/Compaction.h"
#include "maintenance/Repair.h"
#include "platform/db/DbError.h"
#include "schema/Schema.h"
#include "shell/FoodExchangeCommands.h"
#include "shell/GetDBPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace {

const QStringList Commands{QStringLiteral("compact"), QStringLiteral("repair"),
                           QStringLiteral("check")};

void out(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

void err(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

QString rows(qint64 n)
{
    return n < 0 ? QStringLiteral("不明") : QStringLiteral("%1 件").arg(n);
}

QString bytes(qint64 before, qint64 after)
{
    return QStringLiteral("ファイルサイズ: %1 バイト → %2 バイト").arg(before).arg(after);
}

void printRepair(const maintenance::RepairReport& report)
{
    if (report.intact) {
        out(QStringLiteral("検査: 異常はありません。"));
        for (const auto& t : report.tables)
            out(QStringLiteral("  %1: %2").arg(t.table, rows(t.recovered)));
        out(bytes(report.bytesBefore, report.bytesAfter));
        return;
    }
    out(QStringLiteral("検査: 異常があります。") + report.problems.join(QLatin1String(" / ")));
    out(QStringLiteral("読めるデータからデータベースを作り直しました。"));
    for (const auto& t : report.tables) {
        QString line = QStringLiteral("  %1: 元の件数 %2、復旧 %3")
                           .arg(t.table, rows(t.before), rows(t.recovered));
        if (!t.known)
            line += QStringLiteral("（ルテナのテーブル）");
        if (t.lost)
            line += QStringLiteral("、テーブルを作り直せません");
        if (t.nulled > 0)
            line += QStringLiteral("、合わない値を Null にして残した行 %1").arg(rows(t.nulled));
        if (t.rejected > 0)
            line += QStringLiteral("、規則に合わず除外 %1").arg(rows(t.rejected));
        if (t.parentLost > 0)
            line += QStringLiteral("、関連先が失われたまま残した行 %1").arg(rows(t.parentLost));
        out(line);
    }
    out(QStringLiteral("読めなかったレコード: %1、どのテーブルのものか決められないレコード: "
                       "%2、壊れたページ: %3")
            .arg(rows(report.unreadableCells), rows(report.unattributedRows))
            .arg(report.damagedPages));
    for (const QString& note : report.notes)
        out(note);
    out(QStringLiteral("壊れたファイルは次の名前で残しました: ") +
        QDir::toNativeSeparators(report.damagedCopy));
    out(bytes(report.bytesBefore, report.bytesAfter));
}

} // namespace

int runMaintenanceCommand(int& argc, char** argv)
{
    if (const int code = runFoodExchangeCommand(argc, argv); code >= 0)
        return code;
    if (argc < 2 || !Commands.contains(QString::fromLocal8Bit(argv[1])))
        return -1;
    QCoreApplication app(argc, argv);
    return runMaintenanceCommand(QCoreApplication::arguments());
}

int runMaintenanceCommand(const QStringList& arguments)
{
    if (arguments.size() < 2 || !Commands.contains(arguments.at(1)))
        return -1;
    const QString command = arguments.at(1);
    if (arguments.size() > 3) {
        err(QStringLiteral("使い方: %1 compact|repair|check [PATH]")
                .arg(QFileInfo(arguments.at(0)).fileName()));
        return 2;
    }
    // A path given here is the user's, relative to where the command was typed;
    // the default is found as start-up finds it, from the program's folder.
    QString path =
        arguments.size() > 2 ? QDir::current().absoluteFilePath(arguments.at(2)) : QString();
    try {
        if (path.isEmpty()) {
            if (!QDir::setCurrent(QCoreApplication::applicationDirPath()))
                db::raise(db::err::NotValidPath, QCoreApplication::applicationDirPath());
            path = GetDBPath();
            if (path.isEmpty())
                throw db::Error(db::err::FileNotFound,
                                QStringLiteral("ルテナのデータベースが見つかりません。"));
            path = QFileInfo(path).absoluteFilePath();
        }
        const QString shown = QDir::toNativeSeparators(path);
        const QString password = schema::SystemDatabasePassword;
        if (command == QLatin1String("compact")) {
            out(QStringLiteral("データベースの最適化: ") + shown);
            const auto report = maintenance::Compaction(path, password).run();
            for (const auto& t : report.rows)
                out(QStringLiteral("  %1: %2").arg(t.table, rows(t.rows)));
            out(bytes(report.bytesBefore, report.bytesAfter));
            out(QStringLiteral("データベースは最適化されました。"));
        } else if (command == QLatin1String("repair")) {
            out(QStringLiteral("データベースの復旧: ") + shown);
            printRepair(maintenance::Repair(path, password).run());
            out(QStringLiteral("処理が完了しました。データの確認をしてください。"));
        } else {
            out(QStringLiteral("データベースの検査: ") + shown);
            printRepair(maintenance::Repair(path, password).check());
        }
    } catch (const db::Error& e) {
        err(QStringLiteral("Error ") + QString::number(e.number()) + QStringLiteral("：") +
            e.description());
        return 1;
    } catch (const std::bad_alloc&) {
        err(QStringLiteral("Error %1：%2")
                .arg(db::err::OutOfMemory)
                .arg(db::describe(db::err::OutOfMemory)));
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
