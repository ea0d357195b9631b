/*
 * Loads Qt's Japanese base translation from Qt's translations folder and installs it into the
 * application, which then owns the translator.
 */
#include "platform/desktop/StandardTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool StandardTexts::installJapanese(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // A translator that failed to load or install is deleted rather than left parented to the
        // application.
        delete translator;
        return false;
    }
    return true;
}
