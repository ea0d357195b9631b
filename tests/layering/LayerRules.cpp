/*
 * Rules for which folder of the source tree may include headers from which. layerOf maps a
 * relative path to its layer name, allowed holds for each layer the other layers it may include,
 * and mayInclude and mayIncludeHeader check one include against those rules. projectIncludes pulls
 * the quoted include names from a source text, so a caller can pass each one to mayIncludeHeader.
 */
#include "LayerRules.h"

#include <QHash>
#include <QRegularExpression>

namespace layering {

namespace {

const QStringList& platformLayers()
{
    static const QStringList layers{
        QStringLiteral("platform/db"), QStringLiteral("platform/desktop"),
        QStringLiteral("platform/grid"), QStringLiteral("platform/legacy")};
    return layers;
}

const QStringList& subsystems()
{
    static const QStringList names{QStringLiteral("foods"), QStringLiteral("maintenance"),
                                   QStringLiteral("exchange")};
    return names;
}

// What each layer may include besides itself.
const QHash<QString, QStringList>& allowed()
{
    // Built once by the lambda on the first call and then shared by every later call.
    static const QHash<QString, QStringList> rules = [] {
        QHash<QString, QStringList> r;
        const QString db = QStringLiteral("platform/db");
        const QString desktop = QStringLiteral("platform/desktop");
        // The engine includes nothing but itself.
        r.insert(db, {});
        r.insert(desktop, {db});
        r.insert(QStringLiteral("platform/grid"), {db, desktop});
        r.insert(QStringLiteral("platform/legacy"), {db});
        r.insert(QStringLiteral("schema"), platformLayers());
        QStringList belowOperations = platformLayers();
        belowOperations << QStringLiteral("schema");
        QStringList operations;
        for (const QString& name : subsystems()) {
            // Each subsystem's operations see platform and schema but no other subsystem; its
            // screens add only their own subsystem's operations.
            r.insert(name, belowOperations);
            r.insert(name + QStringLiteral("/screens"), belowOperations + QStringList{name});
            operations << name;
        }
        // The shell sees every layer except tools and filebox.
        QStringList shell = belowOperations + operations;
        for (const QString& name : subsystems())
            shell << name + QStringLiteral("/screens");
        r.insert(QStringLiteral("shell"), shell);
        // Tools drive operations, never windows.
        r.insert(QStringLiteral("tools"), belowOperations + operations);
        // The control library includes no layer; its one exception is handled in mayIncludeHeader.
        r.insert(QStringLiteral("filebox"), {});
        return r;
    }();
    return rules;
}

} // namespace

QString layerOf(const QString& relativePath)
{
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    // A path with no folder, such as "main.cpp", is in no layer.
    if (parts.size() < 2)
        return {};
    const QString& top = parts[0];
    // "platform/db/Database.cpp" gives "platform/db"; a file directly in platform, or in an
    // unknown platform folder, gives an empty layer.
    if (top == QLatin1String("platform"))
        return parts.size() > 2 && platformLayers().contains(top + QLatin1Char('/') + parts[1])
                   ? top + QLatin1Char('/') + parts[1]
                   : QString();
    if (subsystems().contains(top)) {
        // "foods/screens/Form_UT2.cpp" gives "foods/screens" and "foods/FoodStore.cpp" gives
        // "foods"; any other deeper path gives an empty layer.
        if (parts.size() > 2 && parts[1] == QLatin1String("screens"))
            return top + QStringLiteral("/screens");
        return parts.size() == 2 ? top : QString();
    }
    if (top == QLatin1String("schema") || top == QLatin1String("shell"))
        return parts.size() == 2 ? top : QString();
    // Tools and filebox take files at any depth, such as "tools/sampledb/main.cpp".
    if (top == QLatin1String("tools") || top == QLatin1String("filebox"))
        return top;
    return {};
}

bool mayInclude(const QString& from, const QString& to)
{
    if (from == to)
        return true;
    const auto rule = allowed().constFind(from);
    // A layer with no entry in the rules may include only itself.
    return rule != allowed().constEnd() && rule->contains(to);
}

bool mayIncludeHeader(const QString& from, const QString& header)
{
    // This is checked before the layer lookup, so any layer, filebox included, may include this
    // one header.
    if (header == QLatin1String("platform/desktop/Twips.h"))
        return true;
    const QString to = layerOf(header);
    return !to.isEmpty() && mayInclude(from, to);
}

QStringList projectIncludes(const QString& text)
{
    // Matches only lines whose first non-blank character is #, so a commented-out include is
    // ignored, and only quoted names, so <...> includes are skipped; spaces may sit around the #.
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    QStringList headers;
    for (auto it = include.globalMatch(text); it.hasNext();)
        headers << it.next().captured(1);
    return headers;
}

} // namespace layering
