#include "shell/Screens.h"

#include "foods/screens/Form_UT2.h"
#include "maintenance/screens/Form_UT3.h"
#include "maintenance/screens/Form_UT4.h"
#include "platform/desktop/ModalSeam.h"
#include "shell/F_FileSel.h"
#include "shell/Form_UT0.h"

void registerScreens()
{
    Form_UT0::setScreenOpener(1, [](Form_UT0& menu) {
        Form_UT2 screen(menu.session(), &menu.progress(), &menu);
        showModal(screen);
    });
    Form_UT0::setScreenOpener(2, [](Form_UT0& menu) {
        Form_UT3 screen(menu.session(), &menu);
        showModal(screen);
    });
    Form_UT0::setScreenOpener(3, [](Form_UT0& menu) {
        Form_UT4 screen(menu.session(), &menu);
        showModal(screen);
    });
    Form_UT0::setFileSelOpener([](Form_UT0& menu) {
        F_FileSel window(menu);
        showModal(window);
    });
}
