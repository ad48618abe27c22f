// Preloaded into the testbed by scripts/soak: watches what the process draws and appends one
// line every k_framesPerLine frames to the file named by SOAK_LOG:
//
//     <frame> <bodies> <joints> <x> <y> <heap> <resident>
//
// frame: buffer swaps so far; bodies, joints: the counts of the last "bodies/contacts/joints = "
// screen text line, drawn character by character or through the font's display lists (-1
// before the first one; the "Statistics" switch draws it); x, y: the
// window pixel, from the top-left corner, of the last 8-pixel point drawn (a particle), or
// -1 -1 when the frame drew none; heap: KiB in use from malloc (all arenas); resident: the
// process's resident memory, KiB. Nothing in the testbed changes for this.
//
// SIGUSR1 asks for malloc_trim at the next swap: the allocator then hands back the free pages
// it keeps, and the resident memory shows what the process holds.

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace
{

constexpr int k_framesPerLine = 10;
/// Point size of a particle, pixels; other points (contact points) have other sizes.
constexpr GLfloat k_particlePointSize = 8.0f;
const char k_statisticsPrefix[] = "bodies/contacts/joints = ";

template <typename Function> Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

FILE* s_log = nullptr;
long s_frames = 0;
int s_bodies = -1;
int s_joints = -1;
/// The screen text line being drawn: characters since the last raster position.
std::string s_text;
GLfloat s_pointSize = 1.0f;
bool s_particleBatch = false;
/// Matrices in force when the particle batch began; GL may not be queried inside a batch.
GLdouble s_modelview[16];
GLdouble s_projection[16];
GLint s_viewport[4];
int s_windowHeight = 0;
int s_pointX = -1;
int s_pointY = -1;
volatile std::sig_atomic_t s_trimRequested = 0;

void OnTrimSignal(int)
{
    s_trimRequested = 1;
}

long ResidentKb()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void EndTextLine()
{
    const size_t length = sizeof(k_statisticsPrefix) - 1;
    if (s_text.compare(0, length, k_statisticsPrefix) == 0)
    {
        int contacts = 0;
        if (std::sscanf(s_text.c_str() + length, "%d/%d/%d", &s_bodies, &contacts, &s_joints) != 3)
        {
            s_bodies = s_joints = -1;
        }
    }
    s_text.clear();
}

} // namespace

extern "C" void glRasterPos2i(GLint x, GLint y)
{
    static const auto s_next = Next<void (*)(GLint, GLint)>("glRasterPos2i");
    EndTextLine();
    s_next(x, y);
}

extern "C" void glutBitmapCharacter(void* font, int character)
{
    static const auto s_next = Next<void (*)(void*, int)>("glutBitmapCharacter");
    s_text += static_cast<char>(character);
    s_next(font, character);
}

/// Text drawn through the font's display lists (one list a character, GL_UNSIGNED_BYTE codes).
extern "C" void glCallLists(GLsizei n, GLenum type, const GLvoid* lists)
{
    static const auto s_next = Next<void (*)(GLsizei, GLenum, const GLvoid*)>("glCallLists");
    if (type == GL_UNSIGNED_BYTE && lists != nullptr && n > 0)
    {
        s_text.append(static_cast<const char*>(lists), static_cast<size_t>(n));
    }
    s_next(n, type, lists);
}

extern "C" void glPointSize(GLfloat size)
{
    static const auto s_next = Next<void (*)(GLfloat)>("glPointSize");
    s_pointSize = size;
    s_next(size);
}

extern "C" void glBegin(GLenum mode)
{
    static const auto s_next = Next<void (*)(GLenum)>("glBegin");
    s_particleBatch = mode == GL_POINTS && s_pointSize == k_particlePointSize;
    if (s_particleBatch)
    {
        glGetDoublev(GL_MODELVIEW_MATRIX, s_modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, s_projection);
        glGetIntegerv(GL_VIEWPORT, s_viewport);
        s_windowHeight = glutGet(GLUT_WINDOW_HEIGHT);
    }
    s_next(mode);
}

extern "C" void glVertex2f(GLfloat x, GLfloat y)
{
    static const auto s_next = Next<void (*)(GLfloat, GLfloat)>("glVertex2f");
    GLdouble winX, winY, winZ;
    if (s_particleBatch && gluProject(x, y, 0.0, s_modelview, s_projection, s_viewport, &winX,
                                      &winY, &winZ) == GL_TRUE)
    {
        s_pointX = static_cast<int>(winX);
        s_pointY = s_windowHeight - 1 - static_cast<int>(winY);
    }
    s_next(x, y);
}

extern "C" void glutSwapBuffers()
{
    static const auto s_next = Next<void (*)()>("glutSwapBuffers");
    s_next();
    EndTextLine();
    if (s_log == nullptr)
    {
        const char* name = std::getenv("SOAK_LOG");
        if (name == nullptr || (s_log = std::fopen(name, "w")) == nullptr)
        {
            return;
        }
        std::signal(SIGUSR1, OnTrimSignal);
    }
    if (s_trimRequested)
    {
        s_trimRequested = 0;
        malloc_trim(0);
    }
    if (++s_frames % k_framesPerLine == 0)
    {
        const struct mallinfo2 heap = mallinfo2();
        std::fprintf(s_log, "%ld %d %d %d %d %zu %ld\n", s_frames, s_bodies, s_joints, s_pointX,
                     s_pointY, (heap.uordblks + heap.hblkhd) / 1024, ResidentKb());
        std::fflush(s_log);
    }
    s_pointX = s_pointY = -1;
}
