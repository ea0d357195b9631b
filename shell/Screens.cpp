#include "shell/Screens.h"

#include "platform/ModalSeam.h"
#include "shell/Form_UT0.h"

// One line per screen, for example:
//   Form_UT0::setScreenOpener(1, [](Form_UT0& menu) { Form_UT2 s(&menu); showModal(s); });
//   Form_UT0::setFileSelOpener([](Form_UT0& menu) { F_FileSel w(&menu); showModal(w); });
void registerScreens() {}
