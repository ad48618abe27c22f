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

/// Labels every row with its file name, or, where two rows would read the same, with its
/// folder's name before it, and a count after it where even that is the same (one file given
/// twice).
void RelabelRows()
{
    std::map<std::string, int> byFileName;
    for (const WorldFileRow& row : TheWorldFiles().rows)
    {
        ++byFileName[row.fileName];
    }
    std::map<std::string, int> seen;
    for (WorldFileRow& row : TheWorldFiles().rows)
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
    if (fileName.empty())
    {
        fileName = filePath;
    }
    SetName(fileName);
}

void WorldFileRow::SetName(const std::string& label)
{
    name = label;
    entry.name = name.c_str();
}

std::vector<std::string> WorldFilesIn(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(path, error))
    {
        return {path};
    }
    std::vector<std::string> files;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (it->path().extension() == ".json" && name[0] != '.' && it->is_regular_file(typeError))
        {
            files.push_back(it->path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

int WorldFileRowCount()
{
    return int(TheWorldFiles().rows.size());
}

WorldFileRow& WorldFileRowAt(int index)
{
    return TheWorldFiles().rows[size_t(index)];
}

void AppendWorldFileRow(const std::string& path)
{
    TheWorldFiles().rows.emplace_back(path);
    TheWorldFiles().listedPaths.insert(path);
    RelabelRows();
}

void ClearWorldFiles()
{
    TheWorldFiles().rows.clear();
    TheWorldFiles().listedPaths.clear();
    TheWorldFiles().watchedFolders.clear();
    TheWorldFiles().saveFolder = ".";
    TheWorldFiles().saveFolderGiven = false;
}

void WatchFolder(const std::string& folder)
{
    TheWorldFiles().watchedFolders.push_back(folder);
}

bool WatchingFolders()
{
    return !TheWorldFiles().watchedFolders.empty();
}

std::vector<std::string> UnlistedFolderFiles()
{
    std::vector<std::string> unlisted;
    std::set<std::string> seen; // a folder given twice lists its files once
    for (const std::string& folder : TheWorldFiles().watchedFolders)
    {
        for (const std::string& file : WorldFilesIn(folder))
        {
            if (TheWorldFiles().listedPaths.count(file) == 0 && seen.insert(file).second)
            {
                unlisted.push_back(file);
            }
        }
    }
    return unlisted;
}

void GiveSaveFolder(const std::string& folder)
{
    if (!TheWorldFiles().saveFolderGiven)
    {
        TheWorldFiles().saveFolder = folder;
        TheWorldFiles().saveFolderGiven = true;
    }
}

const std::string& SaveFolder()
{
    return TheWorldFiles().saveFolder;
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
    if (dash != std::string::npos && dash + 1 < end && dash >= k_stampLength &&
        digits(dash + 1, end - dash - 1) && end - dash - 1 < 6)
    {
        end = dash; // a "-N" after the stamp
    }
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
    const std::string base =
        (std::filesystem::path(TheWorldFiles().saveFolder) / (slug + "-" + stamp)).string();
    std::string path = base + extension;
    struct stat status;
    for (int n = 2; ::lstat(path.c_str(), &status) == 0; ++n)
    {
        path = base + "-" + std::to_string(n) + extension;
    }
    return path;
}
