// A test whose world is read from a JSON world file, and read again when the file changes.

#ifndef WORLD_FILE_TEST_H
#define WORLD_FILE_TEST_H

#include "Test.h"
#include "WorldFiles.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

struct stat;

/// What tells one version of a file from the next: a rewrite in place changes its size or
/// modification time, a new file renamed over it also its inode.
struct FileVersion
{
    bool exists = false;
    bool regular = false; ///< a regular file, not a folder, pipe or device
    long long size = 0;
    long long modifiedNs = 0; ///< modification time, nanoseconds since the epoch
    unsigned long long inode = 0;
    unsigned long long device = 0;

    static FileVersion Of(const std::string& path);
    /// The version a status (stat, fstat) describes.
    static FileVersion Of(const struct stat& status);
    bool operator==(const FileVersion& other) const;
    bool operator!=(const FileVersion& other) const { return !(*this == other); }
};

/// Runs the world of one file. The reader's messages about it (entries it skipped or read as
/// missing) are drawn as text lines, the first k_shownMessages of them and then a count of the
/// rest, and printed on the standard output. A file that does not read at all (also a path that
/// is no regular file, which could block or never end) gives an empty world and one line saying
/// why. While the test runs, the file is checked at most every
/// k_checkPeriod; a changed version is read at the next step: one that reads replaces the world
/// (the camera, which is the shell's, stays), one that does not keeps the running world and
/// shows its error line until a version that reads appears.
class WorldFileTest : public Test, public WorldFileSource
{
public:
    using Clock = std::chrono::steady_clock;

    /// Message lines drawn at most; the rest are counted in one more line.
    static constexpr int k_shownMessages = 5;
    /// Shortest time between two looks at the file.
    static constexpr Clock::duration k_checkPeriod = std::chrono::milliseconds(500);

    /// `newFile`: a path that names no file yet, in a folder that exists, opens a new world
    /// (gravity (0, -10), Box2D's own switches) that Ctrl+S writes there.
    explicit WorldFileTest(const std::string& path, bool newFile = false);

    /// The registry's factory of world-file rows.
    static Test* Open(const std::string& path, bool newFile)
    {
        return new WorldFileTest(path, newFile);
    }

    /// Reads a changed file first (when a check is due), then steps, then draws the lines.
    void Step(Settings* settings) override;
    /// The switches of the world as the file had them, once a version of it has been read.
    bool OwnWorldSwitches(Settings* settings) const override;

    /// The line of key hints drawn right under the title.
    static const char* const k_keyHints;

    /// The lines drawn below the base step's (each wrapped at the scene's right edge): the reader's
    /// messages of the running world, then the error line of a later version that did not read.
    std::vector<std::string> TextLines() const;
    /// Looks at the file now and reads it if it changed since the last read; returns true when
    /// the world was replaced.
    bool ReloadIfChanged();

    const std::string& Path() const override { return m_path; }
    const SaveStyle& FileStyle() const override { return m_style; }
    void TookSave() override;
    void HoldChanges(bool hold) override { m_holdChanges = hold; }
    bool ChangedOnDisk() const override { return m_changedOnDisk; }
    WorldFileSource* FileSource() override { return this; }
    /// The clock the checks are timed with; tests may replace it.
    static inline Clock::time_point (*s_now)() = Clock::now;

private:
    /// Reads the file (a reload when `reload`); adopts the world when it reads. Returns whether
    /// it did.
    bool Read(bool reload);
    /// The line shown while the world of a path that names no file yet runs.
    std::string NewWorldLine() const;
    /// The line shown while a version of the file that was not read is on disk.
    std::string ChangedOnDiskLine() const;
    /// Keeps the running world and shows `error`, which also goes to the standard output.
    void Fail(const std::string& error);

    std::string m_path;
    bool m_newFile;                      ///< opens as a new world while the path names no file
    std::vector<std::string> m_messages; ///< the reader's lines about the running world
    std::string m_error;                 ///< why the last version read did not, or empty
    FileVersion m_version;               ///< of the file as it was before the last read
    Clock::time_point m_nextCheck;
    Settings m_fileSwitches;      ///< the world switches of the last version read
    bool m_fileRead = false;      ///< whether a version of the file has been read
    bool m_holdChanges = false;   ///< a changed version is noted, not read (unsaved edits)
    bool m_changedOnDisk = false; ///< a version not read because of m_holdChanges is on disk
    SaveStyle m_style{true, true, false}; ///< of the version read; numbers until one is
};

#endif
