#include "Box2DCompat.h"

#include <GL/freeglut.h>

#include <cstdio>

static void OnDisplay()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

static void OnKey(unsigned char key, int, int)
{
    if (key == 27)
    {
        glutLeaveMainLoop();
    }
}

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE);
    glutInitWindowSize(1280, 720);
    char title[64];
    const b2Version& version = compat::Version();
    std::snprintf(title, sizeof(title), "Box2D Version %d.%d.%d", version.major, version.minor,
                  version.revision);
    glutCreateWindow(title);
    glutDisplayFunc(OnDisplay);
    glutKeyboardFunc(OnKey);
    glutMainLoop();
    return 0;
}
