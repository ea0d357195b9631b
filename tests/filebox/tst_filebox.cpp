/*
 * Qt Test cases for the file box control. They cover folder setting, user actions, the file check,
 * layout, colours and the named members. init gives each test a fresh temporary folder tree that
 * is also the working folder, three fake volumes and a notice recorder, and only then makes the
 * control on a host widget. cleanup releases all of this in reverse, so every test function starts
 * from the same state. Data rows write paths with the placeholders <tmp> and <lib>, which expand
 * turns into the temporary root and the control's library folder.
 */
#include "FileBoxFixture.h"
#include "platform/desktop/Twips.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

// The file box control: folder setting, user actions, file check, layout, members.
class TestFileBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void libraryFolderIsWhereTheLibraryIs();
    void setPath_data();
    void setPath();
    void pathOnAnotherVolumeEndsOnThatPath();
    void changeOncePerNewName();
    void fileNameAfterAction_data();
    void fileNameAfterAction();
    void driveNotReady();
    void noticeGoesToConnectedHost();
    void findCheck_data();
    void findCheck();
    void layoutFollowsSize_data();
    void layoutFollowsSize();
    void smallSizeKeepsLastLayout();
    void coloursReachEveryList();
    void members_data();
    void members();

private:
    // With no argument this returns the temporary root as the folder reports it, with no trailing
    // separator; otherwise it joins the relative part onto that root.
    QString tmp(const QString& relative = {}) const
    {
        return relative.isEmpty() ? m_dir->path() : m_dir->filePath(relative);
    }
    // The text is taken by value, so the replacements change a copy; <tmp> is replaced before
    // <lib>.
    QString expand(QString text) const
    {
        return text.replace(QLatin1String("<tmp>"), tmp())
            .replace(QLatin1String("<lib>"), MyCtrl_FileBox::libraryFolder());
    }
    // Resize events reach a widget only while it is shown.
    void showHost()
    {
        // 9000 by 6000 twips is larger than every box size the tests set, so the host never clips
        // the control.
        m_host->resize(twips::size(9000, 6000));
        m_host->show();
        m_host->activateWindow();
        // hasFocus and synthetic clicks depend on the window being active, so the test waits for
        // activation before going on.
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    }
    // Sizes are given in twips and converted by twips::size, matching the twip values the layout
    // checks expect.
    void resizeTwips(int width, int height) { m_box->resize(twips::size(width, height)); }

    // Owned parts of each test's setup, created in init and released in cleanup in the order given
    // there.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CurrentFolder> m_cwd;
    std::unique_ptr<FakeVolumes> m_volumes;
    std::unique_ptr<RecordedNotices> m_notices;
    std::unique_ptr<QWidget> m_host;
    // Not owned: the control is a child of m_host and is deleted with it.
    MyCtrl_FileBox* m_box = nullptr;
};

void TestFileBox::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // makeTree does not create parents, so each folder entry comes before the files inside it. The
    // lower- and upper-case .mdb names and the .txt file are what the pattern, key and letter-case
    // checks rely on.
    QVERIFY(makeTree(tmp(), {"a/inner/", "b/", "volB/deep/", "a/db.mdb", "a/notes.txt",
                             "a/UPPER.MDB", "b/other.mdb"}));
    // Relative paths in the tests, such as "a" or "a/inner", resolve against this root.
    m_cwd = std::make_unique<CurrentFolder>(tmp());
    // "gone" is a volume that is listed but cannot be read.
    m_volumes = std::make_unique<FakeVolumes>(
        QStringList{QStringLiteral("/"), tmp(QStringLiteral("volB")), tmp(QStringLiteral("gone"))});
    m_notices = std::make_unique<RecordedNotices>();
    m_host = std::make_unique<QWidget>();
    // The control is made last, so from its start it sees the fake volumes, the recorder and the
    // working folder.
    m_box = new MyCtrl_FileBox(m_host.get());
}

void TestFileBox::cleanup()
{
    // The host goes first and takes the control with it while the notice handler and volume source
    // still point at live objects. The working folder is restored before the temporary folder is
    // removed, so the process never sits in a deleted folder.
    m_host.reset();
    m_box = nullptr;
    m_notices.reset();
    m_volumes.reset();
    m_cwd.reset();
    m_dir.reset();
}

void TestFileBox::libraryFolderIsWhereTheLibraryIs()
{
    // The runner must set WQS_BIN_DIR; both paths are canonicalised so links or separators do not
    // make the same folder compare unequal.
    const QString binDir = qEnvironmentVariable("WQS_BIN_DIR");
    QVERIFY(!binDir.isEmpty());
    QCOMPARE(QFileInfo(MyCtrl_FileBox::libraryFolder()).canonicalFilePath(),
             QFileInfo(binDir).canonicalFilePath());
}

void TestFileBox::setPath_data()
{
    // start is applied first when not empty, value is then set through the property system,
    // readBack is what the property returns, and folderList is what the folder list shows.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<QString>("folderList");

    QTest::newRow("full path") << ""
                               << "<tmp>/a"
                               << "<tmp>/a/"
                               << "<tmp>/a";
    QTest::newRow("trailing separator") << ""
                                        << "<tmp>/a/"
                                        << "<tmp>/a/"
                                        << "<tmp>/a";
    QTest::newRow("parent part, list moves") << ""
                                             << "<tmp>/b/../a"
                                             << "<tmp>/a/"
                                             << "<tmp>/a";
    // Here the folder list already shows <tmp>/a, so the value is kept as given, with a separator
    // added, and the list stays put. In the row above, the list starts elsewhere and moves, and
    // the stored value becomes the resolved path.
    QTest::newRow("list does not move") << "<tmp>/a"
                                        << "<tmp>/b/../a"
                                        << "<tmp>/b/../a/"
                                        << "<tmp>/a";
    QTest::newRow("relative") << ""
                              << "a"
                              << "<tmp>/a/"
                              << "<tmp>/a";
    QTest::newRow("relative, two levels") << "<tmp>/b"
                                          << "a/inner"
                                          << "<tmp>/a/inner/"
                                          << "<tmp>/a/inner";
    // An empty value falls to the root "/", and no second separator is added on read-back.
    QTest::newRow("empty") << "<tmp>/a"
                           << ""
                           << "/"
                           << "/";
    QTest::newRow("root") << "<tmp>/a"
                          << "/"
                          << "/"
                          << "/";
    // Letter case is corrected to the names on disk, so <tmp>/A/INNER reads back as
    // <tmp>/a/inner/.
    QTest::newRow("other letter case") << ""
                                       << "<tmp>/A/INNER"
                                       << "<tmp>/a/inner/"
                                       << "<tmp>/a/inner";
    // Every unusable value sends both the property and the lists to the library folder. That
    // covers a missing folder, a file and a path on an unreadable volume.
    QTest::newRow("missing folder") << "<tmp>/a"
                                    << "<tmp>/missing"
                                    << "<lib>/"
                                    << "<lib>";
    QTest::newRow("missing folder, lists already there") << "<lib>"
                                                         << "<tmp>/missing"
                                                         << "<lib>/"
                                                         << "<lib>";
    QTest::newRow("missing relative folder") << "<tmp>/a"
                                             << "missing"
                                             << "<lib>/"
                                             << "<lib>";
    QTest::newRow("a file, not a folder") << "<tmp>/a"
                                          << "<tmp>/a/db.mdb"
                                          << "<lib>/"
                                          << "<lib>";
    QTest::newRow("volume not ready") << "<tmp>/a"
                                      << "<tmp>/gone/x"
                                      << "<lib>/"
                                      << "<lib>";
}

void TestFileBox::setPath()
{
    QFETCH(QString, start);
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    QFETCH(QString, folderList);

    // The value under test goes through setProperty, so the property named mn_Path is used as a
    // host would use it; start only prepares the state.
    if (!start.isEmpty())
        m_box->setMn_Path(expand(start));
    m_box->setProperty("mn_Path", expand(value));

    QCOMPARE(m_box->property("mn_Path").toString(), expand(readBack));
    QCOMPARE(dir1(*m_box)->path(), expand(folderList));
    // The file list follows the folder list, and the drive list shows the volume that
    // DriveList::volumeOf finds for that folder.
    QCOMPARE(file1(*m_box)->path(), dir1(*m_box)->path());
    QCOMPARE(drive1(*m_box)->drive(), DriveList::volumeOf(dir1(*m_box)->path()));
    // A folder that cannot be used is no reason to bother the user.
    QVERIFY(m_notices->notices().isEmpty());
}

void TestFileBox::pathOnAnotherVolumeEndsOnThatPath()
{
    m_box->setMn_Path(tmp(QStringLiteral("a")));
    m_box->setMn_FileName(QStringLiteral("x.mdb"));
    // <tmp>/a is not under <tmp>/volB or <tmp>/gone, so its volume is "/".
    QCOMPARE(drive1(*m_box)->drive(), QStringLiteral("/"));

    m_box->setMn_Path(tmp(QStringLiteral("volB/deep")));
    // Both "/" and <tmp>/volB contain this path, and the test expects the deeper root to be
    // chosen.
    QCOMPARE(m_box->mn_Path(), tmp(QStringLiteral("volB/deep/")));
    QCOMPARE(drive1(*m_box)->drive(), tmp(QStringLiteral("volB")));
    QCOMPARE(dir1(*m_box)->path(), tmp(QStringLiteral("volB/deep")));
    QCOMPARE(file1(*m_box)->path(), tmp(QStringLiteral("volB/deep")));
    // Changing the drive clears the name, as a drive change by the user does.
    QCOMPARE(m_box->mn_FileName(), QString());

    m_box->setMn_Path(tmp(QStringLiteral("a")));
    QCOMPARE(drive1(*m_box)->drive(), QStringLiteral("/"));
    QCOMPARE(m_box->mn_Path(), tmp(QStringLiteral("a/")));
}

void TestFileBox::changeOncePerNewName()
{
    // Records the file name at each Change emission, so both the number of emissions and the value
    // seen at signal time are checked.
    QStringList seen;
    connect(m_box, &MyCtrl_FileBox::Change, this, [&] { seen << m_box->mn_FileName(); });

    m_box->setMn_FileName(QStringLiteral("one.mdb"));
    // Setting the same name again emits nothing, so three calls record only two names.
    m_box->setMn_FileName(QStringLiteral("one.mdb"));
    m_box->setProperty("mn_FileName", QStringLiteral("two.mdb"));
    QCOMPARE(seen, (QStringList{"one.mdb", "two.mdb"}));
    QCOMPARE(text1(*m_box)->text(), QStringLiteral("two.mdb"));

    seen.clear();
    // Each typed character makes a new name, so two keystrokes give two emissions, each with the
    // text typed so far appended to two.mdb.
    QTest::keyClicks(text1(*m_box), QStringLiteral("xy"));
    QCOMPARE(seen, (QStringList{"two.mdbx", "two.mdbxy"}));
    QCOMPARE(m_box->mn_FileName(), QStringLiteral("two.mdbxy"));
}

// The ways of changing the control that fileNameAfterAction tries, one per data row;
// Q_DECLARE_METATYPE lets the enum be a test data column.
enum class Action {
    FolderChange,
    PathSameVolume,
    PatternChange,
    FocusOnFileList,
    FolderClick,
    FileClick,
    FileKey,
    DriveChange
};
Q_DECLARE_METATYPE(Action)

void TestFileBox::fileNameAfterAction_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("name");

    // Changes made from code, and focus moves alone, keep the name; clicks and keys on a list
    // replace or clear it.
    QTest::newRow("folder change keeps it") << Action::FolderChange << "keep.mdb";
    QTest::newRow("path on the same volume keeps it") << Action::PathSameVolume << "keep.mdb";
    QTest::newRow("pattern change keeps it") << Action::PatternChange << "keep.mdb";
    QTest::newRow("tabbing into the file list keeps it") << Action::FocusOnFileList << "keep.mdb";
    QTest::newRow("folder click empties it") << Action::FolderClick << "";
    QTest::newRow("file click fills it") << Action::FileClick << "db.mdb";
    QTest::newRow("file picked with the keys fills it") << Action::FileKey << "UPPER.MDB";
    QTest::newRow("drive change empties it") << Action::DriveChange << "";
}

void TestFileBox::fileNameAfterAction()
{
    QFETCH(Action, action);
    QFETCH(QString, name);

    showHost();
    m_box->setMn_Path(tmp(QStringLiteral("a")));
    m_box->setMn_FileName(QStringLiteral("keep.mdb"));
    QSignalSpy changes(m_box, &MyCtrl_FileBox::Change);

    // Matches items by the end of their text and scrolls the first match into view so its
    // rectangle lies inside the viewport before its centre is clicked. A failed QVERIFY here
    // returns only from the lambda.
    const auto click = [](QListWidget* list, const QString& text) {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchEndsWith);
        QVERIFY(!found.isEmpty());
        list->scrollToItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(found.first()).center());
    };
    switch (action) {
    case Action::FolderChange:
        QVERIFY(dir1(*m_box)->setPath(tmp(QStringLiteral("a/inner"))));
        QCOMPARE(m_box->mn_Path(), tmp(QStringLiteral("a/inner/")));
        break;
    case Action::PathSameVolume:
        m_box->setMn_Path(tmp(QStringLiteral("b")));
        break;
    case Action::PatternChange:
        m_box->setPattern(QStringLiteral("*.txt"));
        break;
    case Action::FocusOnFileList:
        file1(*m_box)->setFocus(Qt::TabFocusReason);
        QVERIFY(file1(*m_box)->hasFocus());
        break;
    case Action::FolderClick:
        click(dir1(*m_box), QStringLiteral("inner"));
        break;
    case Action::FileKey:
        file1(*m_box)->setFocus(Qt::TabFocusReason);
        // End moves to the last entry of the file list, which the data row expects to be
        // UPPER.MDB.
        QTest::keyClick(file1(*m_box), Qt::Key_End);
        break;
    case Action::FileClick:
        click(file1(*m_box), QStringLiteral("db.mdb"));
        break;
    case Action::DriveChange: {
        DriveList* drives = drive1(*m_box);
        // The drive list stores each volume's root as item data, so findData finds the index for
        // <tmp>/volB.
        drives->setCurrentIndex(drives->findData(tmp(QStringLiteral("volB"))));
        QCOMPARE(dir1(*m_box)->path(), tmp(QStringLiteral("volB")));
        QCOMPARE(m_box->mn_Path(), tmp(QStringLiteral("volB/")));
        break;
    }
    }
    // A failed check inside the click lambda leaves only the lambda, so the test stops here
    // instead of comparing after a half-done action.
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(m_box->mn_FileName(), name);
    QCOMPARE(text1(*m_box)->text(), name);
    // Change fires exactly once when the name changes and never when it stays keep.mdb.
    QCOMPARE(changes.count(), name == QLatin1String("keep.mdb") ? 0 : 1);
}

void TestFileBox::driveNotReady()
{
    m_box->setMn_Path(tmp(QStringLiteral("a")));
    m_box->setMn_FileName(QStringLiteral("keep.mdb"));
    DriveList* drives = drive1(*m_box);

    // <tmp>/gone was never created, so that volume cannot be read.
    drives->setCurrentIndex(drives->findData(tmp(QStringLiteral("gone"))));

    // Exactly one notice is expected; its text carries the volume root in native separators
    // between fixed pieces.
    QCOMPARE(m_notices->notices().size(), 1);
    QCOMPARE(m_notices->notices().first().title, QStringLiteral("確認"));
    QCOMPARE(m_notices->notices().first().text,
             QStringLiteral("ドライブ[") + QDir::toNativeSeparators(tmp(QStringLiteral("gone"))) +
                 QStringLiteral(":]が準備されていません。"));
    // After the notice the drive list returns to the volume of the folder still shown, the folder
    // is unchanged, and the name is cleared.
    QCOMPARE(drives->drive(), QStringLiteral("/"));
    QCOMPARE(dir1(*m_box)->path(), tmp(QStringLiteral("a")));
    QCOMPARE(m_box->mn_Path(), tmp(QStringLiteral("a/")));
    QCOMPARE(m_box->mn_FileName(), QString());

    // Still usable afterwards.
    m_box->setMn_Path(tmp(QStringLiteral("b")));
    QCOMPARE(m_box->mn_Path(), tmp(QStringLiteral("b/")));
}

void TestFileBox::noticeGoesToConnectedHost()
{
    // With the recorder gone the notice handler is cleared, and the control is then expected to
    // emit noticeRequested with the text first and the title second.
    m_notices.reset();
    QSignalSpy notices(m_box, SIGNAL(noticeRequested(QString, QString)));
    DriveList* drives = drive1(*m_box);
    drives->setCurrentIndex(drives->findData(tmp(QStringLiteral("gone"))));
    QCOMPARE(notices.count(), 1);
    QVERIFY(notices.first().at(0).toString().startsWith(QStringLiteral("ドライブ[")));
    QCOMPARE(notices.first().at(1).toString(), QStringLiteral("確認"));
}

void TestFileBox::findCheck_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");

    // The folder and name are stored verbatim; found is what mn_Find_Check must return for that
    // pair.
    QTest::newRow("existing file") << "<tmp>/a/"
                                   << "db.mdb" << true;
    QTest::newRow("other letter case") << "<tmp>/a/"
                                       << "DB.MDB" << true;
    QTest::newRow("missing file") << "<tmp>/a/"
                                  << "none.mdb" << false;
    QTest::newRow("empty name") << "<tmp>/a/"
                                << "" << false;
    // A folder with the given name does not count as found.
    QTest::newRow("a folder") << "<tmp>/"
                              << "a" << false;
    QTest::newRow("missing folder") << "<tmp>/gone/"
                                    << "db.mdb" << false;
    // A relative stored folder resolves against the working folder set in init, which is the
    // temporary root.
    QTest::newRow("relative folder") << "a/"
                                     << "db.mdb" << true;
}

void TestFileBox::findCheck()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(bool, found);

    // Restored values are taken as they are, so any folder can be the stored one.
    m_box->setPropertyMap(
        {{QStringLiteral("mn_Path"), expand(folder)}, {QStringLiteral("mn_FileName"), name}});
    QCOMPARE(m_box->mn_Path(), expand(folder));
    // Starting from the opposite of the expected value makes the compare fail if the call never
    // writes the result.
    bool result = !found;
    // Calling the check by name through the meta-object, as a host does, also checks that it is
    // invocable and returns bool.
    QVERIFY(QMetaObject::invokeMethod(m_box, "mn_Find_Check", Q_RETURN_ARG(bool, result)));
    QCOMPARE(result, found);
}

void TestFileBox::layoutFollowsSize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("column");

    // (width - 360) / 2, halves to the even number.
    QTest::newRow("half rounds up to even") << 6615 << 3855 << 3128;
    // Worked through the rule above: 6615 gives 6255 / 2 = 3127.5, taken to the even 3128; 6645
    // gives 6285 / 2 = 3142.5, taken to 3142; 7200 gives an exact 3420.
    QTest::newRow("half rounds down to even") << 6645 << 3855 << 3142;
    QTest::newRow("whole") << 7200 << 4500 << 3420;
}

void TestFileBox::layoutFollowsSize()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, column);

    showHost();
    resizeTwips(width, height);
    const QRect drive = drive1(*m_box)->geometry();
    const QRect dir = dir1(*m_box)->geometry();
    const QRect file = file1(*m_box)->geometry();
    const QRect text = text1(*m_box)->geometry();

    // The three lists share the column width. The file list starts at 120 + column + 120 twips,
    // and the name box spans the whole width less 120 twips on each side.
    QCOMPARE(drive.width(), twips::toPixels(column));
    QCOMPARE(dir.width(), twips::toPixels(column));
    QCOMPARE(file.width(), twips::toPixels(column));
    QCOMPARE(file.x(), twips::toPixels(column + 240));
    QCOMPARE(text.width(), twips::toPixels(width - 240));
    QCOMPARE(drive.topLeft(), twips::rect(120, 120, 0, 0).topLeft());
    QCOMPARE(text.x(), twips::toPixels(120));
    QCOMPARE(file.y(), twips::toPixels(120));
    // One text line high.
    QCOMPARE(text.height(), text1(*m_box)->sizeHint().height());

    // 120 twips between the lists, the name box and the bottom edge (a pixel of
    // rounding either way).
    const int gap = twips::toPixels(120);
    // Gaps may differ by one pixel because each edge is converted from twips on its own.
    const auto near = [gap](int pixels) { return std::abs(pixels - gap) <= 1; };
    QVERIFY2(near(dir.y() - (drive.y() + drive.height())), "drive list to folder list");
    QVERIFY2(near(text.y() - (dir.y() + dir.height())), "folder list to name box");
    QVERIFY2(near(text.y() - (file.y() + file.height())), "file list to name box");
    QVERIFY2(near(m_box->height() - (text.y() + text.height())), "name box to bottom");
}

void TestFileBox::smallSizeKeepsLastLayout()
{
    showHost();
    // 7200 by 4500 is the whole-number row of layoutFollowsSize, so the column starts at 3420
    // twips.
    resizeTwips(7200, 4500);
    const QRect dirBefore = dir1(*m_box)->geometry();
    const QRect textBefore = text1(*m_box)->geometry();

    // Too low: the vertical layout stays, the horizontal one follows.
    resizeTwips(6000, 1500);
    // At 6000 by 1500 twips the column becomes (6000 - 360) / 2 = 2820, while the vertical
    // positions and heights stay as they were.
    QCOMPARE(dir1(*m_box)->y(), dirBefore.y());
    QCOMPARE(dir1(*m_box)->height(), dirBefore.height());
    QCOMPARE(text1(*m_box)->y(), textBefore.y());
    QCOMPARE(dir1(*m_box)->width(), twips::toPixels(2820));
    const QRect dirNarrowed = dir1(*m_box)->geometry();

    // Too narrow: the horizontal layout stays, the vertical one follows.
    resizeTwips(600, 3000);
    // At 600 by 3000 twips the column stays 2820 and the name box stays 6000 - 240 = 5760 twips
    // wide, while the folder list gets shorter.
    QCOMPARE(dir1(*m_box)->width(), dirNarrowed.width());
    QCOMPARE(file1(*m_box)->x(), twips::toPixels(2820 + 240));
    QCOMPARE(text1(*m_box)->width(), twips::toPixels(6000 - 240));
    QVERIFY(dir1(*m_box)->height() < dirBefore.height());
}

void TestFileBox::coloursReachEveryList()
{
    // propertyChanged carries the property name as its first argument; the test expects one
    // emission per colour, in the order set.
    QSignalSpy notified(m_box, &MyCtrl_FileBox::propertyChanged);
    const QColor back(10, 20, 30);
    const QColor fore(200, 210, 220);
    m_box->setProperty("BackColor", back);
    m_box->setProperty("ForeColor", fore);

    for (QWidget* widget :
         QList<QWidget*>{drive1(*m_box), dir1(*m_box), file1(*m_box), text1(*m_box)}) {
        // Base and Text are the palette roles the lists and the line edit use for their background
        // and text.
        QCOMPARE(widget->palette().color(QPalette::Base), back);
        QCOMPARE(widget->palette().color(QPalette::Text), fore);
    }
    QCOMPARE(m_box->property("BackColor").value<QColor>(), back);
    QCOMPARE(m_box->property("ForeColor").value<QColor>(), fore);
    QCOMPARE(notified.count(), 2);
    QCOMPARE(notified.at(0).at(0).toString(), QStringLiteral("BackColor"));
    QCOMPARE(notified.at(1).at(0).toString(), QStringLiteral("ForeColor"));
}

void TestFileBox::members_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("description");

    QTest::newRow("Font") << "Font" << QStringLiteral("Font ｵﾌﾞｼﾞｪｸﾄを返します。");
    QTest::newRow("Refresh") << "Refresh" << QStringLiteral("ｵﾌﾞｼﾞｪｸﾄを強制的に更新します。");
    QTest::newRow("Pattern")
        << "Pattern"
        << QStringLiteral(
               "実行時にｺﾝﾄﾛｰﾙに表示されるﾌｧｲﾙ名を示すﾊﾟﾀｰﾝを設定します。値の取得も可能です。");
    // The text is compared character for character, including its CR LF line breaks.
    QTest::newRow("mn_Path") << "mn_Path"
                             << QStringLiteral("ﾌｧｲﾙの場所。\r\n"
                                               "例：C:\\MyDoc：ドライブを指定する場合。\r\n"
                                               "　　MyDoc：カレント位置からの指定。\r\n"
                                               "参照するときは、「C:\\MyDoc\\」のようになる。");
    QTest::newRow("mn_FileName") << "mn_FileName" << QStringLiteral("ﾌｧｲﾙ名を設定または取得する。");
    QTest::newRow("mn_Find_Check")
        << "mn_Find_Check" << QStringLiteral("所定の場所にﾌｧｲﾙが存在しているかチェックする。");
    QTest::newRow("BackColor")
        << "BackColor"
        << QStringLiteral(
               "ｵﾌﾞｼﾞｪｸﾄ内の文字やｸﾞﾗﾌｨｯｸの表示で使用する背景色を設定します。値の取得も可能です。");
    QTest::newRow("ForeColor")
        << "ForeColor"
        << QStringLiteral(
               "ｵﾌﾞｼﾞｪｸﾄ内の文字やｸﾞﾗﾌｨｯｸの表示で使用する前景色を設定します。値の取得も可能です。");
    QTest::newRow("Change") << "Change"
                            << QStringLiteral("ｺﾝﾄﾛｰﾙの内容が変更されたときに発生します。");
}

void TestFileBox::members()
{
    QFETCH(QString, member);
    QFETCH(QString, description);

    // memberDescription and memberNames are static, so they are checked without going through the
    // instance.
    QCOMPARE(MyCtrl_FileBox::memberDescription(member), description);
    QVERIFY(MyCtrl_FileBox::memberNames().contains(member));

    // Hosts reach every member by its name.
    const QMetaObject* meta = m_box->metaObject();
    const QByteArray name = member.toLatin1();
    // Refresh and mn_Find_Check must be plain invocable methods rather than slots or signals,
    // Change a signal with no arguments, and every other member a writable property.
    if (member == QLatin1String("Refresh") || member == QLatin1String("mn_Find_Check")) {
        // indexOfMethod needs the full signature, so "()" is appended to the bare name.
        const int index = meta->indexOfMethod(QByteArray(name + "()").constData());
        QVERIFY(index >= 0);
        QCOMPARE(meta->method(index).methodType(), QMetaMethod::Method);
    } else if (member == QLatin1String("Change")) {
        const int index = meta->indexOfSignal("Change()");
        QVERIFY(index >= 0);
    } else {
        const int index = meta->indexOfProperty(name.constData());
        QVERIFY(index >= 0);
        QVERIFY(meta->property(index).isWritable());
    }
}

// QTEST_MAIN creates the application object the widgets need before running the tests.
QTEST_MAIN(TestFileBox)
#include "tst_filebox.moc"
