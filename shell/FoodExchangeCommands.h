#pragma once

#include <QStringList>

// The food exchange of the program, run without a window:
//   WQS_VU130 export-foods FILE [--ids ID,...|--all-allowed] [--on-clash skip|rename]
//   WQS_VU130 import-foods FILE [--ids ID,...|--all] [--on-clash skip|rename]
//   WQS_VU130 list-foods FILE
// FILE is an option file. Exports take system foods by their 成分表ID (only
// foods that may be taken out, 配布元 1 or 2); imports take the option file's.
// A food whose 食品名 and 細分 are taken in the target is skipped, or with
// rename copied with 細分 "(2)", "(3)", ... as the dish commands rename. Each
// prints a line per food and returns 0, or prints "Error N：…" and returns 1;
// 2 for arguments it cannot use.

// Decides by argv[1] before any application object exists: -1 when the
// arguments are not a food exchange command, else the command's exit code.
int runFoodExchangeCommand(int& argc, char** argv);
// The same with a QCoreApplication already made; arguments[0] is the program.
int runFoodExchangeCommand(const QStringList& arguments);
