#pragma once

class QCoreApplication;

// Qt's own texts (standard buttons, the text boxes' context menus, file
// dialogs) in Japanese, from Qt's translations as the system installs them.
class StandardTexts {
public:
    // Installs the Japanese translation into app, whatever the user's locale;
    // false when the translation is not installed.
    static bool installJapanese(QCoreApplication& app);
};
