// The testbed's command line beyond what its entry takes itself: the usage text, the version
// and the options that are neither the program's nor freeglut's.

#ifndef COMMAND_LINE_H
#define COMMAND_LINE_H

/// The whole help: the usage lines, then every option and the operands.
extern const char k_testbedHelp[];
/// The usage lines alone, for a usage error.
extern const char k_testbedUsage[];

/// "testbed VERSION" and Box2D's version, one a line.
const char* TestbedVersionText();

/// The first argument of argv[1..argc) that looks like an option ('-' and more) but is not one
/// of freeglut's (-display NAME, -geometry WxH, -direct, -indirect, -iconic, -gldebug, -sync),
/// or null. Call it once the program's own options are taken out.
const char* FirstUnknownOption(int argc, char** argv);

#endif
