// The floor of scripts/frame-cpu-times: a bare window of the testbed's size and display mode
// that only clears and swaps on the testbed's 16 ms timer. Escape ends it.
//
// With --blended-areas it also draws with blending on, as the testbed does, one rectangle the
// size of the panel's background (the 260 pixels at the right edge, full height, opaque: ImGui
// blends all it draws) and one the size of the ground's fill in the particles test's start-up
// view (the scene's lower 300 pixels, at alpha 0.5): what the testbed's picture costs at the
// least.

#include <GL/freeglut.h>

#include <cstdlib>
#include <cstring>

namespace
{

/// The testbed's window size and frame period (Shell.h).
constexpr int k_width = 1280;
constexpr int k_height = 720;
constexpr int k_framePeriodMs = 16;

constexpr int k_panelWidth = 260;
constexpr int k_groundHeight = 300;

int s_window = 0;
bool s_blendedAreas = false;

/// A rectangle in window pixels from the top-left corner, in (r, g, b, a).
void BlendRectangle(int left, int top, int right, int bottom, const GLfloat (&color)[4])
{
    glColor4fv(color);
    glBegin(GL_TRIANGLE_FAN);
    glVertex2i(left, top);
    glVertex2i(right, top);
    glVertex2i(right, bottom);
    glVertex2i(left, bottom);
    glEnd();
}

void OnTimer(int)
{
    glutSetWindow(s_window);
    glutPostRedisplay();
    glutTimerFunc(k_framePeriodMs, OnTimer, 0);
}

void OnDisplay()
{
    glClear(GL_COLOR_BUFFER_BIT);
    if (s_blendedAreas)
    {
        static const GLfloat k_panel[4] = {0.06f, 0.06f, 0.06f, 1.0f};
        static const GLfloat k_ground[4] = {0.45f, 0.45f, 0.45f, 0.5f};
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, k_width, k_height, 0.0, -1.0, 1.0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        BlendRectangle(0, k_height - k_groundHeight, k_width - k_panelWidth, k_height, k_ground);
        BlendRectangle(k_width - k_panelWidth, 0, k_width, k_height, k_panel);
        glDisable(GL_BLEND);
    }
    glutSwapBuffers();
}

void OnKey(unsigned char key, int, int)
{
    if (key == 27)
    {
        std::exit(0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    s_blendedAreas = argc > 1 && std::strcmp(argv[1], "--blended-areas") == 0;
    glutInitDisplayMode(GLUT_DOUBLE);
    glutInitWindowSize(k_width, k_height);
    s_window = glutCreateWindow("Frame floor");
    glutDisplayFunc(OnDisplay);
    glutKeyboardFunc(OnKey);
    glutTimerFunc(k_framePeriodMs, OnTimer, 0);
    glutMainLoop();
    return 0;
}
