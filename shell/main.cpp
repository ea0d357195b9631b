#include "maintenance/Repair.h"
#include "platform/desktop/HelpLauncher.h"
#include "platform/desktop/Look.h"
#include "platform/desktop/StandardTexts.h"
#include "schema/Schema.h"
#include "schema/Session.h"
#include "shell/CommandLine.h"
#include "shell/Form_UT0.h"
#include "shell/Screens.h"
#include "shell/SignalCloser.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    // The commands run without a window and are no second instance.
    if (const int code = runCommand(argc, argv); code >= 0)
        return code;
    maintenance::Repair::installAsEngineHandler(schema::SystemDatabasePassword);

    QApplication app(argc, argv);
    StandardTexts::installJapanese(app);
    look::applyToApplication();
    HelpLauncher::install();

    Session session;
    Form_UT0 menu(session, programScreens());
    if (!menu.Form_Load())
        return 0;
    SignalCloser closer(&menu);
    menu.show();

    // Lets a test that starts the program know when its window is up.
    if (qEnvironmentVariableIsSet("WQS_ANNOUNCE_READY")) {
        QTimer::singleShot(0, [] {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        });
    }
    return app.exec();
}
