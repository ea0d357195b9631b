#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;

namespace maintenance {

// The gates the menu window keeps before it lets anyone work on the system
// database, kept by every maintenance run as well: the tables USERCHECK and
// 成分表 are real tables with their key fields (not missing, not views), and
// the main application's own password protection is off (USERCHECK.PWCK = 1).
// Raises err::NoSuchTable for a missing or fake table and err::NoPermission
// with the window's own words when the protection is on.
void requireSystemDatabase(sqlite3* handle);

// The text the menu window shows when the main application's protection is on.
inline const QString PasswordCheckOnText = QStringLiteral("ルテナのパスワードを解除してください。");

// Raises the refusal for a PWCK value other than 1.
void requirePasswordCheckOff(const QVariant& pwck);

} // namespace maintenance
