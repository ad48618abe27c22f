// The application shell's state and logic: the settings record and the running test, the
// camera and viewport, what every key and mouse event does, and the order of work in a frame.
// The window callbacks (Main.cpp) and the control panel (Panel.cpp) only route events here.
// The world files of the test list and the names of saves are WorldFiles.h's.

#ifndef SHELL_H
#define SHELL_H

#include "Camera.h"
#include "FrameRateMeter.h"
#include "Test.h"
#include "WorldFiles.h"

#include <ctime>
#include <string>
#include <vector>

/// Milliseconds between two frame timer events.
constexpr int k_framePeriodMs = 16;
/// Width of the control panel docked at the window's right edge at start-up, pixels; a drag on
/// its left edge sets g_panelWidth between k_minPanelWidth and k_maxPanelWidth.
constexpr int k_panelWidth = 260;
constexpr int k_minPanelWidth = 200;
constexpr int k_maxPanelWidth = 640;
/// Start-up camera zoom; Home and a test switch set zoom 1 and centre k_homeViewCenter.
constexpr float k_startViewZoom = 0.25f;
const b2Vec2 k_homeViewCenter(0.0f, 20.0f);
/// Window pixel of the title line's baseline, from the top-left corner.
constexpr int k_titleX = 5;
constexpr int k_titleY = 15;

struct ShellState;
/// The shell's state, the one there is: what the shell keeps between events, from start-up
/// until the process ends. Tests put it back at its start-up values with ResetShellState.
ShellState& TheShell();
/// Destroys the running test, if any, and puts every member of TheShell() back as the program
/// starts.
void ResetShellState();

// The shell's variables by their own names: each refers to its member of TheShell().
extern Settings& g_settings; ///< the one options record, passed to the test every frame
extern float& g_panelHertz;  ///< live value of "Hertz"; copied into g_settings.hertz every frame
extern int& g_windowWidth;   ///< main window size, pixels; updated by every resize
extern int& g_windowHeight;
/// Width of the control panel, pixels (k_panelWidth at start-up): the scene has the rest of the
/// window. A setting (SettingsTable.h), so that a recorded run replays with the scene's size.
extern int& g_panelWidth;
extern float& g_viewZoom; ///< camera zoom; the view is k_viewHalfHeight × zoom high (half)
/// Rows of the "Tests" list: the registry's leading rows with a factory, then the world files'
/// rows; the shell counts them again whenever rows change.
extern int& g_testCount;
extern int& g_testIndex; ///< list row of the running test
/// List row the list shows; a difference from g_testIndex switches tests after the frame.
extern int& g_testSelection;
/// Row of the running test: a registry row or a world file's entry (WorldFileRow::entry); the
/// running world file, its title and its save name follow from it.
extern TestEntry*& g_currentEntry;
extern Test*& g_test;     ///< the running test; owned; never null after start-up
extern int& g_mainWindow; ///< window library id of the main window
/// Live value of "Readable floats": saved worlds write floats as the shortest JSON numbers that
/// read back to them instead of exact hex.
extern bool& g_readableFloats;
/// Seconds on a steady clock; the shell times its status line with it. Tests may replace it.
extern double (*&g_shellClock)();
/// The modifier keys (GLUT_ACTIVE_*) of the input event being handled: the window library's
/// glutGetModifiers, or the recorded ones while a run is replayed.
extern int (*&g_inputModifiers)();
extern bool& g_panning;        ///< the right button is held
extern b2Vec2& g_panLastWorld; ///< world point under the cursor at the last pan update

/// The part of a window of this size that the panel leaves for the scene. Its width is 0 when
/// the window is no wider than the panel.
Viewport ViewportArea(int windowWidth, int windowHeight);
/// The part of a window of this size that the panel covers: right of ViewportArea, at most
/// g_panelWidth wide, as high as the window. Nothing of the scene is drawn there: RunFrame
/// scissors the scene to ViewportArea, which the panel's stored picture relies on.
Viewport PanelArea(int windowWidth, int windowHeight);

/// "Box2D Version %d.%d.%d" from the physics library's version.
std::string WindowTitle();

/// Whether the command line (before the window library takes its options out) gives the window
/// a size: "-geometry WxH", with or without a position after it.
bool CommandLineGivesSize(int argc, char** argv);

/// Seconds a status line (where a world was saved, or why not) stays on screen.
constexpr double k_statusSeconds = 4.0;

/// Adds the rows of each PATH after the registry's rows and makes the first folder among them
/// the folder worlds are saved in (else the working directory). Folders are watched: a new
/// "*.json" file in one joins the list at the next look (at most every 0.5 s of g_shellClock);
/// a folder without any gives a notice. With any row added, the first of them is the test
/// that starts. Call before CreateFirstTest.
void OpenWorldPaths(const std::vector<std::string>& paths);
/// Drops every world-file row, the save folder and the status line, as at start-up. The running
/// test must not be a world-file row.
void ForgetWorldFiles();
/// Adds one world-file row at the end of the list; returns its row.
int AddWorldFileRow(const std::string& path);
/// Name of list row `row`: a registry row's name or a world file's label: its file name, with
/// its folder's name before it where two rows would otherwise read the same, and " (2)", " (3)",
/// ... after it where even that is the same.
const char* TestRowName(int row);
/// The running test's title line: a registry row's name, a world file's path as given.
const char* TestTitle();
/// Lines about the paths of the command line (a folder without world files), also printed on
/// the standard output; shown at the bottom of the scene until the user switches tests.
const std::vector<std::string>& Notices();
/// The row the "Tests" list is to scroll into sight once (the row of the last save), or -1; the
/// call clears it.
int TakeRowToReveal();
/// Whether the help overlay (keys ? and h) shows.
bool HelpShown();
/// The help overlay's lines: every shell key and mouse action, then `test`'s own keys.
std::vector<std::string> HelpLines(const Test& test);
/// Ctrl+S: saves the running world into the file it was read from, atomically and in the
/// file's own style (WorldFileSource); a test without a file (the particles test, a live world)
/// is saved as a new file as SaveWorldAs does without the name field. One status line on screen
/// says where, or why it could not be, naming what the file lacks when the writer left anything
/// out; a new file joins the list.
void SaveRunningWorld();
/// Size of the save-as name field's buffer, bytes (the terminating NUL included).
constexpr int k_saveAsNameSize = 256;
/// Whether the running world file has edits (the inspector's, undos and redos included) made
/// since it was read or saved into its file. Its row and the title line then end in " *", a
/// new version of the file on disk is not read (one line says so), and r, "Restart", a test
/// switch, Esc and "Quit" ask once on the status line before they go on at the same action
/// again, after writing a recovery copy beside the file (RecoveryPath).
bool UnsavedEdits();
/// Ctrl+R: reads the running file again now, without asking; unsaved edits go to a recovery
/// copy first.
void ReloadRunningFile();
/// The window is closing and cannot stay (the window manager's close button): unsaved edits are
/// written to a recovery copy beside their file first, and one line on the standard output says
/// where (or why not). Without unsaved edits, and while a run is replayed, it writes nothing.
void KeepUnsavedEditsOnClose();
/// Ctrl+Shift+S and the panel's "Save World" button: opens the save-as name field, filled with
/// the name of a save of now (SaveName, in the running file's folder, else SaveFolder()).
void BeginSaveAs();
bool SaveAsOpen();
/// A new file beside the running world, named as a save of now with `extension` (".csv"): in
/// the running file's folder, else SaveFolder().
std::string NewFileBesideWorld(const char* extension);
/// The name field's buffer (k_saveAsNameSize bytes), which the panel edits in place.
char* SaveAsNameField();
void CloseSaveAs();
/// The panel action "Save World": saves the running world as a new file named by the open
/// field (".json" added when it has no extension), else by the suggested name, in the running
/// file's style, else as "Readable floats" says. A name with a folder in it and a file that exists
/// already are refused with a status line: a save as a new file never replaces one.
void SaveWorldAs();
/// The panel's "Record" toggle: starts recording the run to a new file in SaveFolder(), named
/// after the test and the local time (".run"), or stops the recording at the end of the frame.
void ToggleRecording();
/// Shows `text` as the status line for k_statusSeconds.
void ShowStatus(const std::string& text);
/// The path of list row `row`, a world-file row.
const std::string& WorldFilePath(int row);
/// The status line while it shows (k_statusSeconds of g_shellClock from the save), else empty.
const std::string& StatusLine();

/// What later frames of a run depend on beside the settings: the registry tests' world switches
/// kept aside while a world file's own are in force (they come back on a switch away), and the
/// view the last fit of a world file set (while the camera is still there, a reload or a resize
/// fits again). A recording holds it; a replay puts it back after creating its first test.
struct KeptShellState
{
    bool switchesKept = false;
    Settings switches; ///< only the switches world files keep count (SettingsTable.h)
    bool fitted = false;
    FittedView fit{b2Vec2(0.0f, 0.0f), 1.0f};
    int fitWidth = 0;
    int fitHeight = 0;
    bool fitCurrent = false; ///< fitted to the running test's world as it is now
};
KeptShellState GetKeptShellState();
void SetKeptShellState(const KeptShellState& state);

/// Counts the registry, clamps g_testIndex into it and creates that row's test; a world file's
/// view is fitted to its world in the current window. The registry must hold at least one row
/// with a factory.
void CreateFirstTest();

/// The reshape work: stores the window size, sets the OpenGL viewport to ViewportArea and loads
/// the camera's orthographic projection. An empty viewport (a minimised window, a window no
/// wider than the panel) keeps the last projection.
void ApplyWindowSize(int width, int height);
/// ApplyWindowSize for the current window size: how every camera change takes effect.
void ApplyProjection();

/// The world point under window pixel (x, y), measured from the window's top-left corner.
b2Vec2 ScreenToWorld(int x, int y);

/// Shell keys act on the shell; every other key goes to the test (case-sensitive).
void HandleKey(unsigned char key);
/// A key pressed with the pointer at window pixel (x, y): a key that acts at the pointer (Ctrl+V)
/// first moves the pointer there as a motion event, so that a recorded run pastes at the same
/// point; then HandleKey.
void HandleKeyAt(unsigned char key, int x, int y);
void HandleKeyUp(unsigned char key);
/// Arrow keys (and F1, like Left) pan, Home resets the camera (fits a world file's world into
/// the view); others do nothing.
void HandleSpecialKey(int key);
void HandleMouseButton(int button, int state, int x, int y);
/// Motion with a button held: reaches the test, and pans while the right button is held.
void HandleMouseMotion(int x, int y);
/// One wheel notch at window pixel (x, y): direction > 0 zooms in, otherwise out.
/// An edit from the inspector's panel section (an "inspect ..." event of Inspector.h): journaled
/// like every input, then carried out.
void HandleInspectorEvent(const std::string& event);
void HandleMouseWheel(int direction, int x = 0, int y = 0);
/// A new size of the main window, pixels: ApplyWindowSize, as an input event of the run.
void HandleWindowResize(int width, int height);

/// One of the panel's actions, by name: each is recorded and replayed like an input event.
struct PanelAction
{
    const char* name;
    void (*run)();
};
/// The panel's actions ("Pause", "Single Step", "Restart", "Quit", "Save World"), ended by a
/// row whose two fields are null.
extern const PanelAction g_panelActions[];
/// Runs the action `name` of g_panelActions as the panel does; an unknown name does nothing
/// and returns false.
bool RunPanelAction(const std::string& name);

void TogglePause();
/// Pauses and asks for exactly one step on the next frame.
void RequestSingleStep();
/// Replaces the running test by a new one of the same row; the camera stays, except that a world
/// file whose view the user has not moved since it was fitted is fitted again.
void RestartTest();
/// Leaves the main loop and ends the process with `code`, without destroying the test.
[[noreturn]] void Quit(int code);

/// One frame: step and draw the test, re-apply the projection if the test moved the camera,
/// draw the title, let `drawPanel` (may be null) draw over it, swap, then carry out a test
/// switch requested by g_testSelection. Everything before the panel is scissored to the
/// scene's area, ViewportArea, so that only the cleared framebuffer lies under PanelArea when
/// the panel draws.
void RunFrame(void (*drawPanel)());
/// The same frame without a window or GL (drawing off): the step, the panel's recorded actions
/// and the test switch, in RunFrame's order.
void RunHeadlessFrame();

// The frame's order of work, in the plain functions RunFrame and RunHeadlessFrame share.
/// Before the step: what the run recorder and a replay do between frames.
void BeginFrameWork();
/// Steps the test with the settings record (the panel's "Hertz" first), its drawing batched
/// (DebugDraw::BeginBatch with `overClearedViewport`: nothing drawn since the clear), and
/// re-applies the projection if the test moved the camera.
void StepFrame(bool overClearedViewport);
/// The panel's part of the frame: `drawPanel` (may be null), then the panel's recorded actions
/// while a run is replayed; what the panel changed is recorded.
void RunPanelPhase(void (*drawPanel)());
/// After the panel: carries out a test switch requested by g_testSelection, then the run
/// recorder's end of frame (the world's digest every k_digestPeriod frames).
void FinishFrame();

/// Seconds on a steady clock: the shell's clock unless a test replaces it.
double SteadyClockSeconds();
/// The window library's modifier keys of the event being handled (glutGetModifiers).
int WindowModifiers();

/// Everything the shell keeps between events. The members the program's description names
/// have their g_ names above; the rest is the shell's own bookkeeping.
struct ShellState
{
    Settings settings;
    float panelHertz = 60.0f;
    int windowWidth = 1280;
    int windowHeight = 720;
    int panelWidth = k_panelWidth;
    /// The panel width ApplyWindowSize last laid the viewport out for: FinishFrame lays it out
    /// again when a drag or a replayed setting changed g_panelWidth.
    int appliedPanelWidth = k_panelWidth;
    float viewZoom = k_startViewZoom;
    int testCount = 0;
    int testIndex = 0;
    int testSelection = 0;
    TestEntry* currentEntry = nullptr;
    Test* test = nullptr; ///< owned
    int mainWindow = 0;
    bool readableFloats = false;
    double (*shellClock)() = SteadyClockSeconds;
    int (*inputModifiers)() = WindowModifiers;
    bool panning = false;
    b2Vec2 panLastWorld = b2Vec2(0.0f, 0.0f);
    /// Window pixel of the pointer at the last button or motion event: where Ctrl+V pastes.
    int pointerX = 0;
    int pointerY = 0;

    /// The viewport the projection was last computed for: ViewportArea of the window size the
    /// last time it had an area (a resize to an empty one keeps it). The scene's pixel figures
    /// (pixels to the world, text columns) come from it.
    Viewport projected = ViewportArea(1280, 720);

    std::string statusLine;
    double statusEnd = 0.0; ///< shellClock seconds
    /// When the folders given on the command line are next looked at for new files.
    double nextFolderCheck = 0.0; ///< shellClock seconds
    /// Lines about the command line's paths (a folder without world files), shown at the bottom
    /// of the scene until the user switches tests.
    std::vector<std::string> notices;
    bool helpShown = false;
    int rowToReveal = -1; ///< a row the list scrolls into sight once (a fresh save's), or -1

    /// The camera the last fit of a world file's view set, and the viewport it was fitted to.
    /// While the camera is still there, the user has not moved it.
    bool fitted = false;
    FittedView fit{b2Vec2(0.0f, 0.0f), 1.0f};
    int fitWidth = 0;
    int fitHeight = 0;
    unsigned fitGeneration = 0; ///< the running test's world generation when it was fitted

    /// The world switches of the registry's tests, kept while a world file's own are in force.
    bool fileSwitchesInForce = false;
    Settings registrySwitches;

    /// Box2D's clock, the one its profile uses, so that the frame figures stand still with it.
    b2Timer frameClock;
    FrameRateMeter frameRate;

    /// The inspector's Changes() when the running world last was what its file holds (read or
    /// saved); another count means unsaved edits.
    unsigned long savedChanges = 0;
    /// The action that asked before it would discard unsaved edits ("r", "switch", "quit"),
    /// until discardAskedUntil (shellClock seconds): the same action again goes on.
    std::string discardAsked;
    double discardAskedUntil = 0.0;
    bool discardWithoutCopy = false; ///< the recovery copy failed: the next ask goes on without
    /// Quit is ending the program: the window library's close of the window then is not the
    /// user's, and the edits were asked about already.
    bool quitting = false;
    /// The running row's label and the title with the unsaved mark, kept for TestRowName.
    std::string markedRowName;
    std::string markedTitle;

    /// The save-as name field (BeginSaveAs): open or not, and the name it holds.
    bool saveAsOpen = false;
    char saveAsName[k_saveAsNameSize] = "";

    /// The world files of the list, their folders and the save folder (WorldFiles.h).
    WorldFileList worldFiles;
};

#endif
