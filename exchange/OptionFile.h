#pragma once

#include <QString>
#include <memory>

namespace db {
class Database;
}

// An option file from another installation: untrusted until it has passed the
// engine's checks (ours, undamaged, no stored code runs), has every table of
// the layout as a real table with its fields, and carries the marker row.
class OptionFile {
public:
    // The refusal when 確認 holds another text.
    static QString notOptionFileText();

    // What the file is opened for: a file only read from (a list, the source of
    // a copy) may be one this user cannot write, on a read-only drive say.
    enum class Use { Read, Write };

    // Opens the file without a password. Raises the engine's error when it
    // cannot be opened, is damaged or not ours, lacks a table of the layout or
    // a field of one, or has no marker row; returns null when the marker row
    // holds another text.
    static std::unique_ptr<db::Database> open(const QString& path, Use use = Use::Write);

    // As open, but a file with another marker raises as well (3343, with the
    // refusal as its description): for those who only act on a chosen file.
    static std::unique_ptr<db::Database> require(const QString& path, Use use = Use::Write);

    // The marker check on an open file; raises as open does.
    static bool hasMarker(db::Database& database);
};
