#pragma once

#include "exchange/FoodNames.h"

#include <QString>
#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace db {
class Database;
}

// Copies foods of 成分表 from one database to the other, one food at a time:
// the export from the system database to an option file and the import back
// differ only in the fields they write (see the two subclasses).
//
// Each food is one unit: written whole or not at all. Units are committed in
// batches, and always before the user is asked anything, so the disk is written
// once per batch and no lock is held while a question waits. A food that fails
// stops the run; the foods before it stay copied.
class FoodCopier {
public:
    enum class Direction { ToExternal, ToSystem };

    // One food of a source list.
    struct Food {
        qint32 sourceId = 0;
        FoodNames names;      // as the list shows them; the copy trims them
        QString distribution; // 配布元 as the list shows it
    };

    struct Copied {
        int index = 0; // in the list given to run()
        qint32 newId = 0;
        FoodNames names; // as written
    };

    struct Failure {
        enum class Kind { Error, NoNumberLeft };
        Kind kind = Kind::Error;
        int index = 0;
        FoodNames names;
        int number = 0; // the engine's error number
        QString description;

        // The message for the user, naming the food.
        QString text() const;
    };

    struct Result {
        int copied = 0;
        int skipped = 0;
        std::optional<Failure> failure;
    };

    // Whether the target has a food of these 食品名 and 細分, written in this
    // run included.
    using Taken = std::function<bool(const FoodNames& names)>;
    // Asked when a food's 食品名 and 細分 are taken in the target: new names to
    // test again, or nullopt to skip the food.
    using Rename =
        std::function<std::optional<FoodNames>(const FoodNames& clashing, const Taken& taken)>;
    // Told of each copied food once it is committed, in list order.
    using OnCopied = std::function<void(const Copied&)>;
    using Progress = std::function<void(int percent)>;
    // For tests: called at named points inside a food's unit.
    using FaultHook = std::function<void(std::string_view point, int index)>;

    virtual ~FoodCopier();

    void setRename(Rename rename) { m_rename = std::move(rename); }
    void setOnCopied(OnCopied onCopied) { m_onCopied = std::move(onCopied); }
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    void setFaultHook(FaultHook hook) { m_faultHook = std::move(hook); }
    // A batch is committed once it holds this many foods or has run this long,
    // whichever comes first, so a long run shows its rows as it goes.
    void setBatchSize(int foods) { m_batchSize = std::max(foods, 1); }
    void setBatchTime(int milliseconds) { m_batchMs = milliseconds; }

    // Copies the foods in order. Database errors that concern no single food
    // (the target cannot be read or written at all) raise db::Error.
    Result run(const std::vector<Food>& foods);

    Direction direction() const { return m_direction; }

    // The fields a copy takes over unchanged between 廃棄率/エネルギー and 配布元:
    // the 36 nutrients, then 備考, 補足, 別名, 分量目安, 検索.
    static const QStringList& copiedFields();
    // エネルギーＪ from エネルギー as stored: Null stays Null.
    static QVariant kilojoulesOf(const QVariant& kilocalories);

protected:
    FoodCopier(Direction direction, db::Database& source, db::Database& target);

private:
    class Run;

    Direction m_direction;
    db::Database& m_source;
    db::Database& m_target;
    Rename m_rename;
    OnCopied m_onCopied;
    Progress m_progress;
    FaultHook m_faultHook;
    int m_batchSize = 100000;
    int m_batchMs = 1000;
};
