#pragma once

#include "FoldkitExport.h"

#include <QString>

// The names the users of this control type come from a platform that ignores
// letter case in file and folder names; these match them without regard to case
// where the exact spelling does not exist.
namespace PathCase {

// The path with every part that does not exist as written replaced by the entry
// of the same name in another case; relative paths stay relative.
FOLDKIT_EXPORT QString resolve(const QString& path);

} // namespace PathCase
