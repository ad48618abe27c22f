#include "Shell.h"

#include "Box2DCompat.h"
#include "CreateTools.h"
#include "FrameRateMeter.h"
#include "HelpOverlay.h"
#include "Inspector.h"
#include "MessageLog.h"
#include "MessageLogRepeats.h"
#include "Recording.h"
#include "SettingsTable.h"
#include "TextLines.h"
#include "Timeline.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <sys/stat.h>

namespace
{

ShellState s_shell;

} // namespace

double SteadyClockSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int WindowModifiers()
{
    return glutGetModifiers();
}

ShellState& TheShell()
{
    return s_shell;
}

WorldFileList& TheWorldFiles()
{
    return s_shell.worldFiles;
}

void ResetShellState()
{
    g_inspector.Reset(); // it holds pointers into the test's world
    ResetCreateTools();
    delete s_shell.test;
    s_shell = ShellState();
    ResetTimeline();
}

Settings& g_settings = s_shell.settings;
float& g_panelHertz = s_shell.panelHertz;
int& g_windowWidth = s_shell.windowWidth;
int& g_windowHeight = s_shell.windowHeight;
int& g_panelWidth = s_shell.panelWidth;
float& g_viewZoom = s_shell.viewZoom;
int& g_testCount = s_shell.testCount;
int& g_testIndex = s_shell.testIndex;
int& g_testSelection = s_shell.testSelection;
TestEntry*& g_currentEntry = s_shell.currentEntry;
Test*& g_test = s_shell.test;
int& g_mainWindow = s_shell.mainWindow;
bool& g_readableFloats = s_shell.readableFloats;
double (*&g_shellClock)() = s_shell.shellClock;
int (*&g_inputModifiers)() = s_shell.inputModifiers;
bool& g_panning = s_shell.panning;
b2Vec2& g_panLastWorld = s_shell.panLastWorld;

namespace
{

constexpr unsigned char k_escapeKey = 27;
/// What the keyboard callback gets for Ctrl+S and for Ctrl+Z (also with Shift).
constexpr unsigned char k_ctrlSKey = 19;
constexpr unsigned char k_ctrlZKey = 26;
constexpr unsigned char k_ctrlRKey = 18;
/// Delete and BackSpace, and what the callback gets for Ctrl+D, Ctrl+C and Ctrl+V.
constexpr unsigned char k_deleteKey = 127;
constexpr unsigned char k_backSpaceKey = 8;
constexpr unsigned char k_ctrlDKey = 4;
constexpr unsigned char k_ctrlCKey = 3;
constexpr unsigned char k_ctrlVKey = 22;
/// Pixels from the window's bottom edge to the status line's baseline.
constexpr int k_statusBottomMargin = 8;
/// Seconds between two looks for new files in the folders given on the command line.
constexpr double k_folderCheckSeconds = 0.5;

/// Counts the list's rows into g_testCount: the registry's, then the world files'. Every change
/// of the rows ends here, so the count never disagrees with them.
void CountRows()
{
    g_testCount = RegistryRowCount() + WorldFileRowCount();
}

void SetStatusLine(const std::string& text)
{
    TheMessageLog().Add(text);
    s_shell.statusLine = text;
    s_shell.statusEnd = g_shellClock() + k_statusSeconds;
}

bool RunningWorldFile();
bool MayDiscardEdits(const char* action, const char* what, const char* again);

/// Destroys the running test, then creates the test of row g_testIndex.
void ReplaceTest()
{
    JournalTestReplaced();
    g_inspector.Reset();
    delete g_test;
    g_test = nullptr;
    const int registryRows = RegistryRowCount();
    if (g_testIndex < registryRows)
    {
        g_currentEntry = &g_testRegistry[g_testIndex];
        g_test = g_currentEntry->create();
        return;
    }
    WorldFileRow& row = WorldFileRowAt(g_testIndex - registryRows);
    g_currentEntry = &row.entry;
    g_test = row.open != nullptr ? row.open(row.path) : g_worldFileFactory(row.path, row.newFile);
}

/// ReplaceTest, then the world switches: a world file's own when it brought them (the registry
/// tests' are kept meanwhile), else the registry tests' again.
void StartTest()
{
    s_shell.savedChanges = g_inspector.Changes(); // the world is what its file holds
    ReplaceTest();
    TimelineTestReplaced();
    Settings own = g_settings;
    if (g_test->OwnWorldSwitches(&own))
    {
        if (!s_shell.fileSwitchesInForce)
        {
            CopyWorldSwitches(g_settings, s_shell.registrySwitches);
            s_shell.fileSwitchesInForce = true;
        }
        CopyWorldSwitches(own, g_settings);
    }
    else if (s_shell.fileSwitchesInForce && !RunningWorldFile())
    {
        CopyWorldSwitches(s_shell.registrySwitches, g_settings);
        s_shell.fileSwitchesInForce = false;
    }
}

/// The world-file row of the running test, or null when a registry row (or an entry that no
/// world file backs) runs: the row whose entry g_currentEntry is, so that the running row's
/// title, save name and reloads all follow that one variable.
const WorldFileRow* RunningWorldFileRow()
{
    if (g_test == nullptr)
    {
        return nullptr;
    }
    for (int i = 0; i < WorldFileRowCount(); ++i)
    {
        if (&WorldFileRowAt(i).entry == g_currentEntry)
        {
            return &WorldFileRowAt(i);
        }
    }
    return nullptr;
}

bool RunningWorldFile()
{
    return RunningWorldFileRow() != nullptr;
}

bool CameraAtFit()
{
    return s_shell.fitted && g_viewZoom == s_shell.fit.zoom &&
           g_settings.viewCenter.x == s_shell.fit.center.x &&
           g_settings.viewCenter.y == s_shell.fit.center.y;
}

/// Fits the camera to the running world file's fixtures in the current viewport (the home
/// camera for a world without any); does not apply the projection.
void FitRunningWorld()
{
    const Viewport area = ViewportArea(g_windowWidth, g_windowHeight);
    b2AABB box;
    FittedView view{k_homeViewCenter, 1.0f};
    if (!g_test->WorldBounds(&box) || area.width <= 0 || area.height <= 0 ||
        !FitView(box, area, &view))
    {
        view = FittedView{k_homeViewCenter, 1.0f};
    }
    g_viewZoom = view.zoom;
    g_settings.viewCenter = view.center;
    s_shell.fit = view;
    s_shell.fitted = true;
    s_shell.fitWidth = area.width;
    s_shell.fitHeight = area.height;
    s_shell.fitGeneration = g_test->WorldGeneration();
}

/// Home: the fitted view of a world file, the home camera of any other test.
void ResetCamera()
{
    if (RunningWorldFile())
    {
        FitRunningWorld();
    }
    else
    {
        g_viewZoom = 1.0f;
        g_settings.viewCenter = k_homeViewCenter;
        s_shell.fitted = false;
    }
    ApplyProjection();
}

void ToggleHelp()
{
    s_shell.helpShown = !s_shell.helpShown;
}

/// Adds the files that appeared in the watched folders since the last look.
void AddNewFolderFiles()
{
    for (const std::string& file : UnlistedFolderFiles())
    {
        JournalEvent("row " + file); // a replay lists it where the run did
        AddWorldFileRow(file);
    }
}

void ZoomOutByKey()
{
    g_viewZoom = KeyZoomOut(g_viewZoom);
    ApplyProjection();
}

void ZoomInByKey()
{
    g_viewZoom = KeyZoomIn(g_viewZoom);
    ApplyProjection();
}

void LaunchRandomBomb()
{
    if (g_test != nullptr)
    {
        g_test->LaunchRandomBomb();
    }
}

void SelectPreviousTest()
{
    g_testSelection = g_testSelection > 0 ? g_testSelection - 1 : g_testCount - 1;
}

void SelectNextTest()
{
    g_testSelection = g_testSelection + 1 < g_testCount ? g_testSelection + 1 : 0;
}

/// Ctrl+Z undoes the last edit, Ctrl+Shift+Z redoes it.
void UndoOrRedoByKey()
{
    const bool redo = (g_inputModifiers() & GLUT_ACTIVE_SHIFT) != 0;
    redo ? g_inspector.Redo(g_test) : g_inspector.Undo(g_test);
    if (!g_inspector.Problem().empty())
    {
        SetStatusLine(g_inspector.Problem()); // the text did not read back cleanly
    }
}

/// Delete, Ctrl+D, Ctrl+C and Ctrl+V act on the inspector's selection (a paste on the clipboard,
/// a fragment copied in this session: freeglut gives no access to the system's clipboard).
void SayEditProblem()
{
    if (!g_inspector.Problem().empty())
    {
        SetStatusLine(g_inspector.Problem());
    }
}

void DeleteByKey()
{
    g_inspector.DeleteSelection(g_test);
    SayEditProblem();
}

void DuplicateByKey()
{
    g_inspector.DuplicateSelection(g_test);
    SayEditProblem();
}

void CopyByKey()
{
    if (g_inspector.CopySelection(g_test))
    {
        SetStatusLine("Copied the selection");
    }
}

void PasteByKey()
{
    g_inspector.PasteAt(g_test, ScreenToWorld(s_shell.pointerX, s_shell.pointerY));
    SayEditProblem();
}

/// World metres per window pixel at the current camera.
float MetresPerPixel()
{
    const Viewport viewport = s_shell.projected;
    const ViewBounds bounds = ProjectionBounds(g_settings.viewCenter, g_viewZoom, viewport);
    return (bounds.upper.y - bounds.lower.y) / float(b2Max(viewport.height, 1));
}

/// Ctrl+S saves into the running file, Ctrl+Shift+S opens the save-as name field.
void SaveByKey()
{
    if ((g_inputModifiers() & GLUT_ACTIVE_SHIFT) != 0)
    {
        BeginSaveAs();
        return;
    }
    SaveRunningWorld();
}

void QuitByKey()
{
    if (MayDiscardEdits("quit", "quit", "Esc"))
    {
        Quit(0);
    }
}

void RestartByKey()
{
    if (MayDiscardEdits("r", "reload", "r"))
    {
        RestartTest();
    }
}

/// A line "NAME ARG..." of the run's input events.
std::string InputEvent(const char* name, std::initializer_list<int> args)
{
    std::string line = name;
    for (const int arg : args)
    {
        line += ' ';
        line += std::to_string(arg);
    }
    return line;
}

struct ShellKey
{
    unsigned char key;
    void (*action)();
};

/// Shell keys that leave the world alone: at a past frame of the timeline they act at once,
/// where the others first go on from that frame (TimelineDefers).
const unsigned char k_viewKeys[] = {'z', 'x', 'r', k_ctrlRKey, '[', ']', k_ctrlSKey, k_ctrlZKey,
                                    '?', 'h', k_escapeKey, k_ctrlCKey};

TimelineEvent KeyMeetsPast(unsigned char key)
{
    return std::find(std::begin(k_viewKeys), std::end(k_viewKeys), key) != std::end(k_viewKeys) ||
                   ChoosesCreateTool(key)
               ? TimelineEvent::e_view
               : TimelineEvent::e_branch;
}

const ShellKey k_shellKeys[] = {
    {k_escapeKey, QuitByKey},
    {'z', ZoomOutByKey},
    {'x', ZoomInByKey},
    {'r', RestartByKey},
    {k_ctrlRKey, ReloadRunningFile},
    {' ', LaunchRandomBomb},
    {'p', TogglePause},
    {'[', SelectPreviousTest},
    {']', SelectNextTest},
    {k_ctrlSKey, SaveByKey},
    {k_ctrlZKey, UndoOrRedoByKey},
    {'?', ToggleHelp},
    {'h', ToggleHelp},
    {k_deleteKey, DeleteByKey},
    {k_backSpaceKey, DeleteByKey},
    {k_ctrlDKey, DuplicateByKey},
    {k_ctrlCKey, CopyByKey},
    {k_ctrlVKey, PasteByKey},
};

/// The help overlay's lines for the shell's keys and the mouse, before the test's own.
const KeyHelp k_shellHelp[] = {
    {"? or h", "show / hide this help"},
    {"p", "pause / resume"},
    {"r", "restart the test (a world file: read it again; asks first if edited)"},
    {"Ctrl+R", "read the world file again now (unsaved edits go to a recovery copy)"},
    {"space", "drop a bomb from above the scene"},
    {"left drag", "drag a dynamic body"},
    {"shift + left drag", "aim a bomb; it flies on release"},
    {"Ctrl + click", "select the body under the pointer (empty space: none)"},
    {"Ctrl+Shift + click", "add / take out a body (empty space: drag a rectangle)"},
    {"Ctrl + left drag", "move the selection; on a handle, its point or anchor"},
    {"Ctrl + wheel", "turn the selection by 5 degrees"},
    {"Ctrl+Z / Ctrl+Shift+Z", "undo / redo the last edit"},
    {"Delete, BackSpace", "delete the selection with its joints"},
    {"Ctrl+D", "duplicate the selection beside itself"},
    {"Ctrl+C / Ctrl+V", "copy the selection / paste it at the pointer"},
    {"right drag", "pan the view"},
    {"arrow keys, F1", "pan the view"},
    {"z / x, wheel", "zoom out / in"},
    {"Home", "reset the view (a world file: fit it)"},
    {"[ / ]", "select the previous / next test"},
    {", / .", "timeline: one frame back / forward (pauses)"},
    {"< / >", "timeline: one second back / forward"},
    {"l", "timeline: back to the live frame"},
    {"Ctrl+S", "save into the running world's file (no file: as a new one)"},
    {"Ctrl+Shift+S", "save as a new file (a name field in the panel)"},
    {"Esc", "quit"},
};

struct PanKey
{
    int key;
    b2Vec2 step; ///< world units
};

const PanKey k_panKeys[] = {
    {GLUT_KEY_LEFT, b2Vec2(-k_panStep, 0.0f)}, {GLUT_KEY_F1, b2Vec2(-k_panStep, 0.0f)},
    {GLUT_KEY_RIGHT, b2Vec2(k_panStep, 0.0f)}, {GLUT_KEY_UP, b2Vec2(0.0f, k_panStep)},
    {GLUT_KEY_DOWN, b2Vec2(0.0f, -k_panStep)},
};

} // namespace

Viewport ViewportArea(int windowWidth, int windowHeight)
{
    return Viewport{0, 0, b2Max(windowWidth - g_panelWidth, 0), b2Max(windowHeight, 0)};
}

Viewport PanelArea(int windowWidth, int windowHeight)
{
    const Viewport scene = ViewportArea(windowWidth, windowHeight);
    const int left = scene.x + scene.width;
    return Viewport{left, 0, b2Max(b2Min(g_panelWidth, windowWidth - left), 0),
                    b2Max(windowHeight, 0)};
}

std::string WindowTitle()
{
    const b2Version& version = compat::Version();
    char title[64];
    std::snprintf(title, sizeof(title), "Box2D Version %d.%d.%d", version.major, version.minor,
                  version.revision);
    return title;
}

bool CommandLineGivesSize(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], "-geometry") != 0)
        {
            continue;
        }
        // X's geometry: [=][WIDTH{xX}HEIGHT][{+-}X{+-}Y]
        const char* p = argv[i + 1];
        p += *p == '=';
        const char* width = p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
        {
            ++p;
        }
        if (p == width || (*p != 'x' && *p != 'X'))
        {
            return false;
        }
        return std::isdigit(static_cast<unsigned char>(p[1])) != 0;
    }
    return false;
}

void OpenWorldPaths(const std::vector<std::string>& paths)
{
    const int firstRow = RegistryRowCount() + WorldFileRowCount();
    bool added = false;
    for (const std::string& path : paths)
    {
        std::error_code error;
        const bool folder = std::filesystem::is_directory(path, error);
        const std::vector<std::string> files = WorldFilesIn(path);
        if (folder)
        {
            GiveSaveFolder(path);
            WatchFolder(path);
            if (files.empty())
            {
                s_shell.notices.push_back("No world files (*.json) in folder " + path);
                SayMessage(s_shell.notices.back(), path);
                std::cout.flush();
            }
        }
        for (const std::string& file : files)
        {
            AddWorldFileRow(file);
            WorldFileRowAt(WorldFileRowCount() - 1).newFile = !folder && NamesANewFile(file);
            added = true;
        }
    }
    s_shell.nextFolderCheck = g_shellClock() + k_folderCheckSeconds;
    if (added)
    {
        // A world is seen whole from the home camera, as after a switch to it.
        g_testIndex = firstRow;
        g_viewZoom = 1.0f;
        g_settings.viewCenter = k_homeViewCenter;
    }
}

void ForgetWorldFiles()
{
    ClearWorldFiles();
    s_shell.notices.clear();
    s_shell.helpShown = false;
    s_shell.rowToReveal = -1;
    s_shell.fitted = false;
    s_shell.fileSwitchesInForce = false;
    s_shell.statusLine.clear();
    s_shell.statusEnd = 0.0;
    CountRows();
}

int AddWorldFileRow(const std::string& path)
{
    AppendWorldFileRow(path);
    CountRows();
    return g_testCount - 1;
}

const char* TestRowName(int row)
{
    const int registryRows = RegistryRowCount();
    const char* name = row < registryRows ? g_testRegistry[row].name
                                          : WorldFileRowAt(row - registryRows).name.c_str();
    if (row == g_testIndex && UnsavedEdits())
    {
        s_shell.markedRowName = std::string(name) + " *";
        return s_shell.markedRowName.c_str();
    }
    return name;
}

const char* TestTitle()
{
    const WorldFileRow* file = RunningWorldFileRow();
    const char* title = file != nullptr ? file->path.c_str() : g_currentEntry->name;
    if (UnsavedEdits())
    {
        s_shell.markedTitle = std::string(title) + " *";
        return s_shell.markedTitle.c_str();
    }
    return title;
}

int TakeRowToReveal()
{
    const int row = s_shell.rowToReveal;
    s_shell.rowToReveal = -1;
    return row;
}

const std::vector<std::string>& Notices()
{
    return s_shell.notices;
}

bool HelpShown()
{
    return s_shell.helpShown;
}

std::vector<std::string> HelpLines(const Test& test)
{
    const std::vector<KeyHelp> entries(std::begin(k_shellHelp), std::end(k_shellHelp));
    const std::vector<KeyHelp> tools = CreateToolHelp();
    const std::vector<KeyHelp> own = test.OwnKeys();
    std::vector<std::string> lines;
    lines.push_back("Keys and mouse (? or h hides this):");
    size_t width = 0;
    for (const KeyHelp& entry : entries)
    {
        width = std::max(width, std::strlen(entry.keys));
    }
    for (const std::vector<KeyHelp>* section : {&tools, &own})
    {
        for (const KeyHelp& entry : *section)
        {
            width = std::max(width, std::strlen(entry.keys));
        }
    }
    const auto line = [&](const KeyHelp& entry)
    {
        std::string text = std::string("  ") + entry.keys;
        text.resize(width + 4, ' ');
        return text + entry.action;
    };
    for (const KeyHelp& entry : entries)
    {
        lines.push_back(line(entry));
    }
    lines.push_back("Create tools (also buttons of the Create section):");
    for (const KeyHelp& entry : tools)
    {
        lines.push_back(line(entry));
    }
    if (!own.empty())
    {
        lines.push_back(std::string("This test (") + g_currentEntry->name + "):");
        for (const KeyHelp& entry : own)
        {
            lines.push_back(line(entry));
        }
    }
    return lines;
}

namespace
{

/// Most of what a save left out that its status line names; the rest it counts.
constexpr size_t k_leftOutNamed = 3;

/// ", but 2 left out: body 3 left the limits, not written; joint 1 ...", or "" for nothing.
std::string LeftOutText(const std::vector<std::string>& leftOut)
{
    if (leftOut.empty())
    {
        return std::string();
    }
    std::string text = ", but " + std::to_string(leftOut.size()) + " left out: ";
    for (size_t i = 0; i < leftOut.size() && i < k_leftOutNamed; ++i)
    {
        text += (i > 0 ? "; " : "") + leftOut[i];
    }
    if (leftOut.size() > k_leftOutNamed)
    {
        text += "; and " + std::to_string(leftOut.size() - k_leftOutNamed) +
                " more on the standard output";
    }
    return text;
}

} // namespace

namespace
{

/// The row of the list that shows `path`, or -1.
int RowOfPath(const std::string& path)
{
    for (int i = 0; i < WorldFileRowCount(); ++i)
    {
        if (WorldFileRowAt(i).path == path)
        {
            return RegistryRowCount() + i;
        }
    }
    return -1;
}

/// The running world file when it is a file a save can go into (not a live world), else null.
WorldFileSource* RunningFileSource()
{
    const WorldFileRow* row = RunningWorldFileRow();
    return row != nullptr && row->open == nullptr ? g_test->FileSource() : nullptr;
}

/// The folder a save as a new file goes to: the running file's own, else SaveFolder().
std::string SaveAsFolder()
{
    if (const WorldFileSource* file = RunningFileSource())
    {
        const std::string folder = std::filesystem::path(file->Path()).parent_path().string();
        return folder.empty() ? std::string(".") : folder;
    }
    return SaveFolder();
}

/// The name a save as a new file suggests now: the running test's, timestamped.
std::string SuggestedSaveName(const char* extension = ".json")
{
    const WorldFileRow* file = RunningWorldFileRow();
    const char* name = file != nullptr ? file->fileName.c_str() : g_currentEntry->name;
    return SaveName(name, std::time(nullptr), extension, SaveAsFolder());
}

/// The style of a save: the running file's own, else the panel's "Readable floats".
SaveStyle RunningSaveStyle()
{
    if (const WorldFileSource* file = RunningFileSource())
    {
        return file->FileStyle();
    }
    return SaveStyle{g_readableFloats, g_readableFloats, false};
}

/// Writes the running world to `path` in `style`, lists the file when no row shows it yet,
/// and puts one status line on screen saying where, or why it could not be, naming what the
/// file lacks when the writer left anything out. Returns whether it saved.
bool SaveWorldTo(const std::string& path, const SaveStyle& style)
{
    g_test->PrepareSave();
    if (ReplayActive())
    {
        // The same changes to the world as the recorded save; the file it wrote is not written
        // again, but its row joins the list.
        const std::string saved = ReplaySavedPath();
        g_test->SaveWorld(std::string(), style, nullptr);
        if (!saved.empty())
        {
            JournalEvent("saved " + saved);
            if (RowOfPath(saved) < 0)
            {
                AddWorldFileRow(saved);
            }
        }
        SetStatusLine(saved.empty() ? "Replayed a save that failed"
                                    : "Replayed the save of " + saved);
        return !saved.empty();
    }
    std::string failure;
    std::vector<std::string> leftOut; // what the file lacks, each said by the writer
    worldjson::RepeatedLines said([&](const std::string& line) { SayMessage(line, path); });
    const bool saved =
        g_test->SaveWorld(path, style,
                          [&](const WorldJsonMessage& message)
                          {
                              // Taken first: what the system said about the failed call.
                              const int error = errno;
                              said.Line(message.text);
                              if (message.kind == WorldJsonMessage::e_skipped)
                              {
                                  leftOut.push_back(message.text);
                              }
                              if (message.kind == WorldJsonMessage::e_failure && failure.empty())
                              {
                                  failure = message.text;
                                  if (error != 0 && failure.find('(') == std::string::npos)
                                  {
                                      failure += std::string(" (") + std::strerror(error) + ")";
                                  }
                              }
                          });
    said.Finish();
    if (saved)
    {
        JournalEvent("saved " + path);
        const int row = RowOfPath(path);
        s_shell.rowToReveal = row >= 0 ? row : AddWorldFileRow(path);
        SetStatusLine("Saved " + path + LeftOutText(leftOut));
    }
    else
    {
        SetStatusLine("Not saved: " + ReasonBeforePath(failure, path));
    }
    std::cout << s_shell.statusLine << std::endl;
    return saved;
}

/// Whether `name` can name a new file in the save folder: not empty, no folder in it.
bool UsableFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

void SaveRunningWorld()
{
    if (WorldFileSource* file = RunningFileSource())
    {
        if (SaveWorldTo(file->Path(), file->FileStyle()))
        {
            file->TookSave();
            g_inspector.EndEdit(); // the next edit is a change again, not the saved one's end
            s_shell.savedChanges = g_inspector.Changes();
            s_shell.discardAsked.clear();
        }
        return;
    }
    s_shell.saveAsOpen = false;
    SaveWorldTo((std::filesystem::path(SaveAsFolder()) / SuggestedSaveName()).string(),
                RunningSaveStyle());
}

bool UnsavedEdits()
{
    return RunningFileSource() != nullptr && g_inspector.Changes() != s_shell.savedChanges;
}

namespace
{

/// Writes the unsaved edits of the running file beside it (RecoveryPath) and says where, or
/// why not; returns whether it did. A replay writes nothing.
bool WriteRecoveryCopy()
{
    WorldFileSource* file = RunningFileSource();
    if (file == nullptr || ReplayActive())
    {
        return true;
    }
    const std::string path = RecoveryPath(file->Path(), std::time(nullptr));
    std::string failure;
    worldjson::RepeatedLines said([&](const std::string& line) { SayMessage(line, path); });
    const bool written =
        g_test->SaveWorld(path, file->FileStyle(),
                          [&](const WorldJsonMessage& message)
                          {
                              const int error = errno;
                              said.Line(message.text);
                              if (message.kind == WorldJsonMessage::e_failure && failure.empty())
                              {
                                  failure = message.text;
                                  if (error != 0 && failure.find('(') == std::string::npos)
                                  {
                                      failure += std::string(" (") + std::strerror(error) + ")";
                                  }
                              }
                          });
    said.Finish();
    SetStatusLine(written ? "Unsaved edits kept in " + path
                          : "No recovery copy: " + ReasonBeforePath(failure, path));
    std::cout << s_shell.statusLine << std::endl;
    return written;
}

/// Whether the action `action` (said as `what`, done again by `again`) may discard the running
/// world now: at once without unsaved edits; else the first time it asks on the status line,
/// and the same action again while that line shows goes on, after a recovery copy (when that
/// cannot be written, it says why and asks once more).
bool MayDiscardEdits(const char* action, const char* what, const char* again)
{
    if (!UnsavedEdits())
    {
        return true;
    }
    const bool asked = s_shell.discardAsked == action && g_shellClock() < s_shell.discardAskedUntil;
    if (asked)
    {
        if (s_shell.discardWithoutCopy || WriteRecoveryCopy())
        {
            s_shell.discardAsked.clear();
            s_shell.discardWithoutCopy = false;
            return true;
        }
        // WriteRecoveryCopy said why on the status line; the next time goes on without a copy.
        s_shell.statusLine += std::string("; ") + again + " again to " + what + " anyway";
        s_shell.discardWithoutCopy = true;
        s_shell.discardAskedUntil = g_shellClock() + k_statusSeconds;
        return false;
    }
    SetStatusLine(RunningFileSource()->Path() + " has unsaved edits: " + again + " again to " +
                  what + " (a recovery copy is kept), Ctrl+S saves them");
    std::cout << s_shell.statusLine << std::endl;
    s_shell.discardAsked = action;
    s_shell.discardWithoutCopy = false;
    s_shell.discardAskedUntil = g_shellClock() + k_statusSeconds;
    return false;
}

} // namespace

void ReloadRunningFile()
{
    if (RunningFileSource() == nullptr)
    {
        return;
    }
    if (UnsavedEdits() && !WriteRecoveryCopy())
    {
        return;
    }
    RestartTest();
}

std::string NewFileBesideWorld(const char* extension)
{
    return (std::filesystem::path(SaveAsFolder()) / SuggestedSaveName(extension)).string();
}

void KeepUnsavedEditsOnClose()
{
    if (!s_shell.quitting && UnsavedEdits())
    {
        WriteRecoveryCopy();
    }
}

void BeginSaveAs()
{
    std::snprintf(s_shell.saveAsName, sizeof(s_shell.saveAsName), "%s",
                  SuggestedSaveName().c_str());
    s_shell.saveAsOpen = true;
}

bool SaveAsOpen()
{
    return s_shell.saveAsOpen;
}

char* SaveAsNameField()
{
    return s_shell.saveAsName;
}

void CloseSaveAs()
{
    s_shell.saveAsOpen = false;
}

void SaveWorldAs()
{
    std::string name = s_shell.saveAsOpen ? std::string(s_shell.saveAsName) : SuggestedSaveName();
    s_shell.saveAsOpen = false;
    if (!ReplayActive())
    {
        if (!UsableFileName(name))
        {
            SetStatusLine("Not saved: \"" + name + "\" is no file name");
            std::cout << s_shell.statusLine << std::endl;
            return;
        }
        if (std::filesystem::path(name).extension().empty())
        {
            name += ".json";
        }
    }
    const std::string path = (std::filesystem::path(SaveAsFolder()) / name).string();
    struct stat status;
    if (!ReplayActive() && ::lstat(path.c_str(), &status) == 0)
    {
        // A save as a new file never replaces one; Ctrl+S saves into the running file.
        SetStatusLine("Not saved: " + path + " exists");
        std::cout << s_shell.statusLine << std::endl;
        return;
    }
    SaveWorldTo(path, RunningSaveStyle());
}

void ToggleRecording()
{
    if (IsRecording())
    {
        StopRecording();
        return;
    }
    const std::string path = SavePath(g_currentEntry->name, std::time(nullptr), ".run");
    std::string error;
    SetStatusLine(StartRecording(path, error) ? "Recording to " + path : "Not recording: " + error);
    std::cout << s_shell.statusLine << std::endl;
}

void ShowStatus(const std::string& text)
{
    SetStatusLine(text);
}

const std::string& WorldFilePath(int row)
{
    return WorldFileRowAt(row - RegistryRowCount()).path;
}

const std::string& StatusLine()
{
    static const std::string k_none;
    return g_shellClock() < s_shell.statusEnd ? s_shell.statusLine : k_none;
}

KeptShellState GetKeptShellState()
{
    KeptShellState state;
    state.switchesKept = s_shell.fileSwitchesInForce;
    CopyWorldSwitches(s_shell.registrySwitches, state.switches);
    state.fitted = s_shell.fitted;
    state.fit = s_shell.fit;
    state.fitWidth = s_shell.fitWidth;
    state.fitHeight = s_shell.fitHeight;
    state.fitCurrent = g_test != nullptr && s_shell.fitGeneration == g_test->WorldGeneration();
    return state;
}

void SetKeptShellState(const KeptShellState& state)
{
    s_shell.fileSwitchesInForce = state.switchesKept;
    CopyWorldSwitches(state.switches, s_shell.registrySwitches);
    s_shell.fitted = state.fitted;
    s_shell.fit = state.fit;
    s_shell.fitWidth = state.fitWidth;
    s_shell.fitHeight = state.fitHeight;
    const unsigned generation = g_test != nullptr ? g_test->WorldGeneration() : 0u;
    s_shell.fitGeneration = state.fitCurrent ? generation : generation - 1u;
}

void CreateFirstTest()
{
    CountRows();
    g_testIndex = b2Max(b2Min(g_testIndex, g_testCount - 1), 0);
    g_testSelection = g_testIndex;
    StartTest();
    if (RunningWorldFile())
    {
        FitRunningWorld();
    }
}

void ApplyWindowSize(int width, int height)
{
    g_windowWidth = width;
    g_windowHeight = height;
    s_shell.appliedPanelWidth = g_panelWidth;
    const Viewport area = ViewportArea(width, height);
    if (g_drawingEnabled)
    {
        glViewport(area.x, area.y, area.width, area.height);
    }
    if (area.width <= 0 || area.height <= 0)
    {
        return;
    }
    s_shell.projected = area;
    // A world file still under its fitted view is fitted to the new size.
    if ((area.width != s_shell.fitWidth || area.height != s_shell.fitHeight) &&
        RunningWorldFile() && CameraAtFit())
    {
        FitRunningWorld();
    }

    if (!g_drawingEnabled)
    {
        return;
    }
    const ViewBounds bounds = ProjectionBounds(g_settings.viewCenter, g_viewZoom, area);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(bounds.lower.x, bounds.upper.x, bounds.lower.y, bounds.upper.y);
    glMatrixMode(GL_MODELVIEW);
}

void ApplyProjection()
{
    ApplyWindowSize(g_windowWidth, g_windowHeight);
}

b2Vec2 ScreenToWorld(int x, int y)
{
    const Viewport viewport = s_shell.projected;
    return PixelToWorld(ProjectionBounds(g_settings.viewCenter, g_viewZoom, viewport), viewport, x,
                        y);
}

void HandleKey(unsigned char key)
{
    if (TimelineKey(key) ||
        TimelineDefers(KeyMeetsPast(key), false, g_inputModifiers(), [key] { HandleKey(key); }))
    {
        return;
    }
    JournalEvent(InputEvent("key", {key, g_inputModifiers()}));
    for (const ShellKey& shellKey : k_shellKeys)
    {
        if (shellKey.key == key)
        {
            shellKey.action();
            return;
        }
    }
    if (CreateToolKey(key))
    {
        return;
    }
    if (g_test != nullptr)
    {
        g_test->KeyPressed(key);
    }
}

void HandleKeyAt(unsigned char key, int x, int y)
{
    if (key == k_ctrlVKey)
    {
        HandleMouseMotion(x, y);
    }
    HandleKey(key);
}

void HandleKeyUp(unsigned char key)
{
    if (TimelineDefers(TimelineEvent::e_view, false, g_inputModifiers(),
                       [key] { HandleKeyUp(key); }))
    {
        return;
    }
    JournalEvent(InputEvent("keyup", {key, g_inputModifiers()}));
    if (g_test != nullptr)
    {
        g_test->KeyReleased(key);
    }
}

void HandleSpecialKey(int key)
{
    if (TimelineDefers(TimelineEvent::e_view, false, g_inputModifiers(),
                       [key] { HandleSpecialKey(key); }))
    {
        return;
    }
    JournalEvent(InputEvent("special", {key, g_inputModifiers()}));
    if (key == GLUT_KEY_HOME)
    {
        ResetCamera();
        return;
    }
    for (const PanKey& panKey : k_panKeys)
    {
        if (panKey.key == key)
        {
            g_settings.viewCenter += panKey.step;
            ApplyProjection();
            return;
        }
    }
}

void HandleMouseButton(int button, int state, int x, int y)
{
    const bool press = button == GLUT_LEFT_BUTTON && state == GLUT_DOWN;
    if (TimelineDefers(press ? TimelineEvent::e_branch : TimelineEvent::e_view, false,
                       g_inputModifiers(),
                       [=] { HandleMouseButton(button, state, x, y); }))
    {
        return;
    }
    JournalEvent(InputEvent("button", {button, state, x, y, g_inputModifiers()}));
    s_shell.pointerX = x;
    s_shell.pointerY = y;
    if (button == GLUT_LEFT_BUTTON)
    {
        const int modifiers = g_inputModifiers();
        const b2Vec2 p = ScreenToWorld(x, y);
        // A tool takes the left button's clicks; Ctrl + click still selects.
        const bool toTool = (modifiers & GLUT_ACTIVE_CTRL) == 0 &&
                            CreateToolButton(state == GLUT_DOWN, p, MetresPerPixel());
        if (state == GLUT_DOWN && !toTool)
        {
            if ((modifiers & GLUT_ACTIVE_CTRL) != 0)
            {
                // Selects, moves, drags a handle or a selection rectangle; picks nothing.
                g_inspector.PressAt(g_test, p, (modifiers & GLUT_ACTIVE_SHIFT) != 0,
                                    MetresPerPixel());
            }
            else if (modifiers == GLUT_ACTIVE_SHIFT)
            {
                g_test->MouseDownShift(p);
            }
            else
            {
                g_test->MouseDown(p);
            }
        }
        else if (state == GLUT_UP)
        {
            g_inspector.ReleaseAt(g_test, p);
            SayEditProblem(); // a handle's move refused
            g_test->MouseUp(p);
        }
    }
    else if (button == GLUT_RIGHT_BUTTON)
    {
        if (state == GLUT_DOWN)
        {
            g_panLastWorld = ScreenToWorld(x, y);
            g_panning = true;
        }
        else if (state == GLUT_UP)
        {
            g_panning = false;
        }
    }
}

void HandleMouseMotion(int x, int y)
{
    if (TimelineDefers(TimelineEvent::e_view, false, -1, [=] { HandleMouseMotion(x, y); }))
    {
        return;
    }
    JournalEvent(InputEvent("motion", {x, y}));
    s_shell.pointerX = x;
    s_shell.pointerY = y;
    const b2Vec2 p = ScreenToWorld(x, y);
    g_inspector.DragTo(g_test, p);
    CreateToolMotion(p);
    g_test->MouseMove(p);
    if (g_panning)
    {
        g_settings.viewCenter -= p - g_panLastWorld;
        ApplyProjection();
        g_panLastWorld = ScreenToWorld(x, y);
    }
}

void HandleMouseWheel(int direction, int x, int y)
{
    const bool turn = (g_inputModifiers() & GLUT_ACTIVE_CTRL) != 0 && g_inspector.Selected();
    if (TimelineDefers(turn ? TimelineEvent::e_branch : TimelineEvent::e_view, false,
                       g_inputModifiers(), [=] { HandleMouseWheel(direction, x, y); }))
    {
        return;
    }
    JournalEvent(InputEvent("wheel", {direction, x, y, g_inputModifiers()}));
    if ((g_inputModifiers() & GLUT_ACTIVE_CTRL) != 0 &&
        g_inspector.Rotate(g_test, direction > 0 ? 1 : -1))
    {
        return;
    }
    g_viewZoom = WheelZoom(g_viewZoom, direction);
    ApplyProjection();
}

void HandleInspectorEvent(const std::string& event)
{
    if (TimelineDefers(TimelineEvent::e_branch, true, -1,
                       [event] { HandleInspectorEvent(event); }))
    {
        return;
    }
    JournalEvent(event);
    ApplyInspectorEvent(g_test, event);
    if (!g_inspector.Problem().empty())
    {
        SetStatusLine(g_inspector.Problem()); // an edit taken back
    }
}

void HandleWindowResize(int width, int height)
{
    if (TimelineDefers(TimelineEvent::e_view, false, -1,
                       [=] { HandleWindowResize(width, height); }))
    {
        return;
    }
    JournalEvent(InputEvent("resize", {width, height}));
    ApplyWindowSize(width, height);
}

namespace
{

/// The "Quit" button: exit status 0, the control id every panel button's callback gets.
void QuitFromPanel()
{
    if (MayDiscardEdits("quit button", "quit", "Quit"))
    {
        Quit(0);
    }
}

void RestartFromPanel()
{
    if (MayDiscardEdits("restart button", "reload", "Restart"))
    {
        RestartTest();
    }
}

} // namespace

const PanelAction g_panelActions[] = {
    {"Pause", TogglePause},  {"Single Step", RequestSingleStep}, {"Restart", RestartFromPanel},
    {"Quit", QuitFromPanel}, {"Save World", SaveWorldAs},        {nullptr, nullptr},
};

bool RunPanelAction(const std::string& name)
{
    for (const PanelAction* action = g_panelActions; action->name != nullptr; ++action)
    {
        if (name == action->name)
        {
            // Pause and Single Step go on from a past frame of the timeline.
            const bool goesOn = action->run == TogglePause || action->run == RequestSingleStep;
            if (TimelineDefers(goesOn ? TimelineEvent::e_branch : TimelineEvent::e_view, true, -1,
                               [name] { RunPanelAction(name); }))
            {
                return true;
            }
            JournalPanelAction(name);
            action->run();
            return true;
        }
    }
    return false;
}

void TogglePause()
{
    g_settings.paused = g_settings.paused ? 0 : 1;
}

void RequestSingleStep()
{
    g_settings.paused = 1;
    g_settings.stepOnce = 1;
}

void RestartTest()
{
    const bool fitted = CameraAtFit();
    StartTest();
    if (RunningWorldFile() && fitted)
    {
        FitRunningWorld();
    }
    ApplyProjection();
}

void Quit(int code)
{
    JournalQuit(code); // a replayed quit ends the replay here, and the program goes on
    s_shell.quitting = true;
    glutLeaveMainLoop();
    std::exit(code);
}

namespace
{

/// Lines drawn upwards from the bottom of the scene, the last one on the status line's baseline,
/// each wrapped at the scene's right edge.
void DrawBottomLines(const std::vector<std::string>& messages, int columns)
{
    std::vector<std::string> lines;
    for (const std::string& message : messages)
    {
        for (std::string& line : WrapText(message, columns))
        {
            lines.push_back(std::move(line));
        }
    }
    int y = g_windowHeight - k_statusBottomMargin - k_textLineStep * int(lines.size() - 1);
    for (const std::string& line : lines)
    {
        g_test->DrawTitle(k_titleX, y, line.c_str());
        y += k_textLineStep;
    }
}

/// The help overlay: a darkened box over the scene's left, below the test's text lines, and the
/// help's lines on it.
void DrawHelp(int columns)
{
    // Below the lines the test drew, so that none of them hides a help line, and above the
    // status line's two lines; in columns side by side where one would not fit.
    const int first = b2Max(g_test->TextY(), k_textTopY);
    const int rows = (s_shell.projected.height - first - k_statusBottomMargin) / k_textLineStep - 2;
    const HelpLayout layout = LayOutHelp(HelpLines(*g_test), rows, columns);
    // Text is placed in window pixels, scaled into the scene's viewport.
    const double toWindow = double(g_windowWidth) / b2Max(s_shell.projected.width, 1);
    const auto windowX = [&](int characters)
    { return k_titleX + int(characters * k_textGlyphWidth * toWindow); };
    const int top = first - k_textLineStep + 3;
    const int bottom = first + k_textLineStep * (layout.rows - 1) + 5;
    const int right =
        b2Min(s_shell.projected.width, 2 * k_titleX + k_textGlyphWidth * layout.width);
    const b2Vec2 corners[] = {ScreenToWorld(0, bottom), ScreenToWorld(right, bottom),
                              ScreenToWorld(right, top), ScreenToWorld(0, top)};
    static DebugDraw s_draw;
    s_draw.DrawSolidPolygon(corners, 4, b2Color(0.0f, 0.0f, 0.0f));
    for (size_t column = 0; column < layout.columns.size(); ++column)
    {
        int y = first;
        for (const std::string& line : layout.columns[column])
        {
            g_test->DrawTitle(windowX(layout.offsets[column]), y, line.c_str());
            y += k_textLineStep;
        }
    }
}

int SceneTextColumns()
{
    return TextColumns(k_titleX, s_shell.projected.width, g_windowWidth);
}

} // namespace

void BeginFrameWork()
{
    TimelineBeginFrame();
    JournalFrameBegin();
    // A replay lists the rows of its recording only.
    if (WatchingFolders() && !ReplayActive() && g_shellClock() >= s_shell.nextFolderCheck)
    {
        s_shell.nextFolderCheck = g_shellClock() + k_folderCheckSeconds;
        AddNewFolderFiles();
    }
}

void StepFrame(bool overClearedViewport)
{
    g_test->SetTextY(k_textTopY);
    g_test->SetTextColumns(SceneTextColumns());
    g_test->SetFrameRate(s_shell.frameRate.Rate());
    const b2Vec2 oldCenter = g_settings.viewCenter;
    const bool fitted = CameraAtFit();
    g_settings.hertz = g_panelHertz;
    if (WorldFileSource* file = RunningFileSource())
    {
        file->HoldChanges(UnsavedEdits()); // a new version on disk must not take the edits
    }
    // The step's drawing goes to GL in a few arrays, drawn before the projection can change.
    g_test->Drawer().BeginBatch(overClearedViewport);
    TimelineBeforeStep();
    g_test->Step(&g_settings);
    TimelineAfterStep(); // keeps the frame, or draws the past one on screen
    g_test->Drawer().EndBatch();
    if (RunningWorldFile() && fitted && g_test->WorldGeneration() != s_shell.fitGeneration)
    {
        FitRunningWorld(); // the file was read again and the user had not moved the camera
    }
    if (g_settings.viewCenter.x != oldCenter.x || g_settings.viewCenter.y != oldCenter.y ||
        (fitted && !CameraAtFit()))
    {
        ApplyProjection();
    }
    g_inspector.Follow(g_test); // the test may have dropped the selected body
}

void RunPanelPhase(void (*drawPanel)())
{
    JournalPanelBegin();
    TimelinePanelBegin();
    if (drawPanel != nullptr)
    {
        drawPanel();
    }
    TimelinePanelEnd();
    JournalPanelEnd();
}

void FinishFrame()
{
    if (s_shell.appliedPanelWidth != g_panelWidth)
    {
        ApplyProjection(); // the panel's width changed: the scene has another size
    }
    if (g_testSelection != g_testIndex &&
        !MayDiscardEdits(("switch " + std::to_string(g_testSelection)).c_str(), "switch tests",
                         "select it"))
    {
        g_testSelection = g_testIndex; // the list shows the running row until asked again
    }
    if (g_testSelection != g_testIndex)
    {
        g_testIndex = g_testSelection;
        s_shell.notices.clear();
        StartTest();
        ResetCamera();
    }
    JournalFrameEnd();
}

void RunFrame(void (*drawPanel)())
{
    const double start = s_shell.frameClock.GetMilliseconds() / 1000.0;
    BeginFrameWork();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The scene and its text stay inside the scene's area of the window as it is now (empty in
    // a window no wider than the panel): text would otherwise run on under the panel, and the
    // panel's stored picture holds only while nothing but the cleared framebuffer lies under
    // the panel's area when the panel draws (PanelPicture).
    const Viewport scene = ViewportArea(g_windowWidth, g_windowHeight);
    assert(scene.x + scene.width <= PanelArea(g_windowWidth, g_windowHeight).x);
    glScissor(scene.x, scene.y, scene.width, scene.height);
    glEnable(GL_SCISSOR_TEST);

    const bool grid = DrawCreateGrid(g_test->Drawer(), ScreenToWorld(0, s_shell.projected.height),
                                     ScreenToWorld(s_shell.projected.width, 0), MetresPerPixel());
    StepFrame(!grid);
    if (TimelineShowsLive())
    {
        DrawSelection(g_test, g_inspector);
    }
    DrawCreateTools(g_test->Drawer());
    const int columns = SceneTextColumns();
    if (s_shell.helpShown)
    {
        DrawHelp(columns);
    }
    g_test->DrawTitle(k_titleX, k_titleY, TestTitle());
    std::vector<std::string> bottom = s_shell.notices;
    const std::string tool = CreateToolLine();
    if (!tool.empty())
    {
        bottom.push_back(tool);
    }
    const std::string& status = StatusLine();
    if (!status.empty())
    {
        bottom.push_back(status);
    }
    if (!bottom.empty())
    {
        DrawBottomLines(bottom, columns);
    }
    glDisable(GL_SCISSOR_TEST);
    RunPanelPhase(drawPanel);
    glutSwapBuffers();
    FinishFrame();
    s_shell.frameRate.Frame(start, s_shell.frameClock.GetMilliseconds() / 1000.0 - start);
}

void RunHeadlessFrame()
{
    BeginFrameWork();
    StepFrame(false);
    RunPanelPhase(nullptr);
    FinishFrame();
}
