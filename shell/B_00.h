#pragma once

// Whether the main application's own password protection is on: the value of
// USERCHECK.PWCK in the system database at DBPath (1 means off). Opens the file
// shared and closes it again; every failure reaches the caller as db::Error.
class Session;

short GetPasswordCheck(const Session& session);
