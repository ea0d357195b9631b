/*
 * Reads the command line into the option fields. Each number is checked against its inclusive
 * range, and the seed separately as an unsigned 64-bit value. Persons, days and diet rows are then
 * settled together: when --diet-rows is given without both --persons and --days, the missing ones
 * are derived so the records can hold the rows at GeneratedFoodsPerRecord each; otherwise diet
 * rows default to persons × days × DefaultFoodsPerRecord. A false return with an empty error
 * stands for a request for help.
 */
#include "tools/sampledb/SampleOptions.h"

#include <QCommandLineParser>
#include <optional>

namespace {

constexpr qint64 MaxDishes = 1000000;
constexpr qint64 MaxPersons = 1000000;
constexpr qint64 MaxDays = 100000; // dates stay within the year 9999
// Cap on persons × days, checked after both are settled.
constexpr qint64 MaxRecords = 50000000;
constexpr qint64 MaxDietRows = 500000000;

struct Range {
    const char* name;
    qint64 low;
    qint64 high;
};

// An option that is not given leaves *value empty and succeeds. A given one must parse as a whole
// number within low to high; for example, --dishes 1.5 or --dishes -1 fails with a message that
// names the range.
bool readNumber(const QCommandLineParser& parser, const Range& range, std::optional<qint64>* value,
                QString* error)
{
    const QString option = QString::fromLatin1(range.name);
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const qint64 number = parser.value(option).toLongLong(&ok);
    if (!ok || number < range.low || number > range.high) {
        *error = QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"")
                     .arg(option)
                     .arg(range.low)
                     .arg(range.high)
                     .arg(parser.value(option));
        return false;
    }
    *value = number;
    return true;
}

// Division that rounds up for positive a and b; for example, divideUp(81, 8) is 11.
qint64 divideUp(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

} // namespace

QString SampleOptions::usage()
{
    return QStringLiteral(
        "Usage: wqs-sampledb OUTPUT [options]\n"
        "Makes a system database with sample data; OUTPUT must not exist.\n"
        "  --foods N      foods in all: the 2478 published ones, user foods up to N (default "
        "2528)\n"
        "  --dishes N     dishes (default 100)\n"
        "  --persons N    persons with diet records (default 5)\n"
        "  --days N       days recorded per person (default 60)\n"
        "  --diet-rows N  foods eaten, over all records (default persons x days x 8);\n"
        "                 given alone it sets persons and days to match\n"
        "  --seed S       seed of the data; the same seed gives the same rows (default 1)\n"
        "  --pwck N       value of USERCHECK.PWCK (default 1)\n");
}

bool SampleOptions::parse(const QStringList& arguments, QString* error)
{
    QCommandLineParser parser;
    // Lets -foods work the same as --foods.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QStringList valued = {QStringLiteral("foods"),     QStringLiteral("dishes"),
                                QStringLiteral("persons"),   QStringLiteral("days"),
                                QStringLiteral("diet-rows"), QStringLiteral("seed"),
                                QStringLiteral("pwck")};
    for (const QString& name : valued)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("N")));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    // False with an empty message keeps a help request apart from an error.
    if (parser.isSet(QStringLiteral("help"))) {
        *error = QString();
        return false;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        *error = positional.isEmpty() ? QStringLiteral("OUTPUT is missing")
                                      : QStringLiteral("only one OUTPUT may be given");
        return false;
    }
    output = positional.first();

    std::optional<qint64> foodsArg, dishesArg, personsArg, daysArg, dietRowsArg, pwckArg;
    // --foods counts the published foods too, so its range starts at ReferenceFoods. pwck must fit
    // a signed 16-bit value.
    if (!readNumber(parser, {"foods", ReferenceFoods, ReferenceFoods + MaxUserFoods}, &foodsArg,
                    error) ||
        !readNumber(parser, {"dishes", 0, MaxDishes}, &dishesArg, error) ||
        !readNumber(parser, {"persons", 0, MaxPersons}, &personsArg, error) ||
        !readNumber(parser, {"days", 0, MaxDays}, &daysArg, error) ||
        !readNumber(parser, {"diet-rows", 0, MaxDietRows}, &dietRowsArg, error) ||
        !readNumber(parser, {"pwck", -32768, 32767}, &pwckArg, error))
        return false;
    if (parser.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        seed = parser.value(QStringLiteral("seed")).toULongLong(&ok);
        if (!ok) {
            *error = QStringLiteral("--seed takes a whole number from 0 to 18446744073709551615");
            return false;
        }
    }
    foods = foodsArg.value_or(foods);
    dishes = dishesArg.value_or(dishes);
    pwck = int(pwckArg.value_or(pwck));

    // A --diet-rows of 0 takes the else branch, and so does giving both --persons and --days.
    if (dietRowsArg && *dietRowsArg > 0 && !(personsArg && daysArg)) {
        // Enough records for the rows at about ten foods a day.
        const qint64 target = divideUp(*dietRowsArg, GeneratedFoodsPerRecord);
        // With --persons 0 or --days 0, the other one becomes 0 too, and the check below then
        // rejects the rows.
        if (personsArg) {
            persons = *personsArg;
            days =
                persons > 0 ? std::min(MaxDays, std::max<qint64>(1, divideUp(target, persons))) : 0;
        } else if (daysArg) {
            days = *daysArg;
            persons =
                days > 0 ? std::min(MaxPersons, std::max<qint64>(1, divideUp(target, days))) : 0;
        } else {
            // Persons rise above DefaultPersons only when target needs more than
            // GeneratedDaysPerPerson days each; days then cover the rest, with at least 1.
            persons = std::max(DefaultPersons, divideUp(target, GeneratedDaysPerPerson));
            days = std::max<qint64>(1, divideUp(target, persons));
        }
        dietRows = *dietRowsArg;
    } else {
        persons = personsArg.value_or(DefaultPersons);
        days = daysArg.value_or(DefaultDays);
        dietRows = dietRowsArg.value_or(persons * days * DefaultFoodsPerRecord);
    }
    // Derived persons and days are each capped at MaxPersons and MaxDays, but their product is
    // only checked here.
    if (records() > MaxRecords) {
        *error = QStringLiteral("persons x days may be at most %1").arg(MaxRecords);
        return false;
    }
    // Rejects rows that are given when persons or days is 0.
    if (dietRows > 0 && records() == 0) {
        *error = QStringLiteral("--diet-rows needs at least one person and one day");
        return false;
    }
    return true;
}
