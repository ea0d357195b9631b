#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace db {
class Database;
}

// An external option file opened for work on its foods. The file comes from
// elsewhere: it is opened without options, checked for damage, and must carry
// the marker row and a food table with every field the copies name, or it is
// refused before anything is read from it or written to it.
class FoodOptionFile {
public:
    // Raises db::Error for a file that is missing, damaged, not ours, not an
    // option file, or whose food table lacks a field.
    explicit FoodOptionFile(const QString& path);
    ~FoodOptionFile();
    FoodOptionFile(const FoodOptionFile&) = delete;
    FoodOptionFile& operator=(const FoodOptionFile&) = delete;

    db::Database& database() { return *m_database; }
    const QString& path() const { return m_path; }

    // Deletes these foods, each in one write; returns the keys it deleted, in
    // the order given (a food no longer in the file is left out). A failure
    // raises db::Error and deletes nothing of this call.
    std::vector<qint32> deleteFoods(const std::vector<qint32>& ids);

    // The refusal for a file without the marker row.
    static QString notOptionFileText();

private:
    void check();

    QString m_path;
    std::unique_ptr<db::Database> m_database;
};
