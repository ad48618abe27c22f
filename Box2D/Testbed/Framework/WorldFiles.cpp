/*
 * Keeps the rows of world files and the folders they come from, makes up file names for saves and
 * recovery copies, and works out the style a world text is written in. The list functions share
 * the one WorldFileList that TheWorldFiles() returns: AppendWorldFileRow fills it,
 * UnlistedFolderFiles compares the watched folders with it, and ClearWorldFiles resets it.
 * SavePath joins the save folder with a name from SaveName, which drops an earlier stamp through
 * WithoutTimestamp. StyleOfText uses no list: it tallies the tokens that ScanJsonTokens hands it.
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

/// Labels every row with its file name, or, where two rows would read the same, with its
/// folder's name before it, and a count after it where even that is the same (one file given
/// twice).
void RelabelRows()
{
    // Counting takes its own pass because an early row learns only from later ones that its name
    // is shared. Rows a/x.json, b/x.json and a/x.json count x.json three times and become
    // "a/x.json", "b/x.json" and "a/x.json (2)".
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
            // Only the nearest folder is named, so p/a/x.json and q/a/x.json both give "a/x.json"
            // and the count tells them apart.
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
    // A path that ends in a slash has an empty last part, so the whole path stands in for it.
    if (fileName.empty())
    {
        fileName = filePath;
    }
    SetName(fileName);
}

void WorldFileRow::SetName(const std::string& label)
{
    name = label;
    // Assigning to the string can move its buffer, so the pointer is taken again with every new
    // label; a copy of the old pointer may no longer be valid.
    entry.name = name.c_str();
}

bool NamesANewFile(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // A bare name such as new.json has an empty parent, which stands for the current folder below.
    const fs::path folder = fs::path(path).parent_path();
    return !fs::exists(fs::symlink_status(path, error)) &&
           fs::is_directory(folder.empty() ? fs::path(".") : folder, error);
}

std::vector<std::string> WorldFilesIn(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(path, error))
    {
        // Whether the path exists is not checked here: a name of nothing comes back as it is.
        return {path};
    }
    std::vector<std::string> files;
    // An error from the file system ends the walk instead of throwing, and the files found up to
    // then are returned.
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        // Kept apart from `error`, so that an entry whose type cannot be read is left out without
        // ending the walk.
        std::error_code typeError;
        if (it->path().extension() == ".json" && name[0] != '.' && it->is_regular_file(typeError))
        {
            files.push_back(it->path().string());
        }
    }
    // A directory is walked in no specified order.
    std::sort(files.begin(), files.end());
    return files;
}

int WorldFileRowCount()
{
    return int(TheWorldFiles().rows.size());
}

WorldFileRow& WorldFileRowAt(int index)
{
    // The index must be from 0 to WorldFileRowCount() - 1, as the deque does not check it.
    return TheWorldFiles().rows[size_t(index)];
}

void AppendWorldFileRow(const std::string& path)
{
    TheWorldFiles().rows.emplace_back(path);
    TheWorldFiles().listedPaths.insert(path);
    // Every row is labelled again because the new one can make an older label ambiguous: adding
    // b/x.json turns "x.json" into "a/x.json".
    RelabelRows();
}

void ClearWorldFiles()
{
    // This destroys the rows' entries, so no pointer to one may be used afterwards.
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
            // Paths are compared as text: a file counts as listed only if its row has the same
            // folder/name spelling that WorldFilesIn gives.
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
    // "_YYYYMMDD-HHMMSS" (or the older "-YYYYMMDD-HHMMSS"), then maybe "_N" (or "-N"), at the end.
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
    const auto separator = [](char c) { return c == '_' || c == '-'; };
    constexpr size_t k_stampLength = 16; // "_YYYYMMDD-HHMMSS"
    size_t end = stem.size();
    const size_t mark = stem.find_last_of("_-");
    // Fewer than six digits make a counter; six are the time of the stamp itself and must stay for
    // the check below. In "bridge_20270103-082235_2" the mark is at 22, so `end` becomes 22, `at`
    // becomes 6 and "bridge" is left.
    if (mark != std::string::npos && mark + 1 < end && mark >= k_stampLength &&
        digits(mark + 1, end - mark - 1) && end - mark - 1 < 6)
    {
        end = mark; // a "_N" after the stamp
    }
    // At least one character must stand before the stamp, so a stem that is nothing but a stamp is
    // returned whole, not empty.
    if (end < k_stampLength + 1)
    {
        return stem;
    }
    const size_t at = end - k_stampLength;
    if (separator(stem[at]) && digits(at + 1, 8) && stem[at + 9] == '-' && digits(at + 10, 6))
    {
        return stem.substr(0, at);
    }
    return stem;
}

std::string SaveName(const char* testName, std::time_t time, const char* extension,
                     const std::string& folder)
{
    std::string stem = testName;
    const std::string worldExtension = ".json";
    // The extension goes first, since WithoutTimestamp finds a stamp only at the very end.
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
        // "Hello, World!" becomes "hello-world-" here, and the loop after it drops the last '-'.
        // The casts matter because the character functions are undefined for negative values.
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
    // '_' sorts after '.', so "bridge_20270103-082235.json" comes after "bridge.json" in a
    // folder's list (and after the saves before it), and the original stays the first to start.
    const std::string base = slug + "_" + stamp;
    std::string name = base + extension;
    struct stat status;
    // lstat does not follow links, so a dangling link also counts as taken. The names tried are
    // base, base_2, base_3 and so on.
    for (int n = 2; ::lstat((std::filesystem::path(folder) / name).c_str(), &status) == 0; ++n)
    {
        name = base + "_" + std::to_string(n) + extension;
    }
    return name;
}

std::string SavePath(const char* testName, std::time_t time, const char* extension)
{
    // The same folder is searched for taken names and put before the result.
    return (std::filesystem::path(SaveFolder()) / SaveName(testName, time, extension, SaveFolder()))
        .string();
}

std::string RecoveryPath(const std::string& path, std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".recovered-" + stamp;
    std::string recovery = base;
    struct stat status;
    for (int n = 2; ::lstat(recovery.c_str(), &status) == 0; ++n)
    {
        recovery = base + "-" + std::to_string(n);
    }
    return recovery;
}

namespace
{

/// Calls `visit` with each value token of a JSON text outside strings and comments: a string's
/// contents (without the quotes, escapes as written) with `quoted` true, or a number, literal
/// or punctuation run with `quoted` false. Line and block comments are reported through
/// `comment`.
template <typename Visit> void ScanJsonTokens(const std::string& text, Visit visit, bool& comment)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n)
    {
        const char c = text[i];
        if (c == '"')
        {
            size_t j = i + 1;
            while (j < n && text[j] != '"')
            {
                // A backslash takes the next character with it, so \" does not end the string.
                // This can carry j past the end of an unclosed string, hence the std::min below.
                j += text[j] == '\\' ? 2 : 1;
            }
            visit(text.substr(i + 1, std::min(j, n) - i - 1), true);
            i = j + 1;
        }
        else if (c == '/' && i + 1 < n && (text[i + 1] == '/' || text[i + 1] == '*'))
        {
            comment = true;
            const bool line = text[i + 1] == '/';
            const size_t end = line ? text.find('\n', i) : text.find("*/", i + 2);
            i = end == std::string::npos ? n : end + (line ? 1 : 2);
        }
        else if (c == '-' || std::isdigit(static_cast<unsigned char>(c)))
        {
            // Only a digit or '-' starts an unquoted token, and letters and signs continue it, so
            // 1.5e-3 stays whole. Words such as true are stepped over.
            size_t j = i;
            while (j < n && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '.' ||
                             text[j] == '-' || text[j] == '+'))
            {
                ++j;
            }
            visit(text.substr(i, j - i), false);
            i = j;
        }
        else
        {
            ++i;
        }
    }
}

} // namespace

SaveStyle StyleOfText(const std::string& text)
{
    int hexFloats = 0;       // strings of 8 hex digits: a hex float
    int decimals = 0;        // numbers with a fraction or an exponent
    bool longDigits = false; // a decimal of more digits than a float's shortest form needs
    bool comment = false;
    ScanJsonTokens(
        text,
        [&](const std::string& token, bool quoted)
        {
            if (quoted)
            {
                hexFloats += token.size() == 8 &&
                             std::all_of(token.begin(), token.end(),
                                         [](char c)
                                         { return std::isxdigit(static_cast<unsigned char>(c)); });
                return;
            }
            // An integer looks the same in either style, so it is no evidence.
            if (token.find_first_of(".eE") == std::string::npos)
            {
                return;
            }
            ++decimals;
            const size_t exponent = token.find_first_of("eE");
            int significant = 0;
            bool leading = true;
            // Signs, the point, leading zeros and the exponent do not count: -0.00125 has 3
            // significant digits, 0.10000000149011612 has 17.
            for (size_t i = 0; i < std::min(exponent, token.size()); ++i)
            {
                const char c = token[i];
                if (!std::isdigit(static_cast<unsigned char>(c)) || (leading && c == '0'))
                {
                    continue;
                }
                leading = false;
                ++significant;
            }
            // A float's shortest decimal has at most 9 significant digits; the format's own
            // numbers have 17.
            longDigits = longDigits || significant > 9;
        },
        comment);
    SaveStyle style;
    // A tie goes to numbers, as does a text with neither kind; 3 hex strings against 2 decimals
    // give hex.
    style.numericFloats = decimals >= hexFloats && (decimals > 0 || hexFloats == 0);
    // A single decimal of more than 9 digits is enough to rule out the shortest form.
    style.shortestFloats = style.numericFloats && !longDigits;
    style.plainJson = !comment;
    return style;
}
