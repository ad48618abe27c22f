// The floor of scripts/frame-cpu-times: a bare window of the testbed's size and display mode
// that only clears and swaps on the testbed's 16 ms timer. Escape ends it.

#include <GL/freeglut.h>

#include <cstdlib>

namespace
{

/// The testbed's window size and frame period (Shell.h).
constexpr int k_width = 1280;
constexpr int k_height = 720;
constexpr int k_framePeriodMs = 16;

int s_window = 0;

void OnTimer(int)
{
    glutSetWindow(s_window);
    glutPostRedisplay();
    glutTimerFunc(k_framePeriodMs, OnTimer, 0);
}

void OnDisplay()
{
    glClear(GL_COLOR_BUFFER_BIT);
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
    glutInitDisplayMode(GLUT_DOUBLE);
    glutInitWindowSize(k_width, k_height);
    s_window = glutCreateWindow("Frame floor");
    glutDisplayFunc(OnDisplay);
    glutKeyboardFunc(OnKey);
    glutTimerFunc(k_framePeriodMs, OnTimer, 0);
    glutMainLoop();
    return 0;
}
