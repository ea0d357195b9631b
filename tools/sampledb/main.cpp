/*
 * Runs the sample database tool: parses the arguments into options, builds the database with
 * SampleDatabaseMaker, then prints each table's row count and the elapsed time. Exits 0 on success
 * or help, 2 on a bad argument, 1 when making fails.
 */
#include "tools/sampledb/SampleDatabaseMaker.h"
#include "tools/sampledb/SampleOptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    SampleOptions options;
    QString error;
    if (!options.parse(app.arguments(), &error)) {
        if (error.isEmpty()) { // --help
            out << SampleOptions::usage();
            return 0;
        }
        err << "wqs-sampledb: " << error << "\n" << SampleOptions::usage();
        return 2;
    }

    // Times only the making step; 2345 ms prints as "(2.3 s)".
    QElapsedTimer timer;
    timer.start();
    SampleDatabaseMaker maker(options);
    if (!maker.make(&error)) {
        err << "wqs-sampledb: " << error << "\n";
        return 1;
    }
    QStringList counts;
    // Each pair becomes "table rows", joined with commas on one line.
    for (const auto& [table, rows] : maker.rowCounts())
        counts << QStringLiteral("%1 %2").arg(table).arg(rows);
    out << counts.join(QLatin1String(", "))
        << QStringLiteral(" (%1 s)").arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1) << "\n";
    return 0;
}
