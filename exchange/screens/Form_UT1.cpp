/*
 * Builds the dish exchange screen on ExchangeScreen from a Design that holds its captions, column
 * layout, list queries and messages, and runs dish copies between its two grids. copy picks the
 * source and target grid from the direction, opens the option file for writing or reading, turns
 * the ticked source rows into DishRef values and hands them to a DishTransfer. The handler
 * callbacks ask for a new name on a clash, append each copied dish to the target grid and untick
 * it. After the run the option database is closed, errors are shown, and a run that kept nothing
 * has its added rows removed and its ticks restored.
 */
#include "exchange/screens/Form_UT1.h"

#include "exchange/DishList.h"
#include "exchange/screens/Form_Input.h"
#include "platform/db/Database.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ModalSeam.h"
#include "platform/grid/FlexGrid.h"

#include <QLabel>

Form_UT1::Form_UT1(Session& session, Progress* progress, QWidget* parent)
    : ExchangeScreen(dishDesign(), session, progress, parent)
{
    Form_Load();
}

ExchangeScreen::Design Form_UT1::dishDesign()
{
    Design d;
    d.objectName = QStringLiteral("Form_UT1");
    d.caption = QStringLiteral("ルテナ　料理の取込み・取出し");
    d.helpTopic = HelpTopic;
    d.oyaForm = 1;
    // Split at the bars, the leading bar leaves column 0 untitled, so 選択 is column 1 and 料理分類,
    // 料理名, 料理名ID and 配布元 fall on ColCategory 2 through ColSource 5.
    d.headerFormat = QStringLiteral("| 選択 | 料理分類 | 料理名 | 料理名ID | 配布元");
    d.widths = {120, 500, 1400, 1400, 900, -1};
    d.idCol = ColId;
    d.sourceCol = ColSource;
    d.nameCols = {ColName};
    d.lastSortCol = ColName;
    d.systemQuery = DishList::systemQuery();
    d.systemCountQuery = DishList::systemCountQuery();
    d.optionQuery = DishList::optionQuery();
    d.optionCountQuery = DishList::optionCountQuery();
    d.generalDescription =
        QStringLiteral("オプションの料理データを読み込んだり、自分で作成した料理を"
                       "取り出したりします。（見出しクリックでソート）");
    d.buttonDescriptions = {
        QStringLiteral("自分で作成した料理、再配布が許可された料理を外部DBに取り出します。"),
        QStringLiteral("外部DBにある料理をシステムDBに取り出します。"),
        QStringLiteral("選択されている料理を外部DBから削除します。"),
        QStringLiteral("この画面を閉じます。"),
        QStringLiteral("外部DBを新規に作成、または、呼び出します。"),
    };
    d.tickRefused =
        QStringLiteral("再配布が禁止された料理です。取り出すことは、できません。（赤、黄）");
    d.nothingToExport =
        QStringLiteral("システムＤＢからコピーする料理を選択（チェックを付ける）してください。");
    d.nothingToImport =
        QStringLiteral("外部ＤＢからコピーする料理を選択（チェックを付ける）してください。");
    d.nothingToDelete = QStringLiteral("外部DBから削除する料理を選択（チェック）してください。");
    d.deleteQuestion =
        QStringLiteral("外部DBから、選択された【%1】件を削除します。よろしいですか？。");
    d.deletion = OptionDeletion::dishes();
    return d;
}

void Form_UT1::CopyDishesToExternal()
{
    copy(DishTransfer::Direction::ToOption);
}

void Form_UT1::CopyDishesToSystem()
{
    copy(DishTransfer::Direction::ToSystem);
}

std::optional<QString> Form_UT1::askNewName(const QString& name)
{
    return Form_Input::ask(name, this);
}

void Form_UT1::copy(DishTransfer::Direction direction)
{
    const bool toOption = direction == DishTransfer::Direction::ToOption;
    // Exporting reads the ticks of vsGrid1 and appends to vsGrid2; importing does the reverse.
    FlexGrid& source = toOption ? *vsGrid1 : *vsGrid2;
    FlexGrid& target = toOption ? *vsGrid2 : *vsGrid1;

    db::Database* system = nullptr;
    std::unique_ptr<db::Database> option;
    try {
        system = &systemDatabase();
        // The option file is opened for writing only when exporting; a db::Error from either
        // database is shown and nothing is copied.
        option = openOption(toOption ? OptionFile::Use::Write : OptionFile::Use::Read);
    } catch (const db::Error& e) {
        MessageService::error(e);
        return;
    }
    // rows keeps the grid row of each dish in the same order as dishes, so the index the handler
    // receives maps back to its grid row through rows[index].
    const std::vector<int> rows = tickedRows(source);
    std::vector<DishRef> dishes;
    for (int row : rows) {
        DishRef dish;
        dish.id = source.textMatrix(row, ColId).toLongLong();
        dish.category = source.textMatrix(row, ColCategory);
        dish.name = source.textMatrix(row, ColName);
        dish.source = source.textMatrix(row, ColSource);
        dishes.push_back(dish);
    }

    std::vector<int> copiedRows;
    DishTransfer::Handler handler;
    // The DishRef is not used; the answer of Form_Input is returned as it stands.
    handler.rename = [this](const DishRef&, const QString& name) { return askNewName(name); };
    // Captures the locals by reference; the handler is itself a local, so it never outlives them.
    handler.done = [&](int index, const DishRef& dish, DishTransfer::Result result,
                       const QString& name, qint64 newId) {
        switch (result) {
        case DishTransfer::Result::Copied: {
            const QString code = dish.source.toString();
            // The new row shows the name the dish was copied under, which may be the renamed one,
            // and the id the target gave it, not the source id.
            appendRow(target, {dish.category, name, QString::number(newId), code},
                      sourceOf(source, rows[size_t(index)]));
            setTicked(source, rows[size_t(index)], false);
            // Recorded so a run that is not kept can put the tick back on this row.
            copiedRows.push_back(rows[size_t(index)]);
            break;
        }
        case DishTransfer::Result::ExtendedFood:
            MessageService::notice(DishTransfer::extendedFoodText(name));
            break;
        case DishTransfer::Result::UnknownFood:
            MessageService::notice(DishTransfer::unknownFoodText(name));
            break;
        case DishTransfer::Result::Skipped:
            break;
        }
    };
    // The progress range is the number of ticked dishes.
    handler.progress = startProgress(qint64(dishes.size()));

    DishTransfer transfer(*system, *option, direction);
    transfer.setFaultHook(m_faultHook);
    DishTransfer::Outcome outcome;
    try {
        outcome = transfer.run(dishes, handler);
    } catch (const db::Error& e) {
        // Before the first dish: the target's names or the source's rows could not be read.
        outcome.error = e;
    }
    endProgress();
    // Closed before any message is shown, on the error path as well.
    option->Close();
    if (outcome.error)
        MessageService::error(*outcome.error);
    // Removal works from the end because each copied dish appended exactly one row: a target of 10
    // rows that received 3 dishes has 13, and three removals of the last row bring it back to 10.
    if (!outcome.kept) {
        // Nothing of this run lasted: the rows it added go, its ticks come back.
        for (size_t i = 0; i < copiedRows.size(); ++i)
            target.removeItem(target.rows() - 1);
        for (int row : copiedRows)
            setTicked(source, row, true);
    }
    // Refreshed whether or not the run was kept.
    showCounters();
}
