/*
 * Keeps the list of world files, finds new ones in watched folders and makes up the names of saved
 * files. The state is file-scope and shared by all the functions: appending a row also records its
 * path, which the folder scan then uses to leave out files already listed. Each append relabels
 * the whole list, because a new row can make an older label ambiguous. The first save folder given
 * stays in force until the list is cleared, and save names are built inside it.
 */
#include "WorldFiles.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>

namespace
{

// A deque leaves its elements in place when it grows at the end. Rows cannot be copied, and each
// entry.name points into its own row's string.
std::deque<WorldFileRow> s_worldFiles;
std::set<std::string> s_listedPaths; ///< every row's path
std::string s_saveFolder = ".";
bool s_saveFolderGiven = false;
/// The folders given on the command line, looked at for new files by UnlistedFolderFiles.
std::vector<std::string> s_watchedFolders;

/// Labels every row with its file name, or, where two rows would read the same, with its
/// folder's name before it, and a count after it where even that is the same (one file given
/// twice).
void RelabelRows()
{
    // Names are counted before any label is set, so the first of two equal names gets its folder
    // too. Rows a/w.json, b/w.json and a/w.json again read "a/w.json", "b/w.json" and "a/w.json
    // (2)". Only the last folder is shown, so x/a/w.json and y/a/w.json also need the count.
    std::map<std::string, int> byFileName;
    for (const WorldFileRow& row : s_worldFiles)
    {
        ++byFileName[row.fileName];
    }
    std::map<std::string, int> seen;
    for (WorldFileRow& row : s_worldFiles)
    {
        std::string label = row.fileName;
        if (byFileName[row.fileName] > 1)
        {
            std::string folder = std::filesystem::path(row.path).parent_path().filename().string();
            label = (folder.empty() ? std::string(".") : folder) + "/" + row.fileName;
        }
        const int count = ++seen[label];
        row.SetName(count > 1 ? label + " (" + std::to_string(count) + ")" : label);
    }
}

} // namespace

WorldFileRow::WorldFileRow(const std::string& filePath)
    : path(filePath),
      fileName(std::filesystem::path(filePath).filename().string()), entry{nullptr, nullptr}
{
    // A path that ends in a slash has no last part; the whole path then serves as the label.
    if (fileName.empty())
    {
        fileName = filePath;
    }
    SetName(fileName);
}

void WorldFileRow::SetName(const std::string& label)
{
    name = label;
    // Assigning to name may move its characters, so the pointer is taken again after every change.
    entry.name = name.c_str();
}

std::vector<std::string> WorldFilesIn(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // A path that does not exist also comes back as it is, so the failure shows when the file is
    // opened.
    if (!fs::is_directory(path, error))
    {
        return {path};
    }
    std::vector<std::string> files;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        // A separate error code keeps one entry of unreadable type from ending the walk, which
        // stops on error.
        std::error_code typeError;
        if (it->path().extension() == ".json" && name[0] != '.' && it->is_regular_file(typeError))
        {
            files.push_back(it->path().string());
        }
    }
    // Directory iteration has no specified order.
    std::sort(files.begin(), files.end());
    return files;
}

int WorldFileRowCount()
{
    return int(s_worldFiles.size());
}

// The index is not checked; it must be from 0 to WorldFileRowCount() - 1.
WorldFileRow& WorldFileRowAt(int index)
{
    return s_worldFiles[size_t(index)];
}

void AppendWorldFileRow(const std::string& path)
{
    s_worldFiles.emplace_back(path);
    s_listedPaths.insert(path);
    RelabelRows();
}

void ClearWorldFiles()
{
    s_worldFiles.clear();
    s_listedPaths.clear();
    s_watchedFolders.clear();
    s_saveFolder = ".";
    s_saveFolderGiven = false;
}

void WatchFolder(const std::string& folder)
{
    s_watchedFolders.push_back(folder);
}

bool WatchingFolders()
{
    return !s_watchedFolders.empty();
}

std::vector<std::string> UnlistedFolderFiles()
{
    std::vector<std::string> unlisted;
    std::set<std::string> seen; // a folder given twice lists its files once
    for (const std::string& folder : s_watchedFolders)
    {
        for (const std::string& file : WorldFilesIn(folder))
        {
            // Paths are compared as text, so the same file reached through another spelling of its
            // folder counts as unlisted.
            if (s_listedPaths.count(file) == 0 && seen.insert(file).second)
            {
                unlisted.push_back(file);
            }
        }
    }
    return unlisted;
}

void GiveSaveFolder(const std::string& folder)
{
    if (!s_saveFolderGiven)
    {
        s_saveFolder = folder;
        s_saveFolderGiven = true;
    }
}

const std::string& SaveFolder()
{
    return s_saveFolder;
}

std::string WithoutTimestamp(const std::string& stem)
{
    // "-YYYYMMDD-HHMMSS", then maybe "-N", at the end.
    const auto digits = [&](size_t at, size_t count)
    {
        if (at + count > stem.size())
        {
            return false;
        }
        for (size_t i = at; i < at + count; ++i)
        {
            if (!std::isdigit(static_cast<unsigned char>(stem[i])))
            {
                return false;
            }
        }
        return true;
    };
    constexpr size_t k_stampLength = 16; // "-YYYYMMDD-HHMMSS"
    size_t end = stem.size();
    const size_t dash = stem.rfind('-');
    // A counter has at most 5 digits, so the stamp's own 6-digit time is not mistaken for one. In
    // "crate-YYYYMMDD-HHMMSS-2" the last dash is at 21, which becomes the end; the stamp then
    // starts at 21 - 16 = 5, leaving "crate".
    if (dash != std::string::npos && dash + 1 < end && dash >= k_stampLength &&
        digits(dash + 1, end - dash - 1) && end - dash - 1 < 6)
    {
        end = dash; // a "-N" after the stamp
    }
    // At least one character must precede the stamp, so a stem that is nothing but a stamp is kept
    // whole.
    if (end < k_stampLength + 1)
    {
        return stem;
    }
    const size_t at = end - k_stampLength;
    if (stem[at] == '-' && digits(at + 1, 8) && stem[at + 9] == '-' && digits(at + 10, 6))
    {
        return stem.substr(0, at);
    }
    return stem;
}

std::string SavePath(const char* testName, std::time_t time, const char* extension)
{
    std::string stem = testName;
    const std::string worldExtension = ".json";
    if (stem.size() > worldExtension.size() &&
        stem.compare(stem.size() - worldExtension.size(), worldExtension.size(), worldExtension) ==
            0)
    {
        stem.resize(stem.size() - worldExtension.size());
    }
    // This has to follow the removal of ".json", because a stamp is recognised only at the very
    // end. Without it, saving a reopened save would add a second stamp.
    stem = WithoutTimestamp(stem);
    std::string slug;
    for (const char c : stem)
    {
        if (std::isalnum(static_cast<unsigned char>(c)))
        {
            slug += char(std::tolower(static_cast<unsigned char>(c)));
        }
        else if (!slug.empty() && slug.back() != '-')
        {
            slug += '-';
        }
    }
    while (!slug.empty() && slug.back() == '-')
    {
        slug.pop_back();
    }
    if (slug.empty())
    {
        slug = "world";
    }

    std::tm local{};
    localtime_r(&time, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    const std::string base = (std::filesystem::path(s_saveFolder) / (slug + "-" + stamp)).string();
    std::string path = base + extension;
    struct stat status;
    for (int n = 2; ::lstat(path.c_str(), &status) == 0; ++n)
    {
        path = base + "-" + std::to_string(n) + extension;
    }
    return path;
}
