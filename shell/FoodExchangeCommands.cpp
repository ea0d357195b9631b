/*
 * Runs the food exchange from the command line: list-foods prints the foods of an option file, and
 * export-foods and import-foods copy foods between that file and the system database. parse builds
 * Options, and chosenFoods picks the foods and prints refusals and unknown IDs. A FoodCopier for
 * the chosen direction does the copying, calling back for renames and for each committed copy. The
 * exit code is 0, 1 after an error line, or 2 after the usage text.
 */
#include "shell/FoodExchangeCommands.h"

#include "exchange/ClashRename.h"
#include "exchange/CopyFoodsToExternal.h"
#include "exchange/CopyFoodsToSystem.h"
#include "exchange/FoodList.h"
#include "exchange/ListLoader.h"
#include "exchange/OptionFile.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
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
#include <memory>
#include <new>

namespace {

const QString ExportCommand = QStringLiteral("export-foods");
const QString ImportCommand = QStringLiteral("import-foods");
const QString ListCommand = QStringLiteral("list-foods");
// Passed to ClashRename::next with each 細分 that is renamed.
constexpr int SubdivisionSize = 30;

bool isFoodCommand(const QString& word)
{
    return word == ExportCommand || word == ImportCommand || word == ListCommand;
}

void out(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

void err(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

void errorLine(int number, const QString& description)
{
    err(QStringLiteral("Error ") + QString::number(number) + QStringLiteral("：") + description);
}

// all ends true for a copy given no selection; ids keeps the command-line order and any repeats.
struct Options {
    QString command;
    QString file;
    bool all = false;
    QList<qint32> ids;
    bool rename = false;
};

// Nullopt, after the usage line, for arguments the command cannot use.
std::optional<Options> parse(const QStringList& arguments)
{
    Options o;
    o.command = arguments.at(1);
    const QString all =
        o.command == ExportCommand ? QStringLiteral("--all-allowed") : QStringLiteral("--all");
    bool chosen = false;
    // ok starts false without a third argument, so a bare command prints the usage. The loop stops
    // at the first argument that sets ok false.
    bool ok = arguments.size() >= 3;
    for (qsizetype i = 2; ok && i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        const bool copying = o.command != ListCommand;
        if (copying && a == all && !chosen) {
            o.all = chosen = true;
        } else if (copying && a == QLatin1String("--ids") && !chosen && i + 1 < arguments.size()) {
            chosen = true;
            for (const QString& id : arguments.at(++i).split(QLatin1Char(','))) {
                bool number = false;
                const qint32 value = id.trimmed().toInt(&number);
                // A piece that is not a whole number fails the parse even though its value is
                // still appended, so "4,x" ends with the usage and exit code 2.
                ok = ok && number;
                o.ids << value;
            }
        } else if (copying && a == QLatin1String("--on-clash") && i + 1 < arguments.size()) {
            const QString how = arguments.at(++i);
            ok = how == QLatin1String("skip") || how == QLatin1String("rename");
            // Any policy other than skip or rename sets ok false.
            o.rename = how == QLatin1String("rename");
        } else if (!a.startsWith(QLatin1String("--")) && o.file.isEmpty()) {
            o.file = a;
        } else {
            ok = false;
        }
    }
    if (ok && !o.file.isEmpty()) {
        // As with dishes, no selection takes every food the command may copy.
        o.all = o.all || (!chosen && o.command != ListCommand);
        return o;
    }
    // Every parse failure prints the full usage for all three commands.
    const QString program = QFileInfo(arguments.at(0)).fileName();
    err(QStringLiteral("使い方: %1 export-foods FILE [--ids ID,...|--all-allowed] "
                       "[--on-clash skip|rename]")
            .arg(program));
    err(QStringLiteral("        %1 import-foods FILE [--ids ID,...|--all] [--on-clash skip|rename]")
            .arg(program));
    err(QStringLiteral("        %1 list-foods FILE").arg(program));
    return std::nullopt;
}

// ID, group, name, 細分 and source, tab-separated.
QString foodLine(qint32 id, const FoodNames& names, const QString& source)
{
    return QStringLiteral("%1\t%2\t%3\t%4\t%5")
        .arg(id)
        .arg(names.group, names.name, names.subdivision, source);
}

QString sourceLine(const FoodCopier::Food& food)
{
    return foodLine(food.sourceId, food.names, food.distribution);
}

// The foods the options name, in list order. A key that is not there, and on
// export a named food that may not be taken out, get a line of their own.
std::vector<FoodCopier::Food> chosenFoods(db::Database& source, const Options& o, bool exporting)
{
    // A food may be taken out only when mayTakeOut accepts the code read from its distribution
    // text.
    const auto allowed = [&](const FoodCopier::Food& f) {
        return schema::mayTakeOut(ListLoader::sourceCode(f.distribution));
    };
    const QSet<qint32> named(o.ids.begin(), o.ids.end());
    std::vector<FoodCopier::Food> chosen;
    QSet<qint32> found;
    // Foods come in FoodList order; each chosen one is moved out, so f is not used after
    // push_back.
    for (FoodCopier::Food& f : FoodList::foods(source)) {
        if (!o.all && !named.contains(f.sourceId))
            continue;
        found.insert(f.sourceId);
        // Refused foods still count as found, so only IDs missing from the source are reported as
        // 不明.
        if (exporting && !allowed(f)) {
            // --all-allowed passes over them without a word: they were never asked for.
            if (!o.all)
                out(QStringLiteral("拒否\t") + sourceLine(f) +
                    QStringLiteral(
                        "\t再配布が禁止された食品です。取り出すことは、できません。（赤、黄）"));
            continue;
        }
        chosen.push_back(std::move(f));
    }
    // Unknown IDs follow the command-line order, and inserting each into found limits a repeated
    // ID to one line. When all is set, ids is empty and nothing is printed here.
    for (const qint32 id : o.ids) {
        if (!found.contains(id)) {
            out(QStringLiteral("不明\t%1\tこの成分表IDの食品はありません。").arg(id));
            found.insert(id);
        }
    }
    return chosen;
}

// The system database as the program opens it: found from the program's
// folder, refused while the main application's password protection is on,
// held exclusively.
void openSystemDatabase(Session& session)
{
    if (!QDir::setCurrent(QCoreApplication::applicationDirPath()))
        db::raise(db::err::NotValidPath, QCoreApplication::applicationDirPath());
    session.DBPassword = schema::SystemDatabasePassword;
    session.DBPath = GetDBPath();
    if (session.DBPath.isEmpty())
        throw db::Error(db::err::FileNotFound,
                        QStringLiteral("ルテナのデータベースが見つかりません。"));
    if (GetPasswordCheck(session) != 1)
        throw db::Error(db::err::NotValidPassword,
                        QStringLiteral("ルテナのパスワードを解除してください。"));
    session.openSysDB(true);
}

// The system database is opened before the option file. Export opens the option file for writing;
// import only reads it.
int copyFoods(const Options& o, const QString& file)
{
    const bool exporting = o.command == ExportCommand;
    Session session;
    openSystemDatabase(session);
    const std::unique_ptr<db::Database> option =
        OptionFile::require(file, exporting ? OptionFile::Use::Write : OptionFile::Use::Read);
    db::Database& system = session.systemDatabase();
    db::Database& source = exporting ? system : *option;
    const std::vector<FoodCopier::Food> foods = chosenFoods(source, o, exporting);

    // Each copier takes its source first: system then option on export, option then system on
    // import.
    std::unique_ptr<FoodCopier> copier;
    if (exporting)
        copier = std::make_unique<CopyFoodsToExternal>(system, *option);
    else
        copier = std::make_unique<CopyFoodsToSystem>(*option, system);
    // rename: 細分 with "(2)", "(3)", ... as dish names get, the first that is free.
    copier->setRename(
        [&](const FoodNames& clashing, const FoodCopier::Taken& taken) -> std::optional<FoodNames> {
            if (!o.rename)
                return std::nullopt;
            // Only 細分 changes; group and name stay, and taken is asked about the whole triple for
            // each candidate. An empty 細分 from ClashRename::next means no candidate was free, and
            // the food is not renamed.
            FoodNames renamed = clashing;
            renamed.subdivision = ClashRename::next(
                clashing.subdivision,
                [&](const QString& s) {
                    return taken({clashing.group, clashing.name, s});
                },
                SubdivisionSize);
            if (renamed.subdivision.isEmpty())
                return std::nullopt;
            return renamed;
        });
    const auto skippedLine = [&](int index) {
        out(QStringLiteral("スキップ\t") + sourceLine(foods[size_t(index)]) +
            QStringLiteral("\t同じ食品名、細分が存在しています。"));
    };
    // Copies are told once committed; the foods between them were skipped.
    int next = 0;
    // This relies on copies arriving in increasing index order. With four foods copied at 1 and 3,
    // the call for 1 prints skip 0 and copy 1, leaving next at 2; the call for 3 prints skip 2 and
    // copy 3, so nothing is left for the end.
    copier->setOnCopied([&](const FoodCopier::Copied& c) {
        for (; next < c.index; ++next)
            skippedLine(next);
        next = c.index + 1;
        out(QStringLiteral("コピー\t") + sourceLine(foods[size_t(c.index)]) +
            QStringLiteral("\t→ %1\t%2\t%3").arg(c.newId).arg(c.names.name, c.names.subdivision));
    });
    const FoodCopier::Result result = copier->run(foods);
    // On failure, only the foods before the failed one are reported as skipped; the failed food
    // and those after it get no line.
    const int end = result.failure ? result.failure->index : int(foods.size());
    for (; next < end; ++next)
        skippedLine(next);
    // Flushed so the food lines come before the error line written to standard error.
    std::fflush(stdout);
    if (result.failure) {
        const FoodCopier::Failure& f = *result.failure;
        // NoNumberLeft has no database error number of its own, so it is reported as
        // ValidationRule.
        errorLine(f.kind == FoodCopier::Failure::Kind::NoNumberLeft ? db::err::ValidationRule
                                                                    : f.number,
                  f.text());
        return 1;
    }
    return 0;
}

int listFoods(const QString& file)
{
    // Opened read-only; every food of the option file is printed, with no selection.
    const std::unique_ptr<db::Database> option = OptionFile::require(file, OptionFile::Use::Read);
    for (const FoodCopier::Food& f : FoodList::foods(*option))
        out(foodLine(f.sourceId, f.names, f.distribution));
    return 0;
}

} // namespace

int runFoodExchangeCommand(int& argc, char** argv)
{
    // As with the dish commands, the command word is recognised before any QCoreApplication
    // exists.
    if (argc < 2 || !isFoodCommand(QString::fromLocal8Bit(argv[1])))
        return -1;
    if (const int code = refuseUndecodedArguments(argc, argv); code >= 0)
        return code;
    QCoreApplication app(argc, argv);
    return runFoodExchangeCommand(QCoreApplication::arguments());
}

int runFoodExchangeCommand(const QStringList& arguments)
{
    if (arguments.size() < 2 || !isFoodCommand(arguments.at(1)))
        return -1;
    const std::optional<Options> o = parse(arguments);
    if (!o)
        return 2;
    // The file is the user's, relative to where the command was typed.
    const QString file = QDir::current().absoluteFilePath(o->file);
    try {
        // Flushed before returning so every line is out before the exit code reaches the caller.
        const int code = o->command == ListCommand ? listFoods(file) : copyFoods(*o, file);
        std::fflush(stdout);
        return code;
    } catch (const db::Error& e) {
        std::fflush(stdout);
        errorLine(e.number(), e.description());
        // An unrecognised format also gets the explanation of legacy files, after the error line.
        if (e.number() == db::err::UnrecognisedFormat)
            explainLegacyFile(arguments.at(0), file);
        return 1;
    } catch (const std::bad_alloc&) {
        // Running out of memory gives the OutOfMemory number with its standard text.
        errorLine(db::err::OutOfMemory, db::describe(db::err::OutOfMemory));
        return 1;
    }
}
