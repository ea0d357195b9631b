#pragma once

#include "foods/FoodEntry.h"
#include "foods/FoodListColumns.h"

#include <QDialog>
#include <memory>

namespace db {
class Database;
}

class FlexGrid;
class Progress;
class ProgressBarProgress;
class Session;
class QFrame;
class QProgressBar;
class QPushButton;
class StatusLine;

// The food list: every food of 成分表 in one grid, with the buttons that delete,
// change, add and copy foods. The entry form gets the row it works on; the
// deletion removes the rows of the foods it deleted.
class Form_UT2 : public QDialog {
    Q_OBJECT

public:
    static constexpr int HelpTopic = 3;
    static constexpr int ListFields = foodlist::Fields;
    // Columns other windows address.
    static constexpr int ColId = foodlist::Id;
    static constexpr int ColNumber = foodlist::Number;
    static constexpr int ColGroup = foodlist::Group;
    static constexpr int ColName = foodlist::Name;
    static constexpr int ColSubdivision = foodlist::Subdivision;
    static constexpr int ColSource = foodlist::Source;

    // Fills the grid from the system database, as the load event does; the
    // first fill shows its progress on loadProgress (the menu's), if any.
    Form_UT2(Session& session, Progress* loadProgress, QWidget* parent = nullptr);
    ~Form_UT2() override;

    // Empties and refills the grid. LoadFlg: called while the screen is not yet
    // visible, so the menu window's progress bar shows the progress.
    void Grid_Set(bool LoadFlg);

    // The list query, as the screen sends it.
    static QString listQuery();
    static QString generalDescription();
    static QString buttonDescription(int index); // 1 ... 6
    // The notice for a food that is no longer in the database.
    static QString vanishedText(const QString& name, const QString& subdivision);

    // The row's 配布元 from its hidden column. A cell that holds no integer reads
    // as 0, so such a row is protected like the main application's foods.
    int sourceOf(int row) const;

    // Which text the status line shows: 0 the description, N the help of CommandN.
    qint16 StBarNo = 0;
    // Direction of the next header sort: false descending, true ascending.
    bool SortFlg = false;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Resize();
    void applyColumnLayout();
    void vsGrid1_Click();
    void showHelpOf(int number);
    // The help text number for the mouse at pos of source: a button's, or 0.
    int helpAt(QWidget* source, QPoint pos) const;
    // True when the grid has a current data row to work on.
    bool hasCurrentRow() const;
    // The selected range: from the current row to the selection's other end.
    struct RowRange {
        int top;
        int bottom;
        int count() const { return bottom - top + 1; }
    };
    RowRange selectedRows() const;
    // The row's cells as the entry form's boxes take them.
    FoodEntry rowEntry(int row) const;
    void openEntryForm(EntryMode mode);
    // Shows the food's stored values in its row again, after a change.
    void refreshRow(int row, qint32 id);
    db::Database& systemDatabase() const;

    FlexGrid* vsGrid1 = nullptr;
    QFrame* Frame1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command6 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    StatusLine* StBar = nullptr;

    Session& m_session;
    Progress* m_loadProgress;
    std::unique_ptr<ProgressBarProgress> m_ownProgress;
    bool m_centred = false;
    bool m_resizing = false;
};
