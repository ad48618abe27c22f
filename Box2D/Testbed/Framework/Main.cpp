// The program's entry and its window callbacks. Each callback lets the panel see the event
// first and passes on what the panel does not keep; the work itself is in Shell.cpp.

#include "Panel.h"
#include "Shell.h"

#include <GL/freeglut.h>

#include <iterator>
#include <string>
#include <vector>

namespace
{

void OnPauseButton(int)
{
    TogglePause();
}

void OnSingleStepButton(int)
{
    RequestSingleStep();
}

void OnRestart(int)
{
    RestartTest();
}

void OnQuit(int code)
{
    Quit(code);
}

const PanelButton k_panelButtons[] = {
    {"Pause", OnPauseButton},
    {"Single Step", OnSingleStepButton},
    {"Restart", OnRestart},
    {"Quit", OnQuit},
};

void OnTimer(int)
{
    glutSetWindow(g_mainWindow);
    glutPostRedisplay();
    glutTimerFunc(k_framePeriodMs, OnTimer, 0);
}

void OnDisplay()
{
    RunFrame(PanelDraw);
}

void OnResize(int width, int height)
{
    PanelResize(width, height);
    ApplyWindowSize(width, height);
}

void OnKey(unsigned char key, int x, int y)
{
    if (!PanelKey(key, x, y))
    {
        HandleKey(key);
    }
}

void OnKeyUp(unsigned char key, int x, int y)
{
    if (!PanelKeyUp(key, x, y))
    {
        HandleKeyUp(key);
    }
}

void OnSpecialKey(int key, int x, int y)
{
    if (!PanelSpecialKey(key, x, y))
    {
        HandleSpecialKey(key);
    }
}

void OnMouseButton(int button, int state, int x, int y)
{
    if (!PanelMouseButton(button, state, x, y))
    {
        HandleMouseButton(button, state, x, y);
    }
}

void OnMouseMotion(int x, int y)
{
    if (!PanelMouseMotion(x, y))
    {
        HandleMouseMotion(x, y);
    }
}

void OnMouseWheel(int wheel, int direction, int x, int y)
{
    if (!PanelMouseWheel(wheel, direction, x, y))
    {
        HandleMouseWheel(direction);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // freeglut takes its own options out of argv first; what it leaves are world files and
    // folders. A size given with -geometry wins over the program's own.
    const bool sizeGiven = CommandLineGivesSize(argc, argv);
    glutInit(&argc, argv);
    if (sizeGiven && glutGet(GLUT_INIT_WINDOW_WIDTH) > 0 && glutGet(GLUT_INIT_WINDOW_HEIGHT) > 0)
    {
        g_windowWidth = glutGet(GLUT_INIT_WINDOW_WIDTH);
        g_windowHeight = glutGet(GLUT_INIT_WINDOW_HEIGHT);
    }
    OpenWorldPaths(std::vector<std::string>(argv + 1, argv + argc));
    CreateFirstTest();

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
    glutPassiveMotionFunc(PanelPassiveMotion);
    glutEntryFunc(PanelEntry);
    glutSpecialUpFunc(PanelSpecialKeyUp);

    PanelCreate(k_panelButtons, static_cast<int>(std::size(k_panelButtons)));
    glutTimerFunc(k_framePeriodMs, OnTimer, 0);
    glutMainLoop();
    return 0;
}
