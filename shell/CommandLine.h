#pragma once

#include <QStringList>

// The maintenance commands of the program, run without a window:
//   WQS_VU130 compact [PATH]   compacts the database
//   WQS_VU130 repair [PATH]    rolls back an interrupted write, checks, rebuilds a damaged file
//   WQS_VU130 check [PATH]     rolls back an interrupted write and checks, never rebuilds
//   WQS_VU130 import-legacy LEGACY.mdb [OUTPUT]
//                              converts a legacy Jet system database or option file; without
//                              OUTPUT in place, keeping the original beside it
// PATH defaults to the database the program finds at start-up. Each prints what
// it did and returns 0, or prints the error's number and text and returns 1;
// 2 for arguments it cannot use.

// Every command of the program that runs without a window (these, the dish
// and the food exchange): decides by argv[1] before any application object
// exists; -1 when the arguments are no command, else the command's exit code.
int runCommand(int& argc, char** argv);
// The same with a QCoreApplication already made; arguments[0] is the program.
int runMaintenanceCommand(const QStringList& arguments);
