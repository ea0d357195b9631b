/*
 * Runs the program's command-line modes before any window exists. runCommand first offers argv to
 * the food-exchange commands, then to the exchange commands; each returns a code of 0 or more when
 * it handled the call. Otherwise it takes compact, repair, check or import-legacy, checks the raw
 * arguments for bytes that are not UTF-8, and only then builds a QCoreApplication whose decoded
 * arguments runMaintenanceCommand works from. Exit codes are 0 for done, 1 for a db::Error or
 * exhausted memory (printed as "Error n：text" on standard error), 2 for wrong usage, and -1 when
 * the word is none of these.
 */
#include "shell/CommandLine.h"

#include "maintenance/Compaction.h"
#include "maintenance/LegacyConversion.h"
#include "maintenance/Repair.h"
#include "platform/db/DbError.h"
#include "platform/legacy/JetFile.h"
#include "platform/legacy/ReaderSource.h"
#include "schema/Schema.h"
#include "shell/CommandArguments.h"
#include "shell/ExchangeCommands.h"
#include "shell/FoodExchangeCommands.h"
#include "shell/GetDBPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace {

const QStringList Commands{QStringLiteral("compact"), QStringLiteral("repair"),
                           QStringLiteral("check"), QStringLiteral("import-legacy")};

void out(const QString& line)
{
    // Each line is written as UTF-8 with its newline, whatever the locale.
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

void err(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

QString rows(qint64 n)
{
    // A negative count stands for an unknown one: -1 prints 不明, and 5 prints "5 件".
    return n < 0 ? QStringLiteral("不明") : QStringLiteral("%1 件").arg(n);
}

QString bytes(qint64 before, qint64 after)
{
    return QStringLiteral("ファイルサイズ: %1 バイト → %2 バイト").arg(before).arg(after);
}

void printRepair(const maintenance::RepairReport& report)
{
    // An intact file gets one recovered count per table. A damaged one gets before and recovered
    // counts with a note for each nonzero counter, then the unread totals, the notes and the name
    // of the kept damaged copy.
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

void printLegacy(const maintenance::LegacyReport& report)
{
    out(report.kind == maintenance::LegacyReport::Kind::SystemDatabase
            ? QStringLiteral("種類: ルテナのデータベース（%1）").arg(report.format)
            : QStringLiteral("種類: 外部料理ファイル（%1）").arg(report.format));
    for (const auto& t : report.tables) {
        // A negative legacyRows marks a table the legacy file did not have; an empty one was
        // created in its place.
        QString line = t.legacyRows < 0
                           ? QStringLiteral("  %1: 元のファイルにないため空の表を作成").arg(t.table)
                           : QStringLiteral("  %1: 元の件数 %2、移行 %3")
                                 .arg(t.table, rows(t.legacyRows), rows(t.written));
        if (t.refused > 0)
            line += QStringLiteral("、規則に合わず除外 %1").arg(rows(t.refused));
        if (t.extraTable)
            line += QStringLiteral("（このプログラムの知らない表として保存）");
        if (!t.addedColumns.isEmpty())
            line += QStringLiteral("（知らないフィールドを保存: %1）")
                        .arg(t.addedColumns.join(QLatin1String(", ")));
        out(line);
    }
    for (const auto& p : report.problems)
        out(QStringLiteral("  除外: %1 の %2 行目: %3").arg(p.table).arg(p.row).arg(p.message));
    // problemCount may exceed the listed problems. With 120 counted and 100 listed, "ほか 20 行を除外"
    // follows the list.
    if (report.problemCount > qint64(report.problems.size()))
        out(QStringLiteral("  ほか %1 行を除外")
                .arg(report.problemCount - qint64(report.problems.size())));
    if (!report.keptOriginal.isEmpty())
        out(QStringLiteral("元のファイルは次の名前で残しました: ") +
            QDir::toNativeSeparators(report.keptOriginal));
    out(QStringLiteral("変換したファイル: ") + QDir::toNativeSeparators(report.output));
}

// The engine cannot open a legacy file; say what it is and how to convert it.
void refuseLegacy(const QString& program, const QString& path)
{
    err(QStringLiteral("Error %1：%2")
            .arg(db::err::UnrecognisedFormat)
            .arg(db::describe(db::err::UnrecognisedFormat, QDir::toNativeSeparators(path))));
    explainLegacyFile(program, path);
}

int importLegacy(const QStringList& arguments)
{
    // Accepts the program, the command, the legacy file and an optional output path, so three or
    // four entries; anything else prints the usage and gives 2.
    if (arguments.size() < 3 || arguments.size() > 4) {
        err(QStringLiteral("使い方: %1 import-legacy LEGACY.mdb [OUTPUT]")
                .arg(QFileInfo(arguments.at(0)).fileName()));
        return 2;
    }
    // Both paths are resolved against the directory the command was typed in.
    const QString path = QDir::current().absoluteFilePath(arguments.at(2));
    const QString output =
        arguments.size() > 3 ? QDir::current().absoluteFilePath(arguments.at(3)) : QString();
    out(QStringLiteral("旧形式のデータベースの変換: ") + QDir::toNativeSeparators(path));
    // Existence is checked first, so a missing file reports FileNotFound rather than an
    // unrecognised format.
    if (!QFileInfo::exists(path))
        db::raise(db::err::FileNotFound, QDir::toNativeSeparators(path));
    if (legacy::jetFormat(path) == legacy::JetFormat::None)
        throw db::Error(db::err::UnrecognisedFormat,
                        QStringLiteral("'%1' は旧形式（Jet）のデータベースではありません。")
                            .arg(QDir::toNativeSeparators(path)));
    legacy::ReaderSource source(path);
    // The source is opened before the conversion is built on it. Without an output path the file
    // is converted where it lies.
    source.open();
    maintenance::LegacyConversion conversion(path, source);
    printLegacy(output.isEmpty() ? conversion.convertInPlace() : conversion.convertTo(output));
    out(QStringLiteral("変換が完了しました。"));
    return 0;
}

} // namespace

int runCommand(int& argc, char** argv)
{
    // argc is passed by reference because QCoreApplication takes it by reference and needs it to
    // stay valid.
    if (const int code = runFoodExchangeCommand(argc, argv); code >= 0)
        return code;
    if (const int code = runExchangeCommand(argc, argv); code >= 0)
        return code;
    // The command word is compared before any Qt application exists, reading argv[1] in the local
    // 8-bit encoding.
    if (argc < 2 || !Commands.contains(QString::fromLocal8Bit(argv[1])))
        return -1;
    // This must run before QCoreApplication, whose argument list would already hold U+FFFD in
    // place of the undecodable bytes.
    if (const int code = refuseUndecodedArguments(argc, argv); code >= 0)
        return code;
    QCoreApplication app(argc, argv);
    return runMaintenanceCommand(QCoreApplication::arguments());
}

int runMaintenanceCommand(const QStringList& arguments)
{
    // Checked again because the function takes any list, not only the one runCommand built.
    if (arguments.size() < 2 || !Commands.contains(arguments.at(1)))
        return -1;
    const QString command = arguments.at(1);
    if (command == QLatin1String("import-legacy")) {
        try {
            const int code = importLegacy(arguments);
            // Flushes the buffered report lines before the code is returned.
            std::fflush(stdout);
            return code;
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
    }
    // compact, repair and check take at most one path, so more than three entries is a usage
    // error.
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
            // The default path may be relative to the program's folder, so that folder becomes the
            // working directory first. The result is then made absolute so the printed path is
            // complete.
            if (!QDir::setCurrent(QCoreApplication::applicationDirPath()))
                db::raise(db::err::NotValidPath, QCoreApplication::applicationDirPath());
            path = GetDBPath();
            if (path.isEmpty())
                throw db::Error(db::err::FileNotFound,
                                QStringLiteral("ルテナのデータベースが見つかりません。"));
            path = QFileInfo(path).absoluteFilePath();
        }
        const QString shown = QDir::toNativeSeparators(path);
        // The check runs on the resolved path, so a default found by GetDBPath is refused the same
        // way as a given path.
        if (legacy::jetFormat(path) != legacy::JetFormat::None) {
            refuseLegacy(arguments.at(0), path);
            return 1;
        }
        // Every maintenance command opens the file with the schema's fixed password, not with a
        // Session's DBPassword.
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
