// Preloaded into the testbed by scripts/frame-cpu-times and scripts/frame-fps: wraps
// glutSwapBuffers, which the shell calls once at the end of every frame, and appends one line
// per frame to the file named by FRAME_CPU_LOG:
//
//     cpu wall mode step main time
//
// cpu: the process's CPU time since the previous swap (every thread, the software renderer's
// too); wall: the wall time since then; step: the main thread's CPU time in the physics step
// (b2World::Step); main: the main thread's CPU time since the previous swap; all in
// microseconds. time: the swap's monotonic clock, seconds.
//
// With FRAME_CPU_TURNS=N the frames go in turns of N: one turn as they are (mode 0), one
// without the scene's shapes (mode 1: the world's own drawing, b2World::DebugDraw, and the
// glBegin/glEnd primitives and glDrawArrays and glDrawElements calls issued between the frame's
// glClear and its glDisable(GL_SCISSOR_TEST), which the shell calls before the panel), one without
// the scene's text (mode 2: bitmap characters and display-list calls in the same span), and so on
// in turn. The differences of the modes' frame times are what each part costs, the renderer's
// threads included.

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

namespace
{

double Microseconds(clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

template <typename Function> Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

FILE* s_log = nullptr;
double s_lastCpu = -1.0;
double s_lastWall = -1.0;
double s_lastMain = -1.0;
double s_stepCpu = 0.0;
long s_frames = 0;
int s_mode = 0;
bool s_inScene = false;
bool s_skippingPrimitive = false;

enum Mode
{
    e_asIs = 0,
    e_noShapes = 1,
    e_noText = 2,
    e_modes = 3,
};

int Turns()
{
    static const int s_turns = []
    {
        const char* value = std::getenv("FRAME_CPU_TURNS");
        return value != nullptr ? std::atoi(value) : 0;
    }();
    return s_turns;
}

bool Skip(Mode part)
{
    return s_inScene && s_mode == part;
}

} // namespace

extern "C" void glutSwapBuffers()
{
    static const auto s_swap = Next<void (*)()>("glutSwapBuffers");
    s_swap();

    if (s_log == nullptr)
    {
        const char* name = std::getenv("FRAME_CPU_LOG");
        if (name == nullptr || (s_log = std::fopen(name, "w")) == nullptr)
        {
            return;
        }
    }
    const double cpu = Microseconds(CLOCK_PROCESS_CPUTIME_ID);
    const double wall = Microseconds(CLOCK_MONOTONIC);
    const double main = Microseconds(CLOCK_THREAD_CPUTIME_ID);
    if (s_lastCpu >= 0.0)
    {
        std::fprintf(s_log, "%.1f %.1f %d %.1f %.1f %.6f\n", cpu - s_lastCpu, wall - s_lastWall,
                     s_mode, s_stepCpu, main - s_lastMain, wall / 1e6);
        std::fflush(s_log);
    }
    s_lastCpu = cpu;
    s_lastWall = wall;
    s_lastMain = main;
    s_stepCpu = 0.0;
    ++s_frames;
    s_mode = Turns() > 0 ? int(s_frames / Turns() % e_modes) : e_asIs;
    s_inScene = false;
}

/// b2World::Step(float, int, int): its CPU time on the calling thread.
extern "C" void _ZN7b2World4StepEfii(void* world, float timeStep, int velocityIterations,
                                     int positionIterations)
{
    static const auto s_step = Next<void (*)(void*, float, int, int)>("_ZN7b2World4StepEfii");
    const double start = Microseconds(CLOCK_THREAD_CPUTIME_ID);
    s_step(world, timeStep, velocityIterations, positionIterations);
    s_stepCpu += Microseconds(CLOCK_THREAD_CPUTIME_ID) - start;
}

/// b2World::DebugDraw(): left out with the scene's shapes.
extern "C" void _ZN7b2World9DebugDrawEv(void* world)
{
    static const auto s_draw = Next<void (*)(void*)>("_ZN7b2World9DebugDrawEv");
    if (!Skip(e_noShapes))
    {
        s_draw(world);
    }
}

extern "C" void glClear(GLbitfield mask)
{
    static const auto s_next = Next<void (*)(GLbitfield)>("glClear");
    s_next(mask);
    s_inScene = true;
}

extern "C" void glDisable(GLenum cap)
{
    static const auto s_next = Next<void (*)(GLenum)>("glDisable");
    s_next(cap);
    if (cap == GL_SCISSOR_TEST)
    {
        s_inScene = false;
    }
}

extern "C" void glBegin(GLenum mode)
{
    static const auto s_next = Next<void (*)(GLenum)>("glBegin");
    s_skippingPrimitive = Skip(e_noShapes);
    if (!s_skippingPrimitive)
    {
        s_next(mode);
    }
}

extern "C" void glEnd()
{
    static const auto s_next = Next<void (*)()>("glEnd");
    if (!s_skippingPrimitive)
    {
        s_next();
    }
    s_skippingPrimitive = false;
}

extern "C" void glVertex2f(GLfloat x, GLfloat y)
{
    static const auto s_next = Next<void (*)(GLfloat, GLfloat)>("glVertex2f");
    if (!s_skippingPrimitive)
    {
        s_next(x, y);
    }
}

extern "C" void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static const auto s_next = Next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    if (!Skip(e_noShapes))
    {
        s_next(mode, first, count);
    }
}

extern "C" void glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices)
{
    static const auto s_next =
        Next<void (*)(GLenum, GLsizei, GLenum, const GLvoid*)>("glDrawElements");
    if (!Skip(e_noShapes))
    {
        s_next(mode, count, type, indices);
    }
}

extern "C" void glutBitmapCharacter(void* font, int character)
{
    static const auto s_next = Next<void (*)(void*, int)>("glutBitmapCharacter");
    if (!Skip(e_noText))
    {
        s_next(font, character);
    }
}

extern "C" void glCallLists(GLsizei n, GLenum type, const GLvoid* lists)
{
    static const auto s_next = Next<void (*)(GLsizei, GLenum, const GLvoid*)>("glCallLists");
    if (!Skip(e_noText))
    {
        s_next(n, type, lists);
    }
}
