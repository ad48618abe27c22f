#include "Shell.h"

#include "Box2DCompat.h"
#include "Recording.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <sys/stat.h>

Settings g_settings;
float g_panelHertz = 60.0f;
int g_windowWidth = 1280;
int g_windowHeight = 720;
float g_viewZoom = k_startViewZoom;
int g_testCount = 0;
int g_testIndex = 0;
int g_testSelection = 0;
TestEntry* g_currentEntry = nullptr;
Test* g_test = nullptr;
int g_mainWindow = 0;
int g_viewportX = 0;
int g_viewportY = 0;
int g_viewportWidth = 1280 - k_panelWidth;
int g_viewportHeight = 720;
bool g_readableFloats = false;
double (*g_shellClock)() = []
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
};
int (*g_inputModifiers)() = glutGetModifiers;
bool g_panning = false;
b2Vec2 g_panLastWorld(0.0f, 0.0f);

namespace
{

constexpr unsigned char k_escapeKey = 27;
/// What the keyboard callback gets for Ctrl+S.
constexpr unsigned char k_ctrlSKey = 19;
/// Pixels from the window's bottom edge to the status line's baseline.
constexpr int k_statusBottomMargin = 8;

/// One world file of the test list. Rows are only ever added at the end of s_worldFiles, which
/// never moves them, so `entry` (the running row's g_currentEntry) stays valid.
struct WorldFileRow
{
    explicit WorldFileRow(const std::string& filePath)
        : path(filePath),
          name(std::filesystem::path(filePath).filename().string()), entry{nullptr, nullptr}
    {
        if (name.empty())
        {
            name = filePath;
        }
        entry.name = name.c_str();
    }
    WorldFileRow(const WorldFileRow&) = delete;
    WorldFileRow& operator=(const WorldFileRow&) = delete;

    std::string path;
    std::string name; ///< the file name: the row's label and the test's title
    TestEntry entry;  ///< name points into `name`; no factory: the shell opens `path`
};

std::deque<WorldFileRow> s_worldFiles;
std::string s_saveFolder = ".";
bool s_saveFolderGiven = false;
std::string s_statusLine;
double s_statusEnd = 0.0; ///< g_shellClock seconds

int RegistryRows()
{
    int rows = 0;
    while (g_testRegistry[rows].create != nullptr)
    {
        ++rows;
    }
    return rows;
}

void SetStatusLine(const std::string& text)
{
    s_statusLine = text;
    s_statusEnd = g_shellClock() + k_statusSeconds;
}

Viewport CurrentViewport()
{
    return Viewport{g_viewportX, g_viewportY, g_viewportWidth, g_viewportHeight};
}

/// Destroys the running test, then creates the test of row g_testIndex.
void ReplaceTest()
{
    JournalTestReplaced();
    delete g_test;
    g_test = nullptr;
    const int registryRows = RegistryRows();
    if (g_testIndex < registryRows)
    {
        g_currentEntry = &g_testRegistry[g_testIndex];
        g_test = g_currentEntry->create();
        return;
    }
    WorldFileRow& row = s_worldFiles[size_t(g_testIndex - registryRows)];
    g_currentEntry = &row.entry;
    g_test = g_worldFileFactory(row.path);
}

void ResetCamera()
{
    g_viewZoom = 1.0f;
    g_settings.viewCenter = k_homeViewCenter;
    ApplyProjection();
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

void QuitByKey()
{
    Quit(0);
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

const ShellKey k_shellKeys[] = {
    {k_escapeKey, QuitByKey},  {'z', ZoomOutByKey},     {'x', ZoomInByKey},
    {'r', RestartTest},        {' ', LaunchRandomBomb}, {'p', TogglePause},
    {'[', SelectPreviousTest}, {']', SelectNextTest},   {k_ctrlSKey, SaveRunningWorld},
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
    return Viewport{0, 0, b2Max(windowWidth - k_panelWidth, 0), b2Max(windowHeight, 0)};
}

std::string WindowTitle()
{
    const b2Version& version = compat::Version();
    char title[64];
    std::snprintf(title, sizeof(title), "Box2D Version %d.%d.%d", version.major, version.minor,
                  version.revision);
    return title;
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

void OpenWorldPaths(const std::vector<std::string>& paths)
{
    const int firstRow = RegistryRows() + int(s_worldFiles.size());
    bool added = false;
    for (const std::string& path : paths)
    {
        std::error_code error;
        if (!s_saveFolderGiven && std::filesystem::is_directory(path, error))
        {
            s_saveFolder = path;
            s_saveFolderGiven = true;
        }
        for (const std::string& file : WorldFilesIn(path))
        {
            AddWorldFileRow(file);
            added = true;
        }
    }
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
    s_worldFiles.clear();
    s_saveFolder = ".";
    s_saveFolderGiven = false;
    s_statusLine.clear();
    s_statusEnd = 0.0;
    g_testCount = RegistryRows();
}

int AddWorldFileRow(const std::string& path)
{
    s_worldFiles.emplace_back(path);
    g_testCount = RegistryRows() + int(s_worldFiles.size());
    return g_testCount - 1;
}

const char* TestRowName(int row)
{
    const int registryRows = RegistryRows();
    return row < registryRows ? g_testRegistry[row].name
                              : s_worldFiles[size_t(row - registryRows)].name.c_str();
}

const std::string& SaveFolder()
{
    return s_saveFolder;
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

void SaveRunningWorld()
{
    if (ReplayActive())
    {
        // The same changes to the world as the recorded save; the file it wrote is not written
        // again, but its row joins the list.
        const std::string path = ReplaySavedPath();
        g_test->SaveWorld(std::string(), g_readableFloats, nullptr);
        if (!path.empty())
        {
            JournalEvent("saved " + path);
            AddWorldFileRow(path);
        }
        SetStatusLine(path.empty() ? "Replayed a save that failed"
                                   : "Replayed the save of " + path);
        return;
    }
    const std::string path = SavePath(g_currentEntry->name, std::time(nullptr));
    std::string failure;
    const bool saved =
        g_test->SaveWorld(path, g_readableFloats,
                          [&](const WorldJsonMessage& message)
                          {
                              std::cout << message.text << '\n';
                              if (message.kind == WorldJsonMessage::e_failure && failure.empty())
                              {
                                  failure = message.text;
                              }
                          });
    if (saved)
    {
        JournalEvent("saved " + path);
        AddWorldFileRow(path);
        SetStatusLine("Saved " + path);
        std::cout << s_statusLine << std::endl;
    }
    else
    {
        SetStatusLine("Not saved: " + failure); // the reason is on the standard output already
        std::cout.flush();
    }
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
    std::cout << s_statusLine << std::endl;
}

void ShowStatus(const std::string& text)
{
    SetStatusLine(text);
}

const std::string& WorldFilePath(int row)
{
    return s_worldFiles[size_t(row - RegistryRows())].path;
}

const std::string& StatusLine()
{
    static const std::string k_none;
    return g_shellClock() < s_statusEnd ? s_statusLine : k_none;
}

void CreateFirstTest()
{
    g_testCount = RegistryRows();
    g_testCount += int(s_worldFiles.size());
    g_testIndex = b2Max(b2Min(g_testIndex, g_testCount - 1), 0);
    g_testSelection = g_testIndex;
    ReplaceTest();
}

void ApplyWindowSize(int width, int height)
{
    g_windowWidth = width;
    g_windowHeight = height;
    const Viewport area = ViewportArea(width, height);
    if (g_drawingEnabled)
    {
        glViewport(area.x, area.y, area.width, area.height);
    }
    if (area.width <= 0 || area.height <= 0)
    {
        return;
    }
    g_viewportX = area.x;
    g_viewportY = area.y;
    g_viewportWidth = area.width;
    g_viewportHeight = area.height;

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
    const Viewport viewport = CurrentViewport();
    return PixelToWorld(ProjectionBounds(g_settings.viewCenter, g_viewZoom, viewport), viewport, x,
                        y);
}

void HandleKey(unsigned char key)
{
    JournalEvent(InputEvent("key", {key, g_inputModifiers()}));
    for (const ShellKey& shellKey : k_shellKeys)
    {
        if (shellKey.key == key)
        {
            shellKey.action();
            return;
        }
    }
    if (g_test != nullptr)
    {
        g_test->KeyPressed(key);
    }
}

void HandleKeyUp(unsigned char key)
{
    JournalEvent(InputEvent("keyup", {key, g_inputModifiers()}));
    if (g_test != nullptr)
    {
        g_test->KeyReleased(key);
    }
}

void HandleSpecialKey(int key)
{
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
    JournalEvent(InputEvent("button", {button, state, x, y, g_inputModifiers()}));
    if (button == GLUT_LEFT_BUTTON)
    {
        const int modifiers = g_inputModifiers();
        const b2Vec2 p = ScreenToWorld(x, y);
        if (state == GLUT_DOWN)
        {
            if (modifiers == GLUT_ACTIVE_SHIFT)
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
    JournalEvent(InputEvent("motion", {x, y}));
    const b2Vec2 p = ScreenToWorld(x, y);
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
    JournalEvent(InputEvent("wheel", {direction, x, y, g_inputModifiers()}));
    g_viewZoom = WheelZoom(g_viewZoom, direction);
    ApplyProjection();
}

void HandleWindowResize(int width, int height)
{
    JournalEvent(InputEvent("resize", {width, height}));
    ApplyWindowSize(width, height);
}

namespace
{

void QuitFromPanel()
{
    Quit(0);
}

} // namespace

const PanelAction g_panelActions[] = {
    {"Pause", TogglePause},  {"Single Step", RequestSingleStep}, {"Restart", RestartTest},
    {"Quit", QuitFromPanel}, {"Save World", SaveRunningWorld},   {nullptr, nullptr},
};

bool RunPanelAction(const std::string& name)
{
    for (const PanelAction* action = g_panelActions; action->name != nullptr; ++action)
    {
        if (name == action->name)
        {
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
    ReplaceTest();
    ApplyProjection();
}

void Quit(int code)
{
    JournalQuit(code);
    glutLeaveMainLoop();
    std::exit(code);
}

void BeginFrameWork()
{
    JournalFrameBegin();
}

void StepFrame(bool overClearedViewport)
{
    g_test->SetTextY(k_textTopY);
    const b2Vec2 oldCenter = g_settings.viewCenter;
    g_settings.hertz = g_panelHertz;
    // The step's drawing goes to GL in a few arrays, drawn before the projection can change.
    g_test->Drawer().BeginBatch(overClearedViewport);
    g_test->Step(&g_settings);
    g_test->Drawer().EndBatch();
    if (g_settings.viewCenter.x != oldCenter.x || g_settings.viewCenter.y != oldCenter.y)
    {
        ApplyProjection();
    }
}

void RunPanelPhase(void (*drawPanel)())
{
    JournalPanelBegin();
    if (drawPanel != nullptr)
    {
        drawPanel();
    }
    JournalPanelEnd();
}

void FinishFrame()
{
    if (g_testSelection != g_testIndex)
    {
        g_testIndex = g_testSelection;
        ReplaceTest();
        ResetCamera();
    }
    JournalFrameEnd();
}

void RunFrame(void (*drawPanel)())
{
    BeginFrameWork();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The scene and its text stay inside the viewport: text would otherwise run on under the
    // panel.
    glScissor(g_viewportX, g_viewportY, g_viewportWidth, g_viewportHeight);
    glEnable(GL_SCISSOR_TEST);

    StepFrame(true);
    g_test->DrawTitle(k_titleX, k_titleY, g_currentEntry->name);
    const std::string& status = StatusLine();
    if (!status.empty())
    {
        g_test->DrawTitle(k_titleX, g_windowHeight - k_statusBottomMargin, status.c_str());
    }
    glDisable(GL_SCISSOR_TEST);
    RunPanelPhase(drawPanel);
    glutSwapBuffers();
    FinishFrame();
}

void RunHeadlessFrame()
{
    BeginFrameWork();
    StepFrame(false);
    RunPanelPhase(nullptr);
    FinishFrame();
}
