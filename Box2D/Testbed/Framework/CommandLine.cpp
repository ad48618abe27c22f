/*
 * Holds the texts for help and usage errors, builds the version text and picks out an argument
 * that neither the program nor freeglut would take. Both texts begin with the same literal, so the
 * usage lines in the help and in an error message cannot drift apart. The scan only reads argv: it
 * returns a pointer to one of its strings and leaves removing options to others.
 */
#include "CommandLine.h"

#include "Box2DCompat.h"

#include <cstdio>
#include <cstring>

#ifndef TESTBED_VERSION
#define TESTBED_VERSION "unknown"
#endif

// A macro and not a constant, because adjacent string literals are joined at compile time:
// k_testbedHelp can simply go on with more literals after it.
#define TESTBED_USAGE_LINES                                                                        \
    "usage: testbed [--record FILE] [--listen [PORT | HOST:PORT]] [--notes] [-geometry WxH]\n"     \
    "               [PATH]...\n"                                                                   \
    "       testbed --replay FILE [--headless]\n"                                                  \
    "       testbed --replay FILE --headless --record NEW-FILE\n"                                  \
    "       testbed --help | --version\n"

const char k_testbedUsage[] = TESTBED_USAGE_LINES;

const char k_testbedHelp[] = TESTBED_USAGE_LINES
    "\n"
    "An interactive Box2D testbed: the physics-driven particles test, then a row for each\n"
    "world file given.\n"
    "\n"
    "  PATH              a world JSON file, or a folder of them (its *.json files in name\n"
    "                    order, and those added later); a name that starts with '-' as ./NAME\n"
    "  --record FILE     records the run into FILE until Esc, Quit or the window closes\n"
    "  --replay FILE     plays a recorded run in the window, then goes on live\n"
    "  --listen [PORT | HOST:PORT]\n"
    "                    shows the worlds that programs stream (worldjson::Link, worldjson\n"
    "                    send), each in a row \"live: HOST:PORT\"; PORT on 127.0.0.1 (7766 when\n"
    "                    not given), or HOST:PORT, where anyone who can reach it can send worlds\n"
    "  --notes           a world file's notes about its settings as the reader says them\n"
    "                    (otherwise one line a read, \"notes: warm starting, ... on\")\n"
    "  --headless        with --replay: no window; checks the run's digests, exits 0 or 1\n"
    "                    (with --record NEW-FILE: records the replay again, with new digests)\n"
    "  -geometry WxH     the window's size (1280x720 otherwise); freeglut also takes\n"
    "                    -display NAME, -direct, -indirect, -iconic, -gldebug and -sync\n"
    "  --help            shows this help\n"
    "  --version         shows the testbed's and Box2D's versions\n"
    "\n"
    "Exit status: 0 when the program ends (Esc, Quit, closing the window) or a headless\n"
    "replay matches, 1 when it does not, 2 for a bad command line or recording.\n";

const char* TestbedVersionText()
{
    // Static, so the returned pointer stays valid after the call; each call writes the same text
    // again. snprintf cuts a text of more than 63 characters instead of writing past the buffer.
    static char text[64];
    const b2Version& version = compat::Version();
    std::snprintf(text, sizeof text, "testbed %s\nBox2D %d.%d.%d\n", TESTBED_VERSION, version.major,
                  version.minor, version.revision);
    return text;
}

const char* FirstUnknownOption(int argc, char** argv)
{
    static const char* const k_withValue[] = {"-display", "-geometry"};
    static const char* const k_flags[] = {"-direct", "-indirect", "-iconic", "-gldebug", "-sync"};
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        // Operands are passed over: an argument without a leading '-', an empty one, and a lone
        // "-".
        if (arg[0] != '-' || arg[1] == '\0')
        {
            continue;
        }
        bool known = false;
        for (const char* option : k_withValue)
        {
            if (std::strcmp(arg, option) == 0)
            {
                known = true;
                // Steps over the value so that it is not tested as an option itself. With
                // "-display :0 -foo", i moves to ":0" and the loop then goes on to "-foo", which
                // is returned. An option that comes last just ends the loop.
                ++i; // its value
            }
        }
        for (const char* option : k_flags)
        {
            known = known || std::strcmp(arg, option) == 0;
        }
        if (!known)
        {
            return arg;
        }
    }
    return nullptr;
}
