/*
 * Tests the food list screen Form_UT2 against a system database opened in a temporary directory.
 * Each test seeds foods through fixture::addFood, builds the list, and checks its grid contents,
 * row colours, column layout, progress reporting, header sorting, status-line help, resizing and
 * drawn look. Message boxes are recorded by a ScriptedMessageService made in init, and modal
 * dialogs are caught by ModalSeam hooks, so press can read what the entry form Form_UT2_Tuika
 * showed and then close it. init opens the database and cleanup closes it, so every test starts
 * from an empty food table.
 */
#include "FoodScreenFixture.h"
#include "foods/screens/Form_UT2.h"
#include "foods/screens/Form_UT2_Tuika.h"
#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ModalSeam.h"
#include "platform/desktop/StatusLine.h"
#include "platform/desktop/Twips.h"
#include "schema/Schema.h"
#include "shell/Form_UT0.h"
#include "shell/Screens.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

using namespace foodscreen;

class TestFoodList : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counter handed to openSystemDatabase together with the directory on every init.
    int m_files = 0;
    // Made anew in init and dropped in cleanup; tests read the message boxes it recorded through
    // boxes() and texts().
    std::unique_ptr<ScriptedMessageService> m_messages;

    // Inserts one food into the session's database and returns its id. The source (配布元) decides
    // the row's colour in the list. The default water of 10.5 is why tests expect "10.5" in grid
    // column 9.
    static qint32 add(const QString& name, int source, const QVariant& water = 10.5)
    {
        return fixture::addFood(*session().SysDB, name, QStringLiteral("生"), source,
                                QStringLiteral("01001"), water);
    }

    // What the entry form showed when a list button opened it; empty mode 0
    // when no form opened.
    struct Opened {
        // Stays 0 when no entry form appeared, for example when the list refused a change with a
        // message.
        int mode = 0;
        QString caption;
        QString number;
        QString group;
        QString name;
        QString water;
        QString protein;
        bool groupEnabled = true;
        bool nameReadOnly = false;
        QColor nameColour;
    };

    // Clicks a list button while a modal hook is installed. If the dialog that opens is the entry
    // form, the hook copies its mode, the caption of command 2, the number, group, name, water and
    // protein boxes and the name box's state, then clicks the form's command 1 before returning.
    // If no entry form appears, the default Opened comes back unchanged.
    static Opened press(QPushButton* button)
    {
        Opened opened;
        // The hook is scoped, so it only sees dialogs opened during this one click.
        ModalSeam::ScopedHook hook([&](QDialog& dialog) {
            auto* form = qobject_cast<Form_UT2_Tuika*>(&dialog);
            // Any other dialog is left untouched, and opened keeps its defaults.
            if (!form)
                return;
            opened.mode = int(form->ED_Mode());
            opened.caption = command(*form, 2)->text();
            opened.number = text1(*form, 0)->text();
            opened.group = combo1(*form)->currentText();
            opened.name = text1(*form, 2)->text();
            opened.water = text1(*form, 6)->text();
            opened.protein = text1(*form, 7)->text();
            opened.groupEnabled = combo1(*form)->isEnabled();
            opened.nameReadOnly = text1(*form, 2)->isReadOnly();
            opened.nameColour = text1(*form, 2)->palette().color(QPalette::Base);
            command(*form, 1)->click();
        });
        button->click();
        return opened;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Applied once for the whole run, because the colour checks in
        // buttonsAreFlatAndTheStatusBarIsTheSystemsColour compare against look's colours.
        look::applyToApplication();
    }

    void init()
    {
        openSystemDatabase(m_dir, m_files);
        m_messages = std::make_unique<ScriptedMessageService>();
    }

    void cleanup()
    {
        m_messages.reset();
        session().closeSysDB();
    }

    void fillShowsEveryFoodWithItsColourAndLayout()
    {
        // The six sources cover each colour case: 0 to 3 have their own colours, while 4 and 255
        // fall back to red.
        const QList<int> sources{0, 1, 2, 3, 4, 255};
        QList<qint32> ids;
        for (int source : sources)
            ids << add(QStringLiteral("食品%1").arg(source), source);
        // The second food (source 1) loses its water and its 備考 value, so row 2 must show empty
        // cells in columns 9 and 45.
        session().SysDB->Execute(
            QStringLiteral("UPDATE 成分表 SET 水分 = NULL, 備考 = NULL WHERE 成分表ID = ?"),
            {ids[1]});
        Form_UT2 list(session(), nullptr);
        FlexGrid& grid = *vsGrid1(list);
        QVERIFY(m_messages->boxes().empty());
        // One header row plus one row per food. Column 0 is the row header, and columns 1 to 50
        // take their captions in order from session().FieldNames.
        QCOMPARE(grid.rows(), int(sources.size()) + 1);
        QCOMPARE(grid.cols(), 51);
        for (int c = 1; c <= 50; ++c)
            QCOMPARE(grid.textMatrix(0, c), session().FieldNames[size_t(c - 1)]);
        QCOMPARE(gridIds(grid), ids);
        // Only column 2 carries the source colour; column 3 has no colour set. Column 50 holds the
        // raw source value.
        const QList<QColor> colours{Qt::red, Qt::green, Qt::cyan, Qt::yellow, Qt::red, Qt::red};
        for (int i = 0; i < sources.size(); ++i) {
            QCOMPARE(grid.cellColor(i + 1, 2), colours[i]);
            QVERIFY(!grid.cellColor(i + 1, 3).isValid());
            QCOMPARE(grid.textMatrix(i + 1, 50).toInt(), sources[i]);
        }
        QCOMPARE(grid.textMatrix(1, 9), QStringLiteral("10.5"));
        QCOMPARE(grid.textMatrix(2, 9), QString());
        QCOMPARE(grid.textMatrix(2, 45), QString());
        // After a fill the first data row is current and redraw is switched back on.
        QCOMPARE(grid.row(), 1);
        QVERIFY(grid.redraw());
        // Only columns 1, 8, 49 and 50 are hidden; the corner column 0 stays visible.
        for (int c = 0; c <= 50; ++c)
            QCOMPARE(grid.colHidden(c), c == 1 || c == 8 || c == 49 || c == 50);
        // Widths are in twips: 120 for the row-header column, 1500 for the text columns checked,
        // and 800 for the others checked.
        QCOMPARE(grid.colWidth(0), 120);
        for (int c : {3, 4, 5, 45, 46, 47, 48})
            QCOMPARE(grid.colWidth(c), 1500);
        for (int c : {1, 2, 6, 7, 9, 44, 50})
            QCOMPARE(grid.colWidth(c), 800);
        QCOMPARE(grid.rowHeight(0), 660);
        // The data row height of 440 twips is stored as whole pixels, so the expected value is 440
        // rounded through a pixel round trip.
        QCOMPARE(grid.rowHeight(1), twips::fromPixels(twips::toPixels(440)));
        QCOMPARE(grid.selectionMode(), FlexGrid::SelectionMode::ByRow);
        QCOMPARE(list.windowTitle(), QStringLiteral("ルテナ　食品（成分表）の編集"));
        QCOMPARE(HelpLauncher::helpTopic(&list), Form_UT2::HelpTopic);
        QCOMPARE(control<StatusLine>(list, QStringLiteral("StBar"))->text(),
                 Form_UT2::generalDescription());
        QVERIFY(!control<QProgressBar>(list, QStringLiteral("ProgressBar1"))->isVisible());
    }

    void emptyTableLeavesOnlyTheHeader()
    {
        Form_UT2 list(session(), nullptr);
        QVERIFY(m_messages->boxes().empty());
        QCOMPARE(vsGrid1(list)->rows(), 1);
        // Row -1 means no current row. Buttons 1, 2 and 4 work on the current row, so with none
        // they must neither open a dialog nor show a message.
        QCOMPARE(vsGrid1(list)->row(), -1);
        // No data row: these do nothing at all.
        ModalSeam::ScopedHook hook([](QDialog& dialog) { dialog.reject(); });
        command(list, 1)->click();
        command(list, 2)->click();
        command(list, 4)->click();
        // A hook count of 0 shows that no dialog opened during the three clicks.
        QCOMPARE(hook.count(), 0);
        QVERIFY(m_messages->boxes().empty());
    }

    void redisplayClearsValuesThatBecameNullAndListsNewFoods()
    {
        const qint32 first = add(QStringLiteral("こめ"), 1);
        Form_UT2 list(session(), nullptr);
        QCOMPARE(vsGrid1(list)->textMatrix(1, 9), QStringLiteral("10.5"));
        // The descending sort set here does not survive button 6: the redisplay lists the foods in
        // key order again (first, then second).
        vsGrid1(list)->setColSort(4, GridSortOrder::GenericDescending);
        session().SysDB->Execute(QStringLiteral("UPDATE 成分表 SET 水分 = NULL WHERE 成分表ID = ?"),
                                 {first});
        const qint32 second = add(QStringLiteral("あわ"), 2);
        // Not shown before 再表示.
        QCOMPARE(vsGrid1(list)->rows(), 2);
        command(list, 6)->click();
        QCOMPARE(gridIds(*vsGrid1(list)), (QList<qint32>{first, second}));
        QCOMPARE(vsGrid1(list)->textMatrix(1, 9), QString());
        QCOMPARE(vsGrid1(list)->textMatrix(2, 9), QStringLiteral("10.5"));
        QCOMPARE(vsGrid1(list)->cellColor(2, 2), QColor(Qt::cyan));
        // No override cursor is left set once the redisplay has finished.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void progressGoesToTheMenuWhileLoadingAndToItsOwnBarOnRedisplay()
    {
        // With 8 foods each row adds 12.5 per cent, so halves come up at every odd row.
        for (int i = 0; i < 8; ++i)
            add(QStringLiteral("食品%1").arg(i), 1);
        Form_UT0 menu(session());
        auto* menuProgress = menu.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
        QVERIFY(menuProgress);
        QSignalSpy menuBar(menuProgress, &QProgressBar::valueChanged);
        // Rounded to the nearest per cent, halves to the even one: 12.5 → 12, 37.5 → 38.
        const QList<int> expected{12, 25, 38, 50, 62, 75, 88, 100};
        // Passing the menu's progress makes the initial load report to the menu's bar, which is
        // hidden once the load ends.
        Form_UT2 list(session(), &menu.progress(), &menu);
        QList<int> seen;
        for (const auto& call : menuBar)
            seen << call.at(0).toInt();
        QCOMPARE(seen, expected);
        QVERIFY(menuProgress->isHidden());

        menuBar.clear();
        QSignalSpy ownBar(control<QProgressBar>(list, QStringLiteral("ProgressBar1")),
                          &QProgressBar::valueChanged);
        control<QProgressBar>(list, QStringLiteral("ProgressBar1"))
            ->setValue(50); // from 50 the reset to 0 is seen too
        ownBar.clear();
        command(list, 6)->click();
        seen.clear();
        for (const auto& call : ownBar)
            seen << call.at(0).toInt();
        // On a redisplay the list reports to its own bar instead: first the reset to 0, then the
        // same eight steps. Nothing goes to the menu's bar, and the list's own bar is hidden
        // afterwards.
        QCOMPARE(seen, QList<int>{0} + expected);
        QVERIFY(menuBar.isEmpty());
        QVERIFY(control<QProgressBar>(list, QStringLiteral("ProgressBar1"))->isHidden());
    }

    void failedFillKeepsTheRowsFilledSoFar()
    {
        const qint32 a = add(QStringLiteral("あ"), 1);
        const qint32 b = add(QStringLiteral("い"), 1);
        const qint32 c = add(QStringLiteral("う"), 1);
        add(QStringLiteral("え"), 1);
        Form_UT2 list(session(), nullptr);
        QCOMPARE(vsGrid1(list)->rows(), 5);
        // A null 配布元 on the third food makes the next fill fail when it reaches that row.
        session().SysDB->Execute(
            QStringLiteral("UPDATE 成分表 SET 配布元 = NULL WHERE 成分表ID = ?"), {c});
        command(list, 6)->click();
        // Exactly one box is shown, titled エラー with the exclamation icon, and it carries the error
        // number and text.
        QCOMPARE(m_messages->boxes().size(), size_t(1));
        QCOMPARE(m_messages->boxes()[0].title, QStringLiteral("エラー"));
        QCOMPARE(m_messages->boxes()[0].icon, MessageService::Icon::Exclamation);
        QCOMPARE(m_messages->texts()[0], QStringLiteral("Error 94：Null の使い方が不正です。"));
        // Only whole rows; none of the earlier fill's rows beyond them.
        QCOMPARE(gridIds(*vsGrid1(list)), (QList<qint32>{a, b}));
        // Even after the failure, redraw is turned back on and the progress bar is hidden.
        QVERIFY(vsGrid1(list)->redraw());
        QVERIFY(control<QProgressBar>(list, QStringLiteral("ProgressBar1"))->isHidden());
    }

    void headerClicksSortAlternately()
    {
        // Water values 30, 10 and 20 give a descending order of a, c, b and an ascending order of
        // b, c, a. The sources 0, 1 and 3 give a the colour red and b the colour green.
        const qint32 a = add(QStringLiteral("あ"), 0, 30);
        const qint32 b = add(QStringLiteral("い"), 1, 10);
        const qint32 c = add(QStringLiteral("う"), 3, 20);
        Form_UT2 list(session(), nullptr);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        FlexGrid& grid = *vsGrid1(list);
        // SortFlg flips on every header click. While it is false the next click sorts descending;
        // while it is true the next click sorts ascending.
        QVERIFY(!list.SortFlg);

        QVERIFY(clickCell(grid, 0, 9)); // 水分, first click: descending
        QCOMPARE(gridIds(grid), (QList<qint32>{a, c, b}));
        QVERIFY(list.SortFlg);
        QCOMPARE(grid.cellColor(1, 2), QColor(Qt::red)); // the colour went with its row
        QCOMPARE(grid.cellColor(3, 2), QColor(Qt::green));

        // Column 4 sorts by name, and あ, い, う ascending gives a, b, c.
        QVERIFY(clickCell(grid, 0, 4)); // another column: ascending
        QCOMPARE(gridIds(grid), (QList<qint32>{a, b, c}));
        QVERIFY(!list.SortFlg);

        QVERIFY(clickCell(grid, 2, 4)); // a data row: nothing
        QCOMPARE(gridIds(grid), (QList<qint32>{a, b, c}));
        QVERIFY(!list.SortFlg);

        // The corner cell (column 0) sorts nothing visible but still flips SortFlg, so the next
        // click on column 9 sorts ascending.
        QVERIFY(clickCell(grid, 0, 0)); // the empty corner still reverses
        QVERIFY(list.SortFlg);
        QVERIFY(clickCell(grid, 0, 9));
        QCOMPARE(gridIds(grid), (QList<qint32>{b, c, a}));
        QVERIFY(!list.SortFlg);

        // Button 6 reloads in key order but leaves SortFlg as the last header click set it.
        command(list, 6)->click(); // key order again; the direction stays
        QCOMPARE(gridIds(grid), (QList<qint32>{a, b, c}));
        QVERIFY(!list.SortFlg);
    }

    void helpLineIsWrittenOnlyWhenItChanges()
    {
        Form_UT2 list(session(), nullptr);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Every write to the status line emits written, so counting the signals shows whether a
        // move caused a rewrite.
        QSignalSpy writes(control<StatusLine>(list, QStringLiteral("StBar")), &StatusLine::written);
        const QList<QPushButton*> buttons{command(list, 1), command(list, 2), command(list, 3),
                                          command(list, 4), command(list, 5), command(list, 6)};
        // The mouse moving within a widget, as the window system reports it.
        auto move = [](QWidget* widget, QPoint at) {
            QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &event);
        };
        for (int n = 1; n <= 6; ++n) {
            // Two moves within the same button: only the first may write, which the count of 6
            // below confirms. StBarNo records which text is shown, with n for button n and 0 for
            // the general text.
            move(buttons[n - 1], QPoint(5, 5));
            move(buttons[n - 1], QPoint(9, 9));
            QCOMPARE(control<StatusLine>(list, QStringLiteral("StBar"))->text(),
                     Form_UT2::buttonDescription(n));
            QCOMPARE(int(list.StBarNo), n);
        }
        QCOMPARE(writes.size(), 6);
        // The grid's viewport, Frame1 and the form itself all show the general text, so this whole
        // sequence writes only once, giving 7 writes in total.
        move(vsGrid1(list)->view()->viewport(), QPoint(20, 20));
        move(vsGrid1(list)->view()->viewport(), QPoint(30, 30));
        move(control<QFrame>(list, QStringLiteral("Frame1")), QPoint(5, 5));
        move(&list, QPoint(2, 2));
        QCOMPARE(control<StatusLine>(list, QStringLiteral("StBar"))->text(),
                 Form_UT2::generalDescription());
        QCOMPARE(int(list.StBarNo), 0);
        QCOMPARE(writes.size(), 7);
        QCOMPARE(Form_UT2::buttonDescription(3),
                 QStringLiteral("食品の成分データを新規追加します。"));
    }

    void resizingKeepsTheLayoutAndTheLeastSize()
    {
        Form_UT2 list(session(), nullptr);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // At 12000 by 9000 twips the grid sits 120 twips from the left and top and is 240 twips
        // narrower than the form. Its height leaves room for Frame1, the status bar and 360 twips
        // of margin.
        list.resize(twips::toPixels(12000), twips::toPixels(9000));
        // QTRY_COMPARE keeps retrying until the window system has applied the resize.
        QTRY_COMPARE(list.width(), twips::toPixels(12000));
        const int h = list.height();
        const int status = control<StatusLine>(list, QStringLiteral("StBar"))->height();
        QCOMPARE(vsGrid1(list)->geometry(),
                 QRect(twips::toPixels(120), twips::toPixels(120),
                       list.width() - twips::toPixels(240),
                       h - control<QFrame>(list, QStringLiteral("Frame1"))->height() - status -
                           twips::toPixels(360)));
        // Frame1 sits at x 0, 240 twips above the status bar.
        QCOMPARE(control<QFrame>(list, QStringLiteral("Frame1"))->y(),
                 h - status - control<QFrame>(list, QStringLiteral("Frame1"))->height() -
                     twips::toPixels(240));
        QCOMPARE(control<QFrame>(list, QStringLiteral("Frame1"))->x(), 0);

        // A 50 by 50 request must be refused. The outer frame stays at least 5400 by 4500 twips,
        // with one pixel of slack for rounding.
        list.resize(50, 50);
        QTest::qWait(50);
        const QSize outer = list.frameGeometry().size();
        QVERIFY(outer.width() >= twips::toPixels(5400) - 1);
        QVERIFY(outer.height() >= twips::toPixels(4500) - 1);
    }

    void menuButtonOneOpensTheList()
    {
        add(QStringLiteral("こめ"), 1);
        Form_UT0 menu(session(), programScreens());
        QString shown;
        int rowsShown = 0;
        // The hook records which dialog opened and how many data rows it had, then rejects it so
        // the menu's click returns.
        ModalSeam::ScopedHook hook([&](QDialog& dialog) {
            shown = dialog.objectName();
            if (auto* list = qobject_cast<Form_UT2*>(&dialog))
                rowsShown = vsGrid1(*list)->rows() - 1;
            dialog.reject();
        });
        menu.findChild<QPushButton*>(QStringLiteral("Command1_1"))->click();
        QCOMPARE(hook.count(), 1);
        QCOMPARE(shown, QStringLiteral("Form_UT2"));
        QCOMPARE(rowsShown, 1);
    }

    // The system's look: buttons one flat colour, the status bar in the
    // platform's colour as on the menu, not the window's green.
    void buttonsAreFlatAndTheStatusBarIsTheSystemsColour()
    {
        Form_UT2 list(session(), nullptr);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Points 4 pixels in from the left, top and bottom edges must all match this single
        // colour. Any bevel or gradient on the face would fail one of them.
        const QColor face(0, 192, 192);
        for (int n = 1; n <= 6; ++n) {
            QPushButton* button = command(list, n);
            const QImage image = button->grab().toImage();
            // Down the left of the face and along its top and bottom, clear of
            // the edge and the caption.
            QList<QPoint> points;
            for (int y = 4; y < image.height() - 4; ++y)
                points << QPoint(4, y);
            for (int x = 4; x < image.width() - 4; ++x)
                points << QPoint(x, 4) << QPoint(x, image.height() - 5);
            for (const QPoint& p : points)
                QVERIFY2(image.pixelColor(p) == face,
                         qPrintable(QStringLiteral("Command%1 at %2,%3: %4")
                                        .arg(n)
                                        .arg(p.x())
                                        .arg(p.y())
                                        .arg(image.pixelColor(p).name())));
        }
        auto* bar = control<StatusLine>(list, QStringLiteral("StBar"));
        const QImage image = bar->grab().toImage();
        // Sampled 4 pixels in from the right edge at mid height, clear of the status text.
        const QColor drawn = image.pixelColor(image.width() - 4, image.height() / 2);
        QCOMPARE(drawn, look::statusBarColour());
        QVERIFY(drawn != look::WindowBackground);
    }

    void changeRefusesRedAndYellowFoods_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("message");
        // Source 0 (red) and source 3 (yellow) refuse a change, each with its own message. Source
        // 7, which is none of the named colours, opens the entry form in mode 2 without a message.
        QTest::newRow("red") << 0
                             << QStringLiteral("元からある成分表データ(赤色)は、変更できません。");
        QTest::newRow("yellow")
            << 3 << QStringLiteral("変更が禁止されている成分表データ(黄色)です。変更できません。");
        QTest::newRow("other code") << 7 << QString();
    }
    void changeRefusesRedAndYellowFoods()
    {
        QFETCH(int, source);
        QFETCH(QString, message);
        add(QStringLiteral("こめ"), source);
        Form_UT2 list(session(), nullptr);
        const Opened opened = press(command(list, 2));
        if (message.isEmpty()) {
            QVERIFY(m_messages->boxes().empty());
            QCOMPARE(opened.mode, 2);
        } else {
            // A refusal shows exactly one box, titled 確認, and no entry form opens, so the mode
            // stays 0.
            QCOMPARE(m_messages->texts(), QStringList{message});
            QCOMPARE(m_messages->boxes()[0].title, QStringLiteral("確認"));
            QCOMPARE(opened.mode, 0);
        }
        // A copy of the same row is always allowed.
        m_messages->clear();
        // Copy opens mode 3 whatever the source is. Unlike a change, it leaves the group enabled
        // and the name editable.
        const Opened copy = press(command(list, 4));
        QVERIFY(m_messages->boxes().empty());
        QCOMPARE(copy.mode, 3);
        QCOMPARE(copy.caption, QStringLiteral("コピーを保存"));
        QCOMPARE(copy.number, QStringLiteral("00001-A"));
        QCOMPARE(copy.name, QStringLiteral("こめ"));
        QVERIFY(copy.groupEnabled && !copy.nameReadOnly);
    }

    void changeOfSeveralRowsTakesTheTopRow()
    {
        QList<qint32> ids;
        for (int i = 1; i <= 5; ++i)
            ids << add(QStringLiteral("食品%1").arg(i), 1);
        Form_UT2 list(session(), nullptr);
        // The selection runs from row 5 up to row 2. A change uses the top row, makes it current
        // and warns once; since rows are in key order, row 2 is 食品2.
        selectRows(*vsGrid1(list), 5, 2);
        const Opened opened = press(command(list, 2));
        QCOMPARE(m_messages->texts(), QStringList{QStringLiteral(
                                          "複数行選択されてますが、先頭の行を変更対象とします。")});
        QCOMPARE(vsGrid1(list)->row(), 2);
        QCOMPARE(opened.mode, 2);
        QCOMPARE(opened.name, QStringLiteral("食品2"));
        // A copy starts from the row the selection began at, without a message.
        m_messages->clear();
        // Here the selection starts at row 4, so the copy takes 食品4.
        selectRows(*vsGrid1(list), 4, 1);
        const Opened copy = press(command(list, 4));
        QVERIFY(m_messages->boxes().empty());
        QCOMPARE(copy.name, QStringLiteral("食品4"));
    }

    void entryFormOpensInEachMode()
    {
        // An empty QVariant stores null water, which the change form must show as an empty box,
        // not "0".
        const qint32 id = add(QStringLiteral("こめ"), 1, QVariant());
        session().SysDB->Execute(
            QStringLiteral("UPDATE 成分表 SET 食品番号 = '00001-A', 食品群 = '未分類', "
                           "たんぱく質 = 6.5 WHERE 成分表ID = ?"),
            {id});
        Form_UT2 list(session(), nullptr);
        const Opened change = press(command(list, 2));
        QCOMPARE(change.caption, QStringLiteral("変更を保存"));
        QCOMPARE(change.number, QStringLiteral("00001-A"));
        QCOMPARE(change.group, QStringLiteral("未分類")); // not one of the 18, still shown
        QCOMPARE(change.water, QString());                // Null, not "0"
        QCOMPARE(change.protein, QStringLiteral("6.5"));
        // In change mode the group is locked and the name is read-only on a grey (224, 224, 224)
        // background.
        QVERIFY(!change.groupEnabled);
        QVERIFY(change.nameReadOnly);
        QCOMPARE(change.nameColour, QColor(224, 224, 224));

        // Button 3 opens a new food in mode 1. Its number is the next one after the single
        // existing food, its group and name are empty, and its water starts at "0".
        const Opened fresh = press(command(list, 3));
        QCOMPARE(fresh.mode, 1);
        QCOMPARE(fresh.caption, QStringLiteral("新規追加"));
        QCOMPARE(fresh.number, QStringLiteral("00002-A"));
        QCOMPARE(fresh.group, QString());
        QCOMPARE(fresh.name, QString());
        QCOMPARE(fresh.water, QStringLiteral("0"));
        QVERIFY(m_messages->boxes().empty());
    }
};

QTEST_MAIN(TestFoodList)
#include "tst_foodlist.moc"
