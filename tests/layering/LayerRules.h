#pragma once

#include <QString>
#include <QStringList>

// Which folder of the tree may include which: every layer only downward.
namespace layering {

// The layer a file of the tree belongs to ("platform/db", "foods/screens",
// "shell", ...), or empty when its folder is in no layer.
QString layerOf(const QString& relativePath);

// True when a file of layer `from` may include a header of layer `to`.
bool mayInclude(const QString& from, const QString& to);

// True when a file of layer `from` may include `header`: its layer may, or the
// header is the one conversion of twips, which the control library shares
// without linking anything of the program.
bool mayIncludeHeader(const QString& from, const QString& header);

// The project headers a source text includes with #include "...".
QStringList projectIncludes(const QString& text);

} // namespace layering
