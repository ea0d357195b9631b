#pragma once

#include "exchange/OptionDeletion.h"
#include "exchange/OptionFile.h"
#include "exchange/ProgressCounter.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace db {
class Database;
class Error;
} // namespace db

class FlexGrid;
class Progress;
class QLabel;
class Session;
class QPushButton;
class StatusLine;

// An exchange screen: the system database's list on the left, an option
// file's list on the right, ticks counted on each side, copies both ways,
// deletion from the option file, and the chooser that picks the file and calls
// back G_R_Iti_Set, ButtonOnOff and setOptionLabel. The dish and the food
// screens differ only in their Design and in their two copies.
class ExchangeScreen : public QDialog {
    Q_OBJECT

public:
    // Columns: 0 fixed and empty, 1 the tick box, 2 ... the query's fields.
    static constexpr int ColTick = 1;
    static constexpr int FirstFieldCol = 2;

    struct Design {
        QString objectName;
        QString caption;
        int helpTopic = 0;
        int oyaForm = 0; // what this screen gives the chooser as OyaForm
        // Header texts of all columns: one format text "| 選択 | ..." or a list.
        QString headerFormat;
        QStringList headers;
        std::vector<int> widths;   // twips per column; -1 leaves the width as it is
        int idCol = 0;             // the record's key; hidden
        int sourceCol = 0;         // 配布元; hidden
        int lastSortCol = 0;       // header clicks on columns 1 ... lastSortCol sort
        std::vector<int> nameCols; // what names a record in a message
        // Fields of both queries fill columns 2 ... in order.
        QString systemQuery;
        QString systemCountQuery;
        QString optionQuery;
        QString optionCountQuery;
        QString generalDescription;
        std::array<QString, 5> buttonDescriptions; // Command1 ... Command5
        QString tickRefused;     // a system row whose 配布元 forbids taking it out
        QString nothingToExport; // Command1 with no tick on the left
        QString nothingToImport; // Command2 with no tick on the right
        QString nothingToDelete;
        QString deleteQuestion; // %1 is the number of ticked rows
        OptionDeletion::Kind deletion;
    };

    ~ExchangeScreen() override;

    // Chooser call-backs, in this order after a valid choice.
    // (Re)loads the option list from path. Raises the engine's error when the
    // file cannot be read; the list and the file shown stay as they were then.
    void G_R_Iti_Set(const QString& path);
    // True enables the copies and the deletion; false disables them and shows
    // that no option file is chosen.
    void ButtonOnOff(bool on);
    // Names the chosen file above the option list.
    void setOptionLabel(const QString& fileName);

    // The option file the right-hand list shows; empty before one is chosen.
    // Copies and deletion act on this file only.
    QString optionPath() const { return m_optionPath; }
    const Design& design() const { return m_design; }

    void Command1_Click(); // copy to the option file
    void Command2_Click(); // copy into the system database
    void Command3_Click(); // delete from the option file
    void Command4_Click(); // close
    void Command5_Click(); // the chooser

    FlexGrid* vsGrid1 = nullptr;
    FlexGrid* vsGrid2 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    StatusLine* StBar = nullptr;

    bool StBarFlg = true;
    qint32 SelCnt1 = 0;
    qint32 SelCnt2 = 0;
    bool SortFlg1 = false;
    bool SortFlg2 = false;

    static QString counterText(qint32 count);

    // Makes a legacy (Jet) option file readable: converts it into a temporary
    // option file of ours, returns that file's path and fills hold with what
    // keeps it in being. Raises db::Error. Without one, legacy files are refused.
    using LegacyConverter =
        std::function<QString(const QString& legacyPath, std::shared_ptr<void>& hold)>;
    void setLegacyConverter(LegacyConverter converter) { m_legacyConverter = std::move(converter); }
    // True while the option list shows a legacy file: it is only read from.
    bool showsLegacyFile() const { return m_legacyHold != nullptr; }
    static QString legacyRefusalText();

protected:
    // progress is the menu window's bar, driven while lists load and long
    // copies run; it may be null.
    ExchangeScreen(Design design, Session& session, Progress* progress, QWidget* parent);

    // The derived screen's constructor calls this once its Design is complete.
    void Form_Load();

    // The copies: run only with at least one tick on their source side.
    virtual void copyToOption() = 0;
    virtual void copyToSystem() = 0;

    // The session's open system database; raises when none is open.
    db::Database& systemDatabase();
    // The shown option file, opened and checked again; raises as OptionFile does.
    std::unique_ptr<db::Database> openOption(OptionFile::Use use) const;

    // Ticked data rows, top to bottom.
    static std::vector<int> tickedRows(const FlexGrid& grid);
    // Appends a data row: unticked, cells from column 2 on, marker coloured.
    static int appendRow(FlexGrid& grid, const QStringList& cells, int source);
    // Changes the tick of a row and the side's counter and label.
    void setTicked(FlexGrid& grid, int row, bool ticked);
    void showCounters();
    int sourceOf(const FlexGrid& grid, int row) const;

    // The menu's progress bar for a run of n steps; null below a few steps.
    // While it runs the window is painted, but takes no input.
    ProgressFn startProgress(long long n);
    void endProgress();

    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void applyColumnLayout(FlexGrid& grid);
    void grid_Click(FlexGrid& grid);
    void showButtonHelp(int index);
    void showGeneralHelp();
    void Form_Resize();

    Design m_design;
    Session& m_session;
    Progress* m_progress;
    QString m_optionPath;
    LegacyConverter m_legacyConverter;
    // The converted copy of a legacy file the option list shows.
    std::shared_ptr<void> m_legacyHold;
    bool m_centred = false;
};
