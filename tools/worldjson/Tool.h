// worldjson: check, convert, inspect, run and compare world JSON files from the command line.
//
// Each command is a row of the command table (Commands.cpp) and a plain function of its parsed
// command line and three streams, so that tests and benchmarks call it without a process. Results
// go to `out`, errors to `err` as one line each, and the exit code is one of ExitCode.

#ifndef WORLDJSON_TOOL_H
#define WORLDJSON_TOOL_H

#include <iosfwd>
#include <string>
#include <vector>

namespace tool
{

/// The streams a command reads and writes: `in` stands for the file name "-" where a command
/// reads, `out` is the results and, for "-", written files; `err` takes errors and warnings.
struct Streams
{
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool inIsTerminal = false;     ///< `in` is a terminal: convert then wants its IN named
    bool errIsTerminal = false;    ///< `err` is a terminal: long work then shows its progress
    const int* outError = nullptr; ///< errno of the write that failed `out`, where it is known
};

enum ExitCode
{
    e_success = 0, ///< done; check: every file read cleanly; diff: the worlds are equal
    e_problem = 1, ///< a file could not be read or written; check: an entry was skipped or a
                   ///< member read as missing; diff: the worlds differ
    e_usage = 2,   ///< a bad command line; diff: also a file that could not be read or its
                   ///< results not written (trouble, as diff(1) has it)
};

using Arguments = std::vector<std::string>;

/// The whole program: `args` are the arguments after the program name.
int RunTool(const Arguments& args, Streams& io);

} // namespace tool

#endif
