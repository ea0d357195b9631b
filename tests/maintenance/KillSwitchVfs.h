#pragma once

// An SQLite VFS over the default one that counts every change SQLite makes to
// a file (write, truncate, sync, delete) and ends the process with SIGKILL at
// a chosen one, so a test can stop a database operation in the middle of its
// file work rather than only between its steps.
namespace killswitch {

// killAt 0 only counts.
void install(long killAt);
long changes();

} // namespace killswitch
