/*
 * Runs the dish exchange from the command line. runExchangeCommand picks the command by its second
 * argument, parse turns the rest into Options, and then create-option, list-dishes or copyDishes
 * does the work. copyDishes opens the option file and the system database, filters the listed
 * dishes by the chosen IDs and the take-out rule, and hands the rest to DishTransfer. The handler
 * it passes names clashing dishes and prints one line per result. A db::Error or std::bad_alloc
 * from the work ends with exit code 1 and an error line on standard error; unusable arguments give
 * 2 with the usage text.
 */
#include "shell/ExchangeCommands.h"

#include "exchange/ClashRename.h"
#include "exchange/DishList.h"
#include "exchange/DishNameIndex.h"
#include "exchange/DishTransfer.h"
#include "exchange/OptionFile.h"
#include "platform/db/Database.h"
#include "platform/db/DbEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "schema/FieldRoutines.h"
#include "schema/Schema.h"
#include "schema/Session.h"
#include "shell/B_00.h"
#include "shell/CommandArguments.h"
#include "shell/GetDBPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <cstdio>
#include <optional>

namespace {

// The second arguments this file answers to; any other makes both entry points return -1, telling
// the caller the arguments are no exchange command.
const QStringList Commands{QStringLiteral("create-option"), QStringLiteral("list-dishes"),
                           QStringLiteral("export-dishes"), QStringLiteral("import-dishes")};

// Each line is encoded as UTF-8 with a newline appended before it is written.
void out(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

void err(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

// One usage text for all four commands; %1 is replaced in every line by the program's file name.
QString usage(const QString& program)
{
    return QStringLiteral("使い方: %1 create-option FILE\n"
                          "        %1 list-dishes FILE\n"
                          "        %1 export-dishes FILE [--ids ID,...|--all-allowed] "
                          "[--on-clash skip|rename]\n"
                          "        %1 import-dishes FILE [--ids ID,...|--all] "
                          "[--on-clash skip|rename]")
        .arg(program);
}

struct Options {
    QString command;
    QString file;
    std::optional<QSet<qint64>> ids; // none: every dish the rules allow
    // False means a clashing dish keeps its name, as with --on-clash skip or with no --on-clash at
    // all.
    bool rename = false;
};

// False with a message for unusable arguments.
bool parse(const QStringList& arguments, Options* options, QString* error)
{
    // arguments.at(1) exists because both entry points check for at least two arguments before
    // calling.
    options->command = arguments.at(1);
    // Only export-dishes and import-dishes take --ids, the all flag and --on-clash; for
    // create-option and list-dishes these start with "--" and so fall to the error branch.
    const bool copying = options->command.endsWith(QLatin1String("-dishes")) &&
                         options->command != QLatin1String("list-dishes");
    // haveSelection lets only one of --ids and the all flag through; a second one, or --ids with
    // no value after it, ends as an unusable argument.
    bool haveSelection = false;
    for (int i = 2; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (copying && a == QLatin1String("--ids") && i + 1 < arguments.size() && !haveSelection) {
            QSet<qint64> ids;
            // Each comma-separated piece must be a whole number after trimming: "3, 7,3" gives {3,
            // 7}, the repeat collapsing in the set, while "3,,7" fails on the empty piece.
            for (const QString& piece : arguments.at(++i).split(QLatin1Char(','))) {
                bool ok = false;
                const qint64 id = piece.trimmed().toLongLong(&ok);
                if (!ok) {
                    *error = QStringLiteral("料理名IDではありません: ") + piece;
                    return false;
                }
                ids.insert(id);
            }
            options->ids = ids;
            haveSelection = true;
        } else if (copying && !haveSelection &&
                   a == (options->command == QLatin1String("export-dishes")
                             ? QLatin1String("--all-allowed")
                             : QLatin1String("--all"))) {
            haveSelection = true;
        } else if (copying && a == QLatin1String("--on-clash") && i + 1 < arguments.size()) {
            const QString policy = arguments.at(++i);
            if (policy != QLatin1String("skip") && policy != QLatin1String("rename")) {
                *error = QStringLiteral("--on-clash は skip か rename です: ") + policy;
                return false;
            }
            options->rename = policy == QLatin1String("rename");
        } else if (options->file.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            options->file = a;
        } else {
            *error = QStringLiteral("使えない引数です: ") + a;
            return false;
        }
    }
    if (options->file.isEmpty()) {
        *error = QStringLiteral("ファイルを指定してください。");
        return false;
    }
    return true;
}

// Tab-separated ID, category, name and source, the start of every per-dish line on standard
// output.
QString dishLine(const DishRef& dish)
{
    return QStringLiteral("%1\t%2\t%3\t%4")
        .arg(dish.id)
        .arg(dish.category, dish.name, dish.source.toString());
}

// The system database, found and held as the program holds it.
void openSystemDatabase(Session& session)
{
    // The working directory becomes the program's folder before GetDBPath runs; if that fails, the
    // command ends with NotValidPath.
    if (!QDir::setCurrent(QCoreApplication::applicationDirPath()))
        db::raise(db::err::NotValidPath, QCoreApplication::applicationDirPath());
    session.DBPassword = schema::SystemDatabasePassword;
    session.DBPath = GetDBPath();
    if (session.DBPath.isEmpty())
        throw db::Error(db::err::FileNotFound,
                        QStringLiteral("ルテナのデータベースが見つかりません。"));
    // Any result other than 1 from GetPasswordCheck refuses the command with NotValidPassword.
    if (GetPasswordCheck(session) != 1)
        throw db::Error(db::err::NotValidPassword,
                        QStringLiteral("ルテナのパスワードを解除してください。"));
    session.openSysDB(true);
}

// For import the option file is read and the system database written; for export it is the
// reverse, with the option file opened for writing. The function returns 0 or throws: either a
// db::Error from opening, or the transfer's own error after its lines were printed.
int copyDishes(const Options& options, const QString& optionPath)
{
    const bool toSystem = options.command == QLatin1String("import-dishes");
    auto option =
        OptionFile::require(optionPath, toSystem ? OptionFile::Use::Read : OptionFile::Use::Write);
    Session session;
    openSystemDatabase(session);
    db::Database* system = session.SysDB.get();
    db::Database& source = toSystem ? *option : *system;
    std::vector<DishRef> listed =
        toSystem ? DishList::optionDishes(source) : DishList::systemDishes(source);

    std::vector<DishRef> dishes;
    QSet<qint64> found;
    // found collects every listed ID that was asked for, refused ones included, so only IDs
    // missing from the source get a 不明 line.
    for (const DishRef& dish : listed) {
        if (options.ids && !options.ids->contains(dish.id))
            continue;
        found.insert(dish.id);
        // Only the user's own and redistributable dishes leave the system.
        if (!toSystem && !schema::mayTakeOut(ListLoader::sourceCode(dish.source.toString()))) {
            out(QStringLiteral("拒否\t") + dishLine(dish) + QStringLiteral("\t") +
                QStringLiteral(
                    "再配布が禁止された料理です。取り出すことは、できません。（赤、黄）"));
            continue;
        }
        dishes.push_back(dish);
    }
    // Unknown IDs are reported after the refusals, in the set's iteration order rather than
    // command-line order.
    if (options.ids) {
        for (qint64 id : *options.ids) {
            if (!found.contains(id))
                out(QStringLiteral("不明\t%1\tこの料理名IDの料理はありません。").arg(id));
        }
    }

    db::Database& target = toSystem ? *system : *option;
    // names starts with the target's dish names and grows on every copy, so the rename predicate
    // also sees names taken earlier in the same run.
    DishNameIndex names(target, schema::table::Dishes, QStringLiteral("料理名"));
    DishTransfer::Handler handler;
    // Returning nullopt leaves the clashing name as it is. That happens whenever renaming is off,
    // and also when ClashRename::next finds no free name and gives back an empty string.
    handler.rename = [&](const DishRef&, const QString& name) -> std::optional<QString> {
        if (!options.rename)
            return std::nullopt;
        const QString other = ClashRename::next(
            name, [&names](const QString& candidate) { return names.contains(candidate); });
        if (other.isEmpty())
            return std::nullopt;
        return other;
    };
    handler.done = [&](int, const DishRef& dish, DishTransfer::Result result, const QString& name,
                       qint64 newId) {
        switch (result) {
        case DishTransfer::Result::Copied:
            // Recording the new name here keeps two dishes of one run from being renamed to the
            // same candidate.
            names.insert(name);
            out(QStringLiteral("コピー\t") + dishLine(dish) +
                QStringLiteral("\t→ %1\t%2").arg(newId).arg(name));
            break;
        case DishTransfer::Result::Skipped:
            out(QStringLiteral("スキップ\t") + dishLine(dish) + QStringLiteral("\t") +
                QStringLiteral("同じ料理名が存在しています。"));
            break;
        case DishTransfer::Result::ExtendedFood:
            out(QStringLiteral("拒否\t") + dishLine(dish) + QStringLiteral("\t") +
                DishTransfer::extendedFoodText(name));
            break;
        case DishTransfer::Result::UnknownFood:
            out(QStringLiteral("拒否\t") + dishLine(dish) + QStringLiteral("\t") +
                DishTransfer::unknownFoodText(name));
            break;
        }
    };
    // The transfer is always built with the system database first and the option file second; only
    // the direction says which way the copy goes.
    DishTransfer transfer(*system, *option,
                          toSystem ? DishTransfer::Direction::ToSystem
                                   : DishTransfer::Direction::ToOption);
    const DishTransfer::Outcome outcome = transfer.run(dishes, handler);
    // kept false means the copies made in this run were not written. This line is printed before
    // any error is rethrown, so the user sees both.
    if (!outcome.kept)
        out(QStringLiteral("この実行でコピーした料理は、書き込まれていません。"));
    if (outcome.error)
        throw *outcome.error;
    return 0;
}

} // namespace

// argv[1] is decoded with the local 8-bit codec only to recognise the command before a
// QCoreApplication exists; refuseUndecodedArguments may end the run first with its own code.
int runExchangeCommand(int& argc, char** argv)
{
    if (argc < 2 || !Commands.contains(QString::fromLocal8Bit(argv[1])))
        return -1;
    if (const int code = refuseUndecodedArguments(argc, argv); code >= 0)
        return code;
    QCoreApplication app(argc, argv);
    // QCoreApplication::arguments gives the decoded list that the second overload works on.
    return runExchangeCommand(QCoreApplication::arguments());
}

int runExchangeCommand(const QStringList& arguments)
{
    if (arguments.size() < 2 || !Commands.contains(arguments.at(1)))
        return -1;
    Options options;
    QString problem;
    if (!parse(arguments, &options, &problem)) {
        err(problem);
        err(usage(QFileInfo(arguments.at(0)).fileName()));
        return 2;
    }
    // The file is the user's, relative to where the command was typed.
    const QString path = QDir::current().absoluteFilePath(options.file);
    try {
        if (options.command == QLatin1String("create-option")) {
            CreateExternalDB(path);
            out(QStringLiteral("外部料理ファイルを作成しました: ") +
                QDir::toNativeSeparators(path));
        } else if (options.command == QLatin1String("list-dishes")) {
            auto option = OptionFile::require(path, OptionFile::Use::Read);
            for (const DishRef& dish : DishList::optionDishes(*option))
                out(dishLine(dish));
        } else {
            // The return value is not needed: copyDishes either returns 0 or throws.
            copyDishes(options, path);
        }
    } catch (const db::Error& e) {
        // Standard output is flushed first so every dish line already printed comes before the
        // error line.
        std::fflush(stdout);
        err(QStringLiteral("Error ") + QString::number(e.number()) + QStringLiteral("：") +
            e.description());
        // When the file's format is unrecognised, explainLegacyFile also gets the program name and
        // the file.
        if (e.number() == db::err::UnrecognisedFormat)
            explainLegacyFile(arguments.at(0), path);
        return 1;
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        err(QStringLiteral("Error %1：%2")
                .arg(db::err::OutOfMemory)
                .arg(db::describe(db::err::OutOfMemory)));
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
