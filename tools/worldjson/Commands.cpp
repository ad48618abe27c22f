// The tool's commands, one row each: name, usage, help, options and the function that does the
// work. Dispatch, `help`, the usage and the shell's completion are all made from this table, so
// a new command is a row here and its function (with a section of the manual page, which a test
// holds to the table).

#include "Options.h"

#include <cstdint>

namespace tool
{

// Keeps the command table and gives it out in two ways: whole, in row order, or as one row looked
// up by its name. The functions are declared first because the table stores their addresses; each
// takes the parsed command line and the streams, and returns an int that becomes the command's
// result. A lookup scans the rows from the top and gives a pointer into the table, or null for a
// name that no row has. The table is const and shared without copying, so rows keep their
// addresses while the program runs. It is built during static initialization, so neither accessor
// may be called from a static initializer in another source file.
int CheckCommand(const CommandLine& line, Streams& io);
// Takes from zero to two operands, so the function has to tell the forms apart by their count:
// none reads the standard input, one names IN and leaves the output on the standard output, two
// name IN and OUT. The row lists --hex, --numeric and --readable as three separate flags; that
// they are alternatives stands only in the usage text, since an option entry holds just a name and
// a value kind.
int ConvertCommand(const CommandLine& line, Streams& io);
// Takes exactly one operand, the file. Its documented exit status depends on whether the file was
// read, not on how well: entries skipped or members read as missing are reported and still end in
// 0, where the check command returns a problem for the same file. A script that wants to know
// whether a file is clean needs check, not this.
int InfoCommand(const CommandLine& line, Streams& io);
// The help calls --steps required, but the row can't say so: an option entry has no mark for it,
// so a missing --steps has to be noticed outside the table. The trace rule is easiest to see with
// numbers: with --steps 10 --every 4 the help promises rows for steps 0, 4, 8 and 10, the first
// being the world as read and the last being written although 10 is no multiple of 4.
int RunCommand(const CommandLine& line, Streams& io);
// Takes exactly two operands. Its exit status is documented differently from the other commands
// that read files: 1 means that the worlds differ, and a file that can't be read gives 2, together
// with bad command lines. Keep that split when changing error handling here, because a script
// would otherwise take an unreadable file for a difference.
int DiffCommand(const CommandLine& line, Streams& io);
// Here --steps may be left out, which means stepping until interrupted, while run requires it.
// Steps are paced by the wall clock, so --steps 600 at the default 60 Hz takes about 10 seconds
// once stepping starts, after a wait for a testbed of up to --wait seconds. Success needs more
// than finishing the steps: the help gives status 0 only when a testbed took at least one frame.
int SendCommand(const CommandLine& line, Streams& io);
// The row gives --size the kind e_number although its value is a pair such as 960x540, so the kind
// must not be read as a promise that the value is a single number. --steps defaults to 0, which
// draws the world as it was read. The picture's kind comes from the extension of --out, so there
// is no option for it.
int RenderCommand(const CommandLine& line, Streams& io);
// Takes no operands and has an empty option list. It still has the CommandLine parameter because
// the table holds one kind of function for every row, and a different signature would not fit
// there.
int SchemaCommand(const CommandLine& line, Streams& io);
// Is itself a row of the table it describes, so "help help" names a command like any other. It
// takes at most one operand; without one it shows the usage, and a COMMAND that the table lacks
// counts as a bad command line with status 2.
int HelpCommand(const CommandLine& line, Streams& io);

namespace
{

// After the help text a row holds its options, then the fewest and the most operands, then the
// function. So 1 and SIZE_MAX let check take one file or more, 2 and 2 make diff take exactly two,
// and 0 and 0 make schema refuse any. An alias needs its own entry, as -q beside --quiet, and the
// function must test both spellings. The help literals need their "help" delimiter: diff's text
// contains "(none)" in quotes, whose bracket and quote would end a plain raw string early. Line
// breaks inside them are part of the text.
const std::vector<CommandDef> k_commands = {
    {"check",
     "[--steps N] [--strict] [--notes] [--quiet | --json] FILE...",
     "reads each file and prints what the reader says",
     R"help(Reads each world file ("-" is the standard input), prints every message of the reader
prefixed with the file's name, then one summary line per file:
  FILE: 3 bodies, 4 fixtures, 1 joint read; 0 entries skipped, 0 members read as
  missing, 0 members not used; 0 warnings
(on one line). Entries skipped are those the reader did not build and those it passes
over as the format's reader always has (a joint whose body index is out of range or
whose type is unknown, a fixture without a shape); members not used are misspelt or
misplaced members, fractions of integers, filter bits beyond 16 and text after the
document. Warnings ("FILE: warning: ...") are traps of the format, read as it says but
perhaps not as meant: a dynamic body without mass data, world flags left out.
A file that cannot be read gets "FILE: not read" and its reason on the standard error.

Options:
  --steps N  also steps each world N times at 60 Hz (8 velocity and 3 position
             iterations) and adds the steps and the bodies awake to the summary
  --strict   warnings count as problems
  --notes    the notes about the world's settings as the reader says them, a line
             each ("Note: world is set to use warm starting." ...), instead of one
             line "FILE: notes: warm starting, continuous physics on"
  --quiet    prints nothing on the standard output: the exit status says it all
             (files that cannot be read are still named on the standard error)
  --json     prints one JSON object instead (see below)
  --help     shows this help

The --json object has the same shape for every file, read or not:
  {"version": 1, "clean": BOOL, "files": [{"file": NAME, "read": BOOL,
   "clean": BOOL, "failure": null or [LINE...], "bodies": N, "fixtures": N,
   "joints": N, "skipped": N, "missing": N, "unused": N, "warnings": N,
   "steps": N or null, "awake": N or null, "messages": [{"kind": KIND,
   "object": "body 0 fixture 1" or null, "member": "friction" or null,
   "line": N or null, "column": N or null, "text": TEXT}, ...]}, ...]}
KIND is note, missing, skipped, dropped, unused, warning or failure (a file not read:
its failure lines, with the line and column of a syntax error). Counts are 0 and
"clean" false for a file not read; "steps" and "awake" are null without --steps.
"version" changes when a member changes its meaning or goes.

Exit status:
  0  every file read cleanly: nothing skipped, read as missing or not used (notes about
     the world's settings are only notes, and warnings too unless --strict)
  1  something was skipped, read as missing or not used, a warning with --strict, or a
     file could not be read
  2  a bad command line
)help",
     {{"--steps", OptionValue::e_number},
      {"--strict", OptionValue::e_none},
      {"--notes", OptionValue::e_none},
      {"--quiet", OptionValue::e_none},
      {"-q", OptionValue::e_none},
      {"--json", OptionValue::e_none}},
     1,
     SIZE_MAX,
     CheckCommand},
    {"convert",
     "[--hex | --numeric | --readable] [--plain] [IN [OUT]]",
     "rewrites a world in one float mode, or as plain JSON",
     R"help(Reads the world file IN and writes the world to OUT (the standard output when OUT is
left out); "-" is the standard input or output. Without IN, the standard input is read
unless it is a terminal. The output is the library's styled file text. OUT is written
only once IN has been read, and replaced atomically: a failed write leaves an existing
OUT as it was. What the reader skips, passes over or does not use is reported on the
standard error (worldjson check lists everything it says).

The bodies, each body's fixtures and the joints keep their order in IN (gear joints
come after the other joints), so a file the library wrote converts to the same text in
its own float mode, and a version-control diff of a converted file shows what changed.

Options:
  --hex      floats as exact 8-digit hexadecimal strings (the default)
  --numeric  floats as JSON numbers (17 significant digits: 0.34999999403953552)
  --readable floats as the shortest JSON numbers that read back to the same floats
             (0.35): numeric, and as exact as hex
  --plain    plain JSON, which any JSON parser reads: no comment after each body's
             "type" (the format's text has "type" : 2 //dynamic)
  --help     shows this help

An entry the writer leaves out (a body beyond the coordinate limits, with its joints)
is named on the standard error ("worldjson: OUT: body 3 "crate" left the limits, not
written"), and the file is written without it.

Exit status: 0 when the whole world was written, 1 when IN could not be read, OUT could
not be written or an entry was left out, 2 for a bad command line.
)help",
     {{"--hex", OptionValue::e_none},
      {"--numeric", OptionValue::e_none},
      {"--readable", OptionValue::e_none},
      {"--plain", OptionValue::e_none}},
     0,
     2,
     ConvertCommand},
    {"info",
     "FILE [--json]",
     "gravity, flags, counts, names, mass, bounding box",
     R"help(Reads the world file FILE ("-" is the standard input) and prints its gravity and world
flags; the counts of its bodies by type, fixtures by shape kind and joints by kind; the
name of every named body, fixture and joint with its place in the file (body[0],
body[0].fixture[1], joint[2]); the total mass (kg); and the bounding box of all fixtures
(m, "none" without fixtures). Entries the reader skips and members it reads as missing
are reported on the standard error.

Options:
  --json  prints the same as one JSON object, for scripts
  --help  shows this help

Exit status: 0 when the file was read, 1 when it could not be, 2 for a bad command line.
)help",
     {{"--json", OptionValue::e_none}},
     1,
     1,
     InfoCommand},
    {"run",
     "FILE --steps N [--hz 60] [--velocity-iterations 8] [--position-iterations 3] "
     "[--out OUT [--plain]] [--trace CSV] [--every K]",
     "steps a world headless and times the steps",
     R"help(Reads the world file FILE ("-" is the standard input) and steps it N times by 1/hz
seconds. Prints the median and maximum wall time per step, then the bodies (and how many
are awake) and the contacts (and how many touch) after the last step.

Options:
  --steps N                  steps to run, 1 to 100000000 (required)
  --hz F                     steps per simulated second, 5 to 200 (default 60)
  --velocity-iterations N    solver velocity iterations, 1 to 500 (default 8)
  --position-iterations N    solver position iterations, 0 to 100 (default 3)
  --out OUT                  writes the world after the last step to OUT as convert
                             does (hex floats, FILE's order)
  --plain                    writes OUT as plain JSON (see worldjson convert --help)
  --trace CSV                writes the bodies' positions and angles to CSV, with the
                             header "step,body,name,x,y,angle": step 0 is the world as
                             read, then every K-th step and the last step; body is the
                             body's place in FILE
  --every K                  the trace's step interval, at least 1 (default 1)
  --help                     shows this help
"-" for OUT or CSV is the standard output; the report then goes to the standard error.
OUT and CSV are written beside their names and renamed over them once complete, so a
failed run or a full disk leaves them as they were. The ranges of --hz and the
iteration counts are those of the testbed's panel.

A body whose position, angle or velocities stop being finite ends the run at that step:
"worldjson: body I "NAME" left the finite range at step S" names the first (I its
place in FILE), and the report, trace and OUT cover the steps run.

An entry that OUT leaves out (a body that passed the coordinate limits, with its
joints) is named on the standard error, as convert does.

Exit status: 0 when the run finished and its files were written whole, 1 when FILE could
not be read, a body left the finite range, OUT or CSV was not written or OUT left an
entry out, 2 for a bad command line.
)help",
     {{"--steps", OptionValue::e_number},
      {"--hz", OptionValue::e_number},
      {"--velocity-iterations", OptionValue::e_number},
      {"--position-iterations", OptionValue::e_number},
      {"--out", OptionValue::e_file},
      {"--trace", OptionValue::e_file},
      {"--every", OptionValue::e_number},
      {"--plain", OptionValue::e_none}},
     1,
     1,
     RunCommand},
    {"diff",
     "A B [--tolerance T] [--json]",
     "compares two worlds entry by entry, member by member",
     R"help(Reads the world files A and B (one of them may be "-", the standard input) and compares
them as worlds: the world's members, the bodies with their fixtures, and the joints.
Bodies, each body's fixtures and joints pair by name where both files have the name;
the others align as sequences, as diff(1) aligns lines: equal entries pair in a longest
common subsequence, then an entry with an equal one elsewhere (it moved), then those
left at the same place between two pairs (one changed). So one entry added, removed or
moved anywhere is one line. (Beyond 2000 entries added and removed, what is left after
the common start and end pairs in order.) An entry whose place changed, beyond the
shift of entries added or removed before it, is said to have moved; an entry of one
file only is one line:
  body "crate" moved from 4 to 2
  body[0].fixture "rim" added at 1
  joint removed from 3
Each difference of a pair is one line with the member's path (by its place in A) and
the two values, as the file's members name them:
  body[3].fixture[0].friction: 0.2 -> 0.3
A member a file leaves out counts as its default; "(none)" stands for a member that one
world lacks. Joints that refer to paired entries are equal whatever their places, and a
polygon's vertices compare from the same vertex, so a changed vertex is named by its
index. The files' float modes and layout do not matter. Entries the reader skipped are
not compared, and the others keep their places.

Options:
  --tolerance T  floats that differ by at most T (absolute, at least 0) count as equal;
                 without it floats compare exactly
  --json         prints one JSON object instead (see below)
  --help         shows this help

The --json object, always plain JSON:
  {"version": 1, "equal": BOOL, "differences": [
    {"change": "changed", "path": PATH, "a": VALUE or null, "b": VALUE or null,
     "detail": "A's 2 is B's 3" or null},
    {"change": "moved", "added" or "removed", "entry": "body", "fixture" or "joint",
     "in": "body[2]" (a fixture's body) or null, "name": NAME or null,
     "from": N or null, "to": N or null}, ...]}
"version" changes when a member changes its meaning or goes.

Exit status: 0 when the worlds are equal, 1 when they differ, 2 for a bad command line,
a file that could not be read or results that could not be written (as diff(1)).
)help",
     {{"--tolerance", OptionValue::e_number}, {"--json", OptionValue::e_none}},
     2,
     2,
     DiffCommand},
    {"render",
     "FILE --out PICTURE.png|PICTURE.svg [--size WxH] [--steps N]",
     "draws a world as the testbed does, into a PNG or SVG picture",
     R"help(Reads the world file FILE ("-" is the standard input), steps it N times at 60 Hz
(8 velocity and 3 position iterations; 0 by default) and draws it into PICTURE as the
testbed draws a world file: Box2D's colours for static, kinematic, dynamic, sleeping and
inactive bodies, its lines for joints, filled shapes at half their colour over black,
the view fitted to all fixtures with a margin of 5% (the testbed's home view for a world
without fixtures). PICTURE's extension chooses the kind: .png (aliased, as the window
draws) or .svg (one element per shape, in the same pixels). PICTURE is replaced
atomically.

Options:
  --out PICTURE  the picture to write: a .png or .svg file
  --size WxH     its size in pixels, each from 1 to 16384 (960x540 by default)
  --steps N      steps before drawing
  --help         shows this help

Exit status: 0 when the picture was written, 1 when FILE could not be read or PICTURE
not written, 2 for a bad command line.
)help",
     {{"--out", OptionValue::e_file},
      {"--size", OptionValue::e_number},
      {"--steps", OptionValue::e_number}},
     1,
     1,
     RenderCommand},
    {"schema",
     "",
     "prints the JSON Schema of the world format",
     R"help(Prints a JSON Schema (2020-12) of world files, made from the format's table of members,
for editors and validators: it accepts every file the library writes in plain form
(worldjson convert --plain) and refuses a member that is not part of the format, a value
of a kind the reader would read as missing, a number outside the reader's limits and a
joint type the format does not have. Installed as
share/doc/worldjson/world-format.schema.json; docs/world-format.md says how to use it.

Options:
  --help  shows this help

Exit status: 0, or 2 for a bad command line.
)help",
     {},
     0,
     0,
     SchemaCommand},
    {"send",
     "FILE [--port P] [--host H] [--steps N] [--hz 60] [--wait S]",
     "steps a world in real time and streams it to a testbed",
     R"help(Reads the world file FILE ("-" is the standard input), connects to a testbed started
with "testbed --listen", and steps the world in real time, N steps of 1/hz seconds
(without --steps, until interrupted), sending the world after each step. The world as
read goes first. While no testbed is connected the world steps on and frames are
dropped; the link connects again when a testbed comes back.

Options:
  --port P     the testbed's port, 1 to 65535 (default 7766)
  --host H     the testbed's host name or address (default 127.0.0.1)
  --steps N    steps to run, 1 to 100000000 (default: until interrupted)
  --hz F       steps per second, of simulated and of wall-clock time, 5 to 200
               (default 60)
  --wait S     seconds to wait for a testbed before the first step, 0 to 3600
               (default 10)
  --help       shows this help
Prints how many frames went to the testbed and how many were dropped.

Exit status: 0 when the steps ran and a testbed took at least one frame, 1 when FILE
could not be read or no testbed took a frame, 2 for a bad command line.
)help",
     {{"--port", OptionValue::e_number},
      {"--host", OptionValue::e_number}, // a value the completion offers nothing for
      {"--steps", OptionValue::e_number},
      {"--hz", OptionValue::e_number},
      {"--wait", OptionValue::e_number}},
     1,
     1,
     SendCommand},
    {"help",
     "[--list] [COMMAND]",
     "shows the usage, or a command's help",
     R"help(Without COMMAND, shows the tool's usage and its list of commands; with one, that
command's help (as "worldjson COMMAND --help").

Options:
  --list  prints the names of the commands, one a line; with COMMAND, its options, one
          a line, each followed by "number" or "file" when it takes a value of that kind
          (for scripts and the shell's completion)
  --help  shows this help

Exit status: 0, or 2 for a bad command line or an unknown COMMAND.
)help",
     {{"--list", OptionValue::e_none}},
     0,
     1,
     HelpCommand},
};

} // namespace

// The table has internal linkage, so other source files reach the rows only through this function
// and FindCommand. The rows come in the order they are written above, so moving a row changes the
// order for every caller that lists them.
const std::vector<CommandDef>& Commands()
{
    // Returned by reference: the caller shares the one table and may keep pointers to its rows,
    // but can't change them.
    return k_commands;
}

// Finds a row by a linear scan, which is enough for a table this small. For "diff" it passes
// check, convert, info and run and returns the fifth row; an empty name matches no row and gives
// null. Names have to be unique, since a second row with the same name would never be reached.
const CommandDef* FindCommand(const std::string& name)
{
    // The loop variable must stay a reference. With a copy, the address returned below would be
    // that of a local object that is gone once the function returns.
    for (const CommandDef& command : k_commands)
    {
        // Compares the whole text and its case, so neither "Diff" nor the prefix "dif" finds the
        // diff command. The std::string on the left makes this a comparison of characters, not of
        // addresses.
        if (name == command.name)
        {
            // Points into the table itself, so the caller must not free it, and it stays valid as
            // long as the table does.
            return &command;
        }
    }
    // Reached only after every row has been compared. Callers must test for null before using the
    // row, as the name may be whatever the user typed.
    return nullptr;
}

} // namespace tool
