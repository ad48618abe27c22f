// How the testbed shows the reader's notes about a world file's settings: one line per read
// ("notes: warm starting, continuous physics on") by default, or, after --notes on the command
// line, the reader's own lines as it says them.

#ifndef NOTES_OPTION_H
#define NOTES_OPTION_H

/// True: the reader's note lines as they are; false: one summary line per read.
inline bool& NotesInFull()
{
    static bool inFull = false;
    return inFull;
}

#endif
