#pragma once

class QString;

// Qt reads an argument that is not UTF-8 with U+FFFD in place of the bytes it
// cannot read, so a file named in Shift_JIS would become another name, of a
// file that is missing or, worse, one the command makes. The commands refuse
// such an argument instead: 1 after saying so on standard error, -1 when every
// argument after the command word reads as it was typed.
int refuseUndecodedArguments(int argc, char** argv);

// A legacy Jet file where one of ours was expected: says on standard error
// what it is and the command that converts it; false, saying nothing, for
// any other file.
bool explainLegacyFile(const QString& program, const QString& path);
