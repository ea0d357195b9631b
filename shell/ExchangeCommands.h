#pragma once

#include <QStringList>

// The dish exchange of the program, run without a window, with the screen's rules:
//   WQS_VU130 create-option FILE
//   WQS_VU130 list-dishes FILE
//   WQS_VU130 export-dishes FILE [--ids ID,...|--all-allowed] [--on-clash skip|rename]
//   WQS_VU130 import-dishes FILE [--ids ID,...|--all] [--on-clash skip|rename]
// The system database is found and held exclusively as the program does. One
// line per dish on standard output; 0 when every step ran, 1 with
// "Error N：…" on standard error when one failed, 2 for unusable arguments.

// Decides by argv[1] before any application object exists: -1 when the
// arguments are not an exchange command, else the command's exit code.
int runExchangeCommand(int& argc, char** argv);
// The same with a QCoreApplication already made; arguments[0] is the program.
int runExchangeCommand(const QStringList& arguments);
