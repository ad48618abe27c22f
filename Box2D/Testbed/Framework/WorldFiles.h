// The world files of the "Tests" list, the folders they came from, and the names of the files
// a save writes. The shell (Shell.h) lists these rows after the registry's and runs them; this
// file knows nothing of the running test.

#ifndef WORLD_FILES_H
#define WORLD_FILES_H

#include "Test.h"

#include <ctime>
#include <deque>
#include <set>
#include <string>
#include <vector>

/// One world file of the test list. Rows are only ever added at the end of the list, which
/// never moves them, so `entry` (the running row's g_currentEntry) stays valid until the list
/// is cleared.
struct WorldFileRow
{
    explicit WorldFileRow(const std::string& filePath);
    WorldFileRow(const WorldFileRow&) = delete;
    WorldFileRow& operator=(const WorldFileRow&) = delete;
    void SetName(const std::string& label);

    std::string path;     ///< as given on the command line (a folder's files: folder/name)
    std::string fileName; ///< the last part of `path`
    std::string name;     ///< the row's label: the file name, made distinct from the others'
    TestEntry entry;      ///< name points into `name`; no factory: the shell opens `path`
    /// Given on the command line naming no file yet, in a folder that exists: opens as a new
    /// world that a save writes there.
    bool newFile = false;
    /// Opens a row that is no file (a live world, LiveLink.h) from its `path`; null for a file.
    Test* (*open)(const std::string& path) = nullptr;
};

/// The file a running test's world was read from, as the shell sees it: where Ctrl+S saves and
/// in which style, and what a save into it tells the test.
class WorldFileSource
{
public:
    virtual ~WorldFileSource() = default;
    /// The file's path as given.
    virtual const std::string& Path() const = 0;
    /// The style the version read was written in (StyleOfText), which a save into it keeps.
    virtual const SaveStyle& FileStyle() const = 0;
    /// A save just wrote the running world into the file: the file as it is now is the version
    /// the world stands for, not a change to read.
    virtual void TookSave() = 0;
    /// While held (the running world has unsaved edits), a new version of the file is not read:
    /// the running world stays and ChangedOnDisk says so, with a line on screen.
    virtual void HoldChanges(bool hold) = 0;
    /// Whether a version of the file that was not read (HoldChanges) is on disk.
    virtual bool ChangedOnDisk() const = 0;
};

/// Where a recovery copy of the unsaved edits of the world file `path`, made at local time
/// `time`, goes: beside it, "PATH.recovered-YYYYMMDD-HHMMSS" ("-2", "-3", ... after it when
/// taken). It does not end in ".json", so no folder's list shows it; the testbed opens it when
/// given.
std::string RecoveryPath(const std::string& path, std::time_t time);

/// The world files of the list, the folders watched for more and the folder saves go to.
struct WorldFileList
{
    std::deque<WorldFileRow> rows;
    std::set<std::string> listedPaths; ///< every row's path
    std::string saveFolder = ".";
    bool saveFolderGiven = false;
    /// The folders given on the command line, looked at for new files by UnlistedFolderFiles.
    std::vector<std::string> watchedFolders;
};
/// The list the functions below work on: the shell's (ShellState::worldFiles).
WorldFileList& TheWorldFiles();

/// The world files a command-line PATH names: a folder's "*.json" files in name order, or the
/// file itself. A folder that cannot be listed gives none.
std::vector<std::string> WorldFilesIn(const std::string& path);

/// Whether `path` names no file (not even a dangling link), in a folder that exists, so that a
/// save can make it.
bool NamesANewFile(const std::string& path);

/// Number of world-file rows.
int WorldFileRowCount();
/// World-file row `index` (0 is the first world file, not a row of the whole list); its entry is
/// what g_currentEntry points to while it runs.
WorldFileRow& WorldFileRowAt(int index);
/// Adds a row for `path` at the end and labels every row with its file name, or, where two
/// rows would read the same, with its folder's name before it, and " (2)", " (3)", ... after
/// it where even that is the same (one file given twice).
void AppendWorldFileRow(const std::string& path);
/// Drops every row, every watched folder and the save folder.
void ClearWorldFiles();

/// Watches `folder` (given on the command line) for new world files.
void WatchFolder(const std::string& folder);
bool WatchingFolders();
/// The world files in the watched folders that no row lists yet, folder by folder in name
/// order.
std::vector<std::string> UnlistedFolderFiles();

/// Makes `folder` the folder worlds are saved in, unless one was given before.
void GiveSaveFolder(const std::string& folder);
/// The folder worlds are saved in: the first folder given on the command line, else ".".
const std::string& SaveFolder();
/// `stem` without a save's timestamp at its end ("_YYYYMMDD-HHMMSS", maybe then "_N"; the
/// older "-" forms too).
std::string WithoutTimestamp(const std::string& stem);
/// The name of a new file for a save of the test `testName` made at local time `time` in
/// `folder`: named after the test (lower case, runs of other characters as one '-', without
/// ".json" and without an earlier save's timestamp) and the time, as
/// "name_YYYYMMDD-HHMMSS.json", with "_2", "_3", ... before the extension when such a file
/// exists already. It sorts after the file it was saved from ("bridge.json" first).
std::string SaveName(const char* testName, std::time_t time, const char* extension,
                     const std::string& folder);
/// SaveName's file in SaveFolder().
std::string SavePath(const char* testName, std::time_t time, const char* extension = ".json");

/// The style a world file's text is written in, so that a save into it keeps it: hex strings
/// or JSON numbers for its floats (the kind most of its non-integer values have; numbers when
/// it has neither), numbers of the shortest form when none has more digits than a float's
/// shortest decimal needs (hand-written and "Readable floats" files), and no comments when it
/// has none.
SaveStyle StyleOfText(const std::string& text);

#endif
