// The program's entry and its window callbacks. Each callback lets the panel see the event
// first and passes on what the panel does not keep; the work itself is in Shell.cpp.

#include "CommandLine.h"
#include "DebugDraw.h"
#include "LiveLink.h"
#include "LongWork.h"
#include "NotesOption.h"
#include "Panel.h"
#include "Plots.h"
#include "Recording.h"
#include "Shell.h"

#include <GL/freeglut.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// The panel's button callbacks. Each gets its button's control id, always 0 (PanelButton), and
// runs the panel action of its name through RunPanelAction, so that a recorded run holds it.

void OnPauseButton(int)
{
    RunPanelAction("Pause");
}

void OnSingleStepButton(int)
{
    RunPanelAction("Single Step");
}

void OnRestart(int)
{
    RunPanelAction("Restart");
}

/// The id is 0, the exit status of "Quit": the "Quit" action (QuitFromPanel in Shell.cpp) ends
/// the process with status 0, and a replay of the run ends the same way.
void OnQuit(int)
{
    RunPanelAction("Quit");
}

const PanelButton k_panelButtons[] = {
    {"Pause", OnPauseButton},
    {"Single Step", OnSingleStepButton},
    {"Restart", OnRestart},
    {"Quit", OnQuit},
};

/// The window manager closed the window: the main loop returns once this turn of it ends.
bool s_windowClosed = false;

void OnTimer(int)
{
    if (s_windowClosed)
    {
        return; // no window to draw; a timer due in the same turn ends here
    }
    glutSetWindow(g_mainWindow);
    glutPostRedisplay();
    glutTimerFunc(k_framePeriodMs, OnTimer, 0);
}

constexpr unsigned char k_escapeKey = 27;

void OnResize(int width, int height);

/// Long work (LongWork.h) is taking the window's events between its chunks: the frame, the
/// shell and the panel wait, Esc asks to cancel it, and a new size is applied afterwards.
struct LongWorkState
{
    bool running = false;
    bool cancelled = false;
    bool closed = false; ///< the window was closed meanwhile: the work was cancelled
    int width = 0;       ///< a size the window took meanwhile; 0: none
    int height = 0;
    std::chrono::steady_clock::time_point nextDraw;
};
LongWorkState s_longWork;

/// The display of long work: draws `line` at the title's place over a cleared window (at most
/// 20 times a second), then takes the window's pending events.
bool ShowLongWorkLine(const std::string& line)
{
    if (g_mainWindow == 0)
    {
        return true; // no window yet
    }
    if (s_windowClosed)
    {
        return false; // the program ends: the work stops here
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= s_longWork.nextDraw)
    {
        s_longWork.nextDraw = now + std::chrono::milliseconds(50);
        glutSetWindow(g_mainWindow);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, g_windowWidth, g_windowHeight);
        glClear(GL_COLOR_BUFFER_BIT);
        static DebugDraw s_draw;
        s_draw.DrawScreenText(k_titleX, k_titleY, "%s", line.c_str());
        glutSwapBuffers();
        ApplyProjection();
    }
    s_longWork.running = true;
    glutMainLoopEvent();
    s_longWork.running = false;
    if (s_longWork.width > 0)
    {
        OnResize(s_longWork.width, s_longWork.height);
        s_longWork.width = 0;
    }
    const bool cancelled = s_longWork.cancelled;
    s_longWork.cancelled = false;
    return !cancelled;
}

void OnDisplay()
{
    if (s_longWork.running)
    {
        return; // the frame goes on once the work is done
    }
    PollLiveLinks();
    RunFrame(PanelDraw);
}

// While a recorded run plays in the window, the user's input waits until it ends (Esc quits).

void OnResize(int width, int height)
{
    if (s_longWork.running)
    {
        s_longWork.width = width;
        s_longWork.height = height;
        return;
    }
    PanelResize(width, height);
    if (!ReplayActive())
    {
        HandleWindowResize(width, height);
    }
}

void OnKey(unsigned char key, int x, int y)
{
    if (s_longWork.running)
    {
        s_longWork.cancelled = s_longWork.cancelled || key == k_escapeKey;
    }
    else if (ReplayActive())
    {
        if (key == k_escapeKey)
        {
            EndReplay();
            Quit(0);
        }
    }
    else if (!PanelKey(key, x, y))
    {
        HandleKeyAt(key, x, y);
    }
}

void OnKeyUp(unsigned char key, int x, int y)
{
    if (!s_longWork.running && !ReplayActive() && !PanelKeyUp(key, x, y))
    {
        HandleKeyUp(key);
    }
}

void OnSpecialKey(int key, int x, int y)
{
    if (!s_longWork.running && !ReplayActive() && !PanelSpecialKey(key, x, y))
    {
        HandleSpecialKey(key);
    }
}

void OnMouseButton(int button, int state, int x, int y)
{
    if (!s_longWork.running && !ReplayActive() && !PanelMouseButton(button, state, x, y))
    {
        HandleMouseButton(button, state, x, y);
    }
}

void OnMouseMotion(int x, int y)
{
    if (!s_longWork.running && !ReplayActive() && !PanelMouseMotion(x, y))
    {
        HandleMouseMotion(x, y);
    }
}

void OnMouseWheel(int wheel, int direction, int x, int y)
{
    if (!s_longWork.running && !ReplayActive() && !PanelMouseWheel(wheel, direction, x, y))
    {
        HandleMouseWheel(direction, x, y);
    }
}

void OnPassiveMotion(int x, int y)
{
    if (!s_longWork.running && !ReplayActive())
    {
        PanelPassiveMotion(x, y);
    }
}

/// The window manager's close button. The window library destroys the window whatever the
/// program does, so nothing can ask first: unsaved edits go to a recovery copy, and the main
/// loop returns to end the program as Quit does.
void OnClose()
{
    s_windowClosed = true;
    if (s_longWork.running)
    {
        // The test may be half made: its edits are kept once the work has stopped.
        s_longWork.closed = true;
        return;
    }
    KeepUnsavedEditsOnClose();
}

void OnEntry(int state)
{
    if (!s_longWork.running && !ReplayActive())
    {
        PanelEntry(state);
    }
}

void OnSpecialKeyUp(int key, int x, int y)
{
    if (!s_longWork.running)
    {
        PanelSpecialKeyUp(key, x, y);
    }
}

/// The program's own options, taken out of the command line before freeglut sees it.
struct Options
{
    std::string record; ///< --record FILE
    std::string replay; ///< --replay FILE
    bool headless = false;
    bool listen = false; ///< --listen [PORT | HOST:PORT]
    ListenAddress listenAddress;
};

constexpr int k_usageStatus = 2;

[[noreturn]] void Usage(const std::string& problem)
{
    std::cerr << "testbed: " << problem << "\n" << k_testbedUsage << std::flush;
    std::exit(k_usageStatus);
}

Options TakeOptions(int& argc, char** argv)
{
    Options options;
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        const bool record = std::strcmp(argv[i], "--record") == 0;
        const bool replay = std::strcmp(argv[i], "--replay") == 0;
        if (record || replay)
        {
            if (i + 1 >= argc)
            {
                Usage(std::string(argv[i]) + " needs a FILE");
            }
            (record ? options.record : options.replay) = argv[++i];
        }
        else if (std::strcmp(argv[i], "--headless") == 0)
        {
            options.headless = true;
        }
        else if (std::strcmp(argv[i], "--notes") == 0)
        {
            NotesInFull() = true;
        }
        else if (std::strncmp(argv[i], "--listen", 8) == 0 &&
                 (argv[i][8] == '\0' || argv[i][8] == '='))
        {
            // The address is optional: a bare --listen before a world file keeps the default.
            std::string value;
            if (argv[i][8] == '=')
            {
                value = argv[i] + 9;
            }
            else if (i + 1 < argc && LooksLikeListenAddress(argv[i + 1]))
            {
                value = argv[++i];
            }
            std::string error;
            if (!ParseListenAddress(value, options.listenAddress, error))
            {
                Usage(error);
            }
            options.listen = true;
        }
        else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0)
        {
            // Answered before any window or display is asked for.
            std::cout << (argv[i][2] == 'h' ? k_testbedHelp : TestbedVersionText()) << std::flush;
            std::exit(0);
        }
        else
        {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    if (const char* unknown = FirstUnknownOption(argc, argv))
    {
        Usage(std::string("unknown option '") + unknown + "'");
    }
    if (options.headless && options.replay.empty())
    {
        Usage("--headless replays a recording: give --replay FILE");
    }
    if (options.listen && !options.replay.empty())
    {
        Usage("a replay shows its recording: --listen goes without --replay");
    }
    if (!options.record.empty() && !options.replay.empty() && !options.headless)
    {
        Usage("--record with --replay records a replay again, headless only: add --headless");
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = TakeOptions(argc, argv);
    if (!options.replay.empty())
    {
        std::string error;
        if (!LoadReplay(options.replay, error))
        {
            std::cerr << error << std::endl;
            return k_usageStatus;
        }
        if (options.headless)
        {
            if (argc > 1)
            {
                Usage("a replay takes its tests from the recording, not from PATHs");
            }
            return RunHeadlessReplay(options.record); // no display, window or GL
        }
    }

    // freeglut takes its own options out of argv first; what it leaves are world files and
    // folders. A size given with -geometry wins over the program's own.
    const bool sizeGiven = CommandLineGivesSize(argc, argv);
    glutInit(&argc, argv);
    if (sizeGiven && glutGet(GLUT_INIT_WINDOW_WIDTH) > 0 && glutGet(GLUT_INIT_WINDOW_HEIGHT) > 0)
    {
        g_windowWidth = glutGet(GLUT_INIT_WINDOW_WIDTH);
        g_windowHeight = glutGet(GLUT_INIT_WINDOW_HEIGHT);
    }
    if (!options.replay.empty() && argc > 1)
    {
        Usage("a replay takes its tests from the recording, not from PATHs");
    }
    AddPlotsToTimeline(); // from the first test's first frame on
    int leadIn = 0;
    if (!options.replay.empty())
    {
        leadIn = BeginReplay();
    }
    else
    {
        OpenWorldPaths(std::vector<std::string>(argv + 1, argv + argc));
        CreateFirstTest();
        if (options.listen)
        {
            std::string error;
            if (!StartListening(options.listenAddress, error))
            {
                std::cerr << "testbed: " << error << std::endl;
                return 1;
            }
            const ListenAddress& address = *ListeningAddress();
            std::cout << "testbed: listening for programs on " << address.Text() << std::endl;
            if (!address.Loopback())
            {
                const std::string warning = "Listening on " + address.Text() +
                                            ": anyone who can reach this address can send worlds "
                                            "to this testbed.";
                std::cerr << "testbed: " << warning << std::endl;
                ShowStatus(warning);
            }
        }
    }

    glutInitDisplayMode(GLUT_DOUBLE);
    if (!sizeGiven)
    {
        glutInitWindowSize(g_windowWidth, g_windowHeight);
    }
    g_mainWindow = glutCreateWindow(WindowTitle().c_str());

    glutDisplayFunc(OnDisplay);
    glutReshapeFunc(OnResize);
    glutKeyboardFunc(OnKey);
    glutSpecialFunc(OnSpecialKey);
    glutMouseFunc(OnMouseButton);
    glutMouseWheelFunc(OnMouseWheel);
    glutMotionFunc(OnMouseMotion);
    glutKeyboardUpFunc(OnKeyUp);
    // Only the panel needs these: hover highlighting (which ends when the pointer leaves the
    // window) and the release of special keys.
    glutPassiveMotionFunc(OnPassiveMotion);
    glutEntryFunc(OnEntry);
    glutSpecialUpFunc(OnSpecialKeyUp);
    glutCloseFunc(OnClose);

    PanelCreate(k_panelButtons, static_cast<int>(std::size(k_panelButtons)));
    SetLongWorkDisplay(ShowLongWorkLine);
    if (!options.replay.empty())
    {
        // The part of the run before the recording began, at once; then frame by frame.
        g_drawingEnabled = false;
        for (int frame = 0; frame < leadIn && ReplayActive(); ++frame)
        {
            RunHeadlessFrame();
        }
        g_drawingEnabled = true;
    }
    if (!options.record.empty())
    {
        std::string error;
        if (!StartRecording(options.record, error))
        {
            std::cerr << "testbed: not recording: " << error << std::endl;
            return k_usageStatus;
        }
    }
    glutTimerFunc(k_framePeriodMs, OnTimer, 0);
    // Closing the window ends the program like Quit, so that a recording is kept (OnClose keeps
    // unsaved edits first).
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutMainLoop();
    if (s_longWork.closed)
    {
        KeepUnsavedEditsOnClose();
    }
    EndReplay();
    JournalQuit(0);
    return 0;
}
