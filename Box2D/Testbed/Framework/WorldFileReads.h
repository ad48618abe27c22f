// What the run recorder sees of the reads of world files, and what a replayed run reads instead
// of the files. The framework owns this interface; the test that reads world files calls it, and
// the recorder (RecordingReplay.cpp) answers it.

#ifndef WORLD_FILE_READS_H
#define WORLD_FILE_READS_H

#include <string>

class WorldFileReads
{
public:
    virtual ~WorldFileReads() = default;
    /// True while a recorded run is replayed: reads come from Replayed, never from files.
    virtual bool Replaying() const = 0;
    /// A read of `path` (a reload when `reload`) got `text`, or failed with `error` (text null).
    virtual void Recorded(const std::string& path, bool reload, const std::string* text,
                          const std::string& error) = 0;
    /// While replaying: the recorded outcome of this read, its text or its error line.
    virtual void Replayed(const std::string& path, bool reload, std::string& text,
                          std::string& error) = 0;
    /// While replaying: whether the recorded run read `path` again at this point of the step.
    virtual bool ReloadDue(const std::string& path) = 0;
};

/// The run recorder's view of every read of a world file; lives as long as the program.
WorldFileReads& RecordedReads();

#endif
