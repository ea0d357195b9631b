/*
 * Builds the food exchange screen on ExchangeScreen from a Design with its own headers, widths,
 * queries and messages, and runs food copies between its two grids. copy picks the grids from the
 * direction, opens the option file, turns the ticked rows into FoodCopier::Food records and
 * creates CopyFoodsToExternal or CopyFoodsToSystem over the system and option databases. The
 * copier is given a rename callback that shows Form_Input_2, an onCopied callback that appends the
 * copied food to the target and unticks it, a progress range and the fault hook. After the run the
 * option file is closed, a thrown error or a reported failure is shown, and the counters are
 * refreshed.
 */
#include "exchange/screens/Form_UT5.h"

#include "exchange/CopyFoodsToExternal.h"
#include "exchange/CopyFoodsToSystem.h"
#include "exchange/FoodList.h"
#include "exchange/screens/Form_Input_2.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/desktop/MessageService.h"
#include "platform/grid/FlexGrid.h"

Form_UT5::Form_UT5(Session& session, Progress* progress, QWidget* parent)
    : ExchangeScreen(foodDesign(), session, progress, parent)
{
    Form_Load();
}

ExchangeScreen::Design Form_UT5::foodDesign()
{
    Design d;
    d.objectName = QStringLiteral("Form_UT5");
    d.caption = QStringLiteral("ルテナ　食品（成分表）の取込み・取出し");
    d.helpTopic = HelpTopic;
    d.oyaForm = 2;
    // Column 0 is untitled and 選択 is column 1, so 食品群 through 配布元 fall on ColGroup 2 through
    // ColSource 6; widths has one entry per header.
    d.headers = {QString(),
                 QStringLiteral("選択"),
                 QStringLiteral("食品群"),
                 QStringLiteral("食品名"),
                 QStringLiteral("細分"),
                 QStringLiteral("成分表ID"),
                 QStringLiteral("配布元")};
    d.widths = {120, 500, 800, 1200, 1400, 900, 900};
    d.idCol = ColId;
    d.sourceCol = ColSource;
    // A food is named by two columns, 食品名 and 細分.
    d.nameCols = {ColName, ColSubdivision};
    d.lastSortCol = ColSubdivision;
    d.systemQuery = FoodList::query();
    d.systemCountQuery = FoodList::countQuery();
    // Both lists use the same queries.
    d.optionQuery = FoodList::query();
    d.optionCountQuery = FoodList::countQuery();
    d.generalDescription =
        QStringLiteral("オプションの食品の成分データを読み込んだり、自分で作成したデータを"
                       "取り出したりします。（見出しクリックでソート）");
    d.buttonDescriptions = {
        QStringLiteral("自分で作成した食品、再配布が許可された食品を外部DBに取り出します。"),
        QStringLiteral("外部DBにある食品をシステムDBに取り出します。"),
        QStringLiteral("選択されている食品を外部DBから削除します。"),
        QStringLiteral("この画面を閉じます。"),
        QStringLiteral("外部DBを新規に作成、または、呼び出します。"),
    };
    d.tickRefused =
        QStringLiteral("再配布が禁止された食品です。取り出すことは、できません。（赤、黄）");
    d.nothingToExport =
        QStringLiteral("システムＤＢからコピーする食品を選択（チェックを付ける）してください。");
    d.nothingToImport =
        QStringLiteral("外部ＤＢからコピーする食品を選択（チェックを付ける）してください。");
    d.nothingToDelete = QStringLiteral("外部DBから削除する食品を選択（チェック）してください。");
    d.deleteQuestion =
        QStringLiteral("外部DBから選択された【%1】件を削除します。よろしいですか？。");
    d.deletion = OptionDeletion::foods();
    return d;
}

void Form_UT5::CopyFoodsToExternal()
{
    copy(FoodCopier::Direction::ToExternal);
}

void Form_UT5::CopyFoodsToSystem()
{
    copy(FoodCopier::Direction::ToSystem);
}

void Form_UT5::copy(FoodCopier::Direction direction)
{
    const bool toOption = direction == FoodCopier::Direction::ToExternal;
    FlexGrid& source = toOption ? *vsGrid1 : *vsGrid2;
    FlexGrid& target = toOption ? *vsGrid2 : *vsGrid1;

    // Only the file the list shows, and only while it still passes the checks.
    std::unique_ptr<db::Database> option;
    try {
        // The option file is opened for writing only when exporting.
        option = openOption(toOption ? OptionFile::Use::Write : OptionFile::Use::Read);
    } catch (const db::Error& e) {
        MessageService::error(e);
        return;
    }
    const std::vector<int> rows = tickedRows(source);
    std::vector<FoodCopier::Food> foods;
    for (int row : rows) {
        // The food records are built in the order of rows, so a copier index maps to the grid row
        // rows[index] and back to foods[index].
        foods.push_back({source.textMatrix(row, ColId).toInt(),
                         {source.textMatrix(row, ColGroup), source.textMatrix(row, ColName),
                          source.textMatrix(row, ColSubdivision)},
                         source.textMatrix(row, ColSource)});
    }

    std::unique_ptr<FoodCopier> copier;
    if (toOption)
        copier = std::make_unique<::CopyFoodsToExternal>(systemDatabase(), *option);
    else
        copier = std::make_unique<::CopyFoodsToSystem>(*option, systemDatabase());
    // The taken names are not used; a nullopt from the dialog is passed back as it stands.
    copier->setRename([this](const FoodNames& clashing, const FoodCopier::Taken&) {
        return Form_Input_2::ask(clashing, this);
    });
    copier->setOnCopied([&](const FoodCopier::Copied& c) {
        const int row = rows[size_t(c.index)];
        appendRow(target,
                  {c.names.group, c.names.name, c.names.subdivision, QString::number(c.newId),
                   foods[size_t(c.index)].distribution},
                  sourceOf(source, row));
        setTicked(source, row, false);
    });
    // The progress range is the number of ticked foods.
    copier->setProgress(startProgress(qint64(foods.size())));
    copier->setFaultHook(m_faultHook);

    FoodCopier::Result result;
    std::optional<db::Error> error;
    try {
        result = copier->run(foods);
    } catch (const db::Error& e) {
        // Before the first food: the target's names could not be read.
        error = e;
    }
    endProgress();
    option->Close();
    // A thrown error is shown first; otherwise a reported failure is shown, NoNumberLeft as an
    // exclamation box titled エラー and any other kind with its number.
    if (error) {
        MessageService::error(*error);
    } else if (result.failure) {
        const FoodCopier::Failure& f = *result.failure;
        if (f.kind == FoodCopier::Failure::Kind::NoNumberLeft)
            MessageService::instance().show(f.text(), MessageService::Buttons::Ok,
                                            MessageService::Icon::Exclamation,
                                            QStringLiteral("エラー"));
        else
            MessageService::error(f.number, f.text());
    }
    // Refreshed whether the run succeeded, failed or threw.
    showCounters();
}
