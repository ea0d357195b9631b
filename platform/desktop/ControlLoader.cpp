/*
 * Creates a widget from a plugin library named by an identifier of the form Library.Class, without
 * linking that library. createControl splits the identifier and walks the folders from
 * searchFolders in order until findLibrary finds a file. It then checks the plugin's metadata for
 * the factory interface and the class before loading the plugin and calling its createControl
 * method by name. Every failure goes through fail, so the caller gets nullptr with a description
 * and a number.
 */
#include "platform/desktop/ControlLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QWidget>

namespace {

const QString factoryIid = QStringLiteral("Foldkit.ControlFactory/1.0");

// Fills whichever outputs the caller passed and returns nullptr, so each failure in createControl
// is a single return.
QWidget* fail(QString* errorText, int* errorNumber, const QString& detail)
{
    if (errorText)
        *errorText = QStringLiteral("オブジェクトを作成できません。") + detail;
    if (errorNumber)
        *errorNumber = ControlLoader::CannotCreateObject;
    return nullptr;
}

// The library file in folder, its name matched without regard to case as the
// identifiers were; empty when there is none.
QString findLibrary(const QString& folder, const QString& library)
{
    // QPluginLoader tries the platform's library suffix and prefix itself and leaves fileName
    // empty when no such file exists; only then is the folder scanned by hand.
    QPluginLoader loader;
    loader.setFileName(QDir(folder).filePath(library));
    if (!loader.fileName().isEmpty())
        return loader.fileName();
    const QStringList entries = QDir(folder).entryList(QDir::Files);
    for (const QString& entry : entries) {
        for (const QString& prefix : {QString(), QStringLiteral("lib")}) {
            const QString candidate = prefix + library;
            // For library charts, an entry libCharts.so matches with the lib prefix; the dot after
            // the name keeps chartsExtra.so out, and isLibrary rejects files without a library
            // suffix.
            if (entry.startsWith(candidate + QLatin1Char('.'), Qt::CaseInsensitive) &&
                QLibrary::isLibrary(entry))
                return QDir(folder).filePath(entry);
        }
    }
    return {};
}

// The metadata the plugin declares sits under MetaData, and its classes array names the classes
// the factory makes.
bool listsClass(const QJsonObject& metaData, const QString& className)
{
    const QJsonArray classes = metaData.value(QLatin1String("MetaData"))
                                   .toObject()
                                   .value(QLatin1String("classes"))
                                   .toArray();
    for (const QJsonValue& entry : classes) {
        if (entry.toString().compare(className, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QStringList ControlLoader::searchFolders()
{
    return searchFolders(QCoreApplication::applicationDirPath());
}

QStringList ControlLoader::searchFolders(const QString& programFolder)
{
    // Folders are compared after cleanPath, so a folder reached twice is searched once; the
    // environment folder, when set, comes last.
    QStringList folders{QDir::cleanPath(programFolder)};
    // Installed, the program lies in bin and the library in the library folder.
    const QString installed =
        QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(WQS_LIBDIR_FROM_BINDIR)));
    if (!folders.contains(installed))
        folders << installed;
    const QString extra = qEnvironmentVariable("WQS_BIN_DIR");
    if (!extra.isEmpty() && !folders.contains(QDir::cleanPath(extra)))
        folders << QDir::cleanPath(extra);
    return folders;
}

QWidget* ControlLoader::createControl(const QString& progId, QWidget* parent, QString* errorText,
                                      int* errorNumber)
{
    return createControl(progId, parent, searchFolders(), errorText, errorNumber);
}

QWidget* ControlLoader::createControl(const QString& progId, QWidget* parent,
                                      const QStringList& folders, QString* errorText,
                                      int* errorNumber)
{
    // Splits at the first dot: Charts.Bar gives library Charts and class Bar, and a.b.c gives
    // library a and class b.c. Without a dot, left and mid both return the whole text, so dot < 0
    // must be tested too.
    const int dot = progId.indexOf(QLatin1Char('.'));
    const QString library = progId.left(dot).trimmed();
    const QString className = progId.mid(dot + 1).trimmed();
    if (dot < 0 || library.isEmpty() || className.isEmpty() || library.contains(QLatin1Char('/')))
        return fail(errorText, errorNumber,
                    QStringLiteral("識別子「%1」は「ライブラリ名.クラス名」の形ではありません。")
                        .arg(progId));

    QString file;
    for (const QString& folder : folders) {
        file = findLibrary(folder, library);
        if (!file.isEmpty())
            break;
    }
    if (file.isEmpty())
        return fail(
            errorText, errorNumber,
            QStringLiteral("コントロール ライブラリ「%1」が見つかりません（探した場所：%2）。")
                .arg(library, QDir::toNativeSeparators(folders.join(QStringLiteral("、")))));

    // The plugin stays loaded for the life of the process: its controls live in it.
    QPluginLoader loader(file);
    // metaData reads the embedded metadata without loading the library, so a file that is not a
    // control library is refused before any of its code runs.
    const QJsonObject metaData = loader.metaData();
    if (metaData.value(QLatin1String("IID")).toString() != factoryIid)
        return fail(errorText, errorNumber,
                    QStringLiteral("「%1」はコントロール ライブラリではありません。")
                        .arg(QDir::toNativeSeparators(file)));
    if (!listsClass(metaData, className))
        return fail(errorText, errorNumber,
                    QStringLiteral("コントロール ライブラリ「%1」にクラス「%2」はありません。")
                        .arg(library, className));

    QObject* factory = loader.instance();
    if (!factory)
        return fail(errorText, errorNumber,
                    QStringLiteral("コントロール ライブラリ「%1」を読み込めません（%2）。")
                        .arg(QDir::toNativeSeparators(file), loader.errorString()));

    QWidget* control = nullptr;
    // The factory is reached only by name: it needs an invokable createControl(QString, QWidget*)
    // returning QWidget*, or called is false; a null result also counts as failure.
    const bool called = QMetaObject::invokeMethod(
        factory, "createControl", Qt::DirectConnection, Q_RETURN_ARG(QWidget*, control),
        Q_ARG(QString, className), Q_ARG(QWidget*, parent));
    if (!called || !control)
        return fail(
            errorText, errorNumber,
            QStringLiteral("コントロール ライブラリ「%1」はクラス「%2」を作成できませんでした。")
                .arg(library, className));
    if (errorText)
        errorText->clear();
    if (errorNumber)
        *errorNumber = 0;
    return control;
}
