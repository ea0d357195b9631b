#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace maintenance {

// What a conversion of a legacy file did, table by table.
struct LegacyReport {
    enum class Kind { SystemDatabase, OptionFile };

    struct Table {
        QString table;
        qint64 legacyRows = -1;   // rows the legacy file records; -1: the file has no such table
        qint64 written = 0;       // rows in the new file
        qint64 refused = 0;       // rows that break a field rule of the new file
        QStringList addedColumns; // columns of the legacy file our tables do not have
        bool extraTable = false;  // a table of the legacy file our schema does not have
    };

    struct Problem {
        QString table;
        qint64 row = 0; // 1-based, in the legacy file's order
        QString message;
    };

    Kind kind = Kind::SystemDatabase;
    QString format; // "Jet 3", "Jet 4"
    QString source;
    QString output;
    QString keptOriginal; // where the legacy original now lies (in-place conversion)
    std::vector<Table> tables;
    std::vector<Problem> problems; // the first MaxProblems
    qint64 problemCount = 0;

    static constexpr int MaxProblems = 1000;

    // The rows left behind and the first of them, for a message; empty when
    // every row came over.
    QString refusedText() const
    {
        if (problemCount == 0)
            return {};
        QString text =
            QStringLiteral(
                "規則に合わないため移せなかった行: %1 件（元のファイルには残っています）")
                .arg(problemCount);
        for (size_t i = 0; i < problems.size() && i < 10; ++i)
            text += QStringLiteral("\n%1 %2 行目: %3")
                        .arg(problems[i].table)
                        .arg(problems[i].row)
                        .arg(problems[i].message);
        return text;
    }
};

} // namespace maintenance
