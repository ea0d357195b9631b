#pragma once

// Qt reads an argument that is not UTF-8 with U+FFFD in place of the bytes it
// cannot read, so a file named in Shift_JIS would become another name, of a
// file that is missing or, worse, one the command makes. The commands refuse
// such an argument instead: 1 after saying so on standard error, -1 when every
// argument after the command word reads as it was typed.
int refuseUndecodedArguments(int argc, char** argv);
