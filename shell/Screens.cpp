/*
 * Builds the ScreenOpeners the program uses: each button opener builds its screen on the stack
 * with the menu's session, and the list screens also the menu's progress bar, then shows it
 * modally, so the screen is destroyed when the lambda returns. Buttons 0 and 5 also get a
 * converter that reads legacy option files through a converted copy.
 */
#include "shell/Screens.h"

#include "exchange/screens/Form_UT1.h"
#include "exchange/screens/Form_UT5.h"
#include "foods/screens/Form_UT2.h"
#include "maintenance/LegacyOptionFile.h"
#include "maintenance/screens/Form_UT3.h"
#include "maintenance/screens/Form_UT4.h"
#include "platform/desktop/MessageService.h"
#include "platform/desktop/ModalSeam.h"
#include "platform/legacy/ReaderSource.h"
#include "schema/Session.h"
#include "shell/F_FileSel.h"
#include "shell/Form_UT0.h"

#include <QFileInfo>

namespace {

// Legacy option files are read through a converted copy, made by the legacy
// reader in a process of its own.
ExchangeScreen::LegacyConverter legacyOptionConverter()
{
    return [](const QString& path, std::shared_ptr<void>& hold) {
        legacy::ReaderSource source(path);
        std::shared_ptr<maintenance::LegacyOptionFile> file =
            maintenance::LegacyOptionFile::convert(path, source);
        // hold keeps the converted file alive for as long as the caller keeps it, since the
        // returned path belongs to that file.
        hold = file;
        // What the list will not show must not go unsaid.
        if (const QString refused = file->report().refusedText(); !refused.isEmpty())
            MessageService::notice(QStringLiteral("旧形式のファイル '%1' を読みました。")
                                       .arg(QFileInfo(path).fileName()) +
                                   QStringLiteral("\n\n") + refused);
        // The screen reads this path in place of the legacy one.
        return file->path();
    };
}

} // namespace

ScreenOpeners programScreens()
{
    ScreenOpeners openers;
    openers.setButton(0, [](Form_UT0& menu) {
        Form_UT1 screen(menu.session(), &menu.progress(), &menu);
        screen.setLegacyConverter(legacyOptionConverter());
        showModal(screen);
    });
    openers.setButton(1, [](Form_UT0& menu) {
        Form_UT2 screen(menu.session(), &menu.progress(), &menu);
        showModal(screen);
    });
    openers.setButton(2, [](Form_UT0& menu) {
        Form_UT3 screen(menu.session(), &menu);
        showModal(screen);
    });
    openers.setButton(3, [](Form_UT0& menu) {
        Form_UT4 screen(menu.session(), &menu);
        showModal(screen);
    });
    openers.setButton(5, [](Form_UT0& menu) {
        Form_UT5 screen(menu.session(), &menu.progress(), &menu);
        screen.setLegacyConverter(legacyOptionConverter());
        showModal(screen);
    });
    openers.setFileSel([](Form_UT0& menu) {
        // The ＤＢ指定 window is given the menu itself rather than its session.
        F_FileSel window(menu);
        showModal(window);
    });
    return openers;
}
