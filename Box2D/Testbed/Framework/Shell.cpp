#include "Shell.h"

#include "Box2DCompat.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>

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
bool g_panning = false;
b2Vec2 g_panLastWorld(0.0f, 0.0f);

namespace
{

constexpr unsigned char k_escapeKey = 27;

Viewport CurrentViewport()
{
    return Viewport{g_viewportX, g_viewportY, g_viewportWidth, g_viewportHeight};
}

/// Destroys the running test, then creates the test of row g_testIndex.
void ReplaceTest()
{
    delete g_test;
    g_test = nullptr;
    g_currentEntry = &g_testRegistry[g_testIndex];
    g_test = g_currentEntry->create();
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

struct ShellKey
{
    unsigned char key;
    void (*action)();
};

const ShellKey k_shellKeys[] = {
    {k_escapeKey, QuitByKey}, {'z', ZoomOutByKey}, {'x', ZoomInByKey},        {'r', RestartTest},
    {' ', LaunchRandomBomb},  {'p', TogglePause},  {'[', SelectPreviousTest}, {']', SelectNextTest},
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

void CreateFirstTest()
{
    g_testCount = 0;
    while (g_testRegistry[g_testCount].create != nullptr)
    {
        ++g_testCount;
    }
    g_testIndex = b2Max(b2Min(g_testIndex, g_testCount - 1), 0);
    g_testSelection = g_testIndex;
    ReplaceTest();
}

void ApplyWindowSize(int width, int height)
{
    g_windowWidth = width;
    g_windowHeight = height;
    const Viewport area = ViewportArea(width, height);
    glViewport(area.x, area.y, area.width, area.height);
    if (area.width <= 0 || area.height <= 0)
    {
        return;
    }
    g_viewportX = area.x;
    g_viewportY = area.y;
    g_viewportWidth = area.width;
    g_viewportHeight = area.height;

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
    if (g_test != nullptr)
    {
        g_test->KeyReleased(key);
    }
}

void HandleSpecialKey(int key)
{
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
    if (button == GLUT_LEFT_BUTTON)
    {
        const int modifiers = glutGetModifiers();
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
    const b2Vec2 p = ScreenToWorld(x, y);
    g_test->MouseMove(p);
    if (g_panning)
    {
        g_settings.viewCenter -= p - g_panLastWorld;
        ApplyProjection();
        g_panLastWorld = ScreenToWorld(x, y);
    }
}

void HandleMouseWheel(int direction)
{
    g_viewZoom = WheelZoom(g_viewZoom, direction);
    ApplyProjection();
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
    glutLeaveMainLoop();
    std::exit(code);
}

void RunFrame(void (*drawPanel)())
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    g_test->SetTextY(k_textTopY);
    const b2Vec2 oldCenter = g_settings.viewCenter;
    g_settings.hertz = g_panelHertz;
    g_test->Step(&g_settings);
    if (g_settings.viewCenter.x != oldCenter.x || g_settings.viewCenter.y != oldCenter.y)
    {
        ApplyProjection();
    }
    g_test->DrawTitle(k_titleX, k_titleY, g_currentEntry->name);
    if (drawPanel != nullptr)
    {
        drawPanel();
    }
    glutSwapBuffers();

    if (g_testSelection != g_testIndex)
    {
        g_testIndex = g_testSelection;
        ReplaceTest();
        ResetCamera();
    }
}
