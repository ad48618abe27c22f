// Preloaded into the testbed by scripts/frame-cpu-times: wraps glutSwapBuffers, which the shell
// calls once at the end of every frame, and appends one line per frame to the file named by
// FRAME_CPU_LOG: the process's CPU time and the wall time since the previous swap, both in
// microseconds. CPU time counts every thread (the software renderer's too).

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

FILE* s_log = nullptr;
double s_lastCpu = -1.0;
double s_lastWall = -1.0;

} // namespace

extern "C" void glutSwapBuffers()
{
    using SwapFunction = void (*)();
    static const SwapFunction s_swap =
        reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "glutSwapBuffers"));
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
    if (s_lastCpu >= 0.0)
    {
        std::fprintf(s_log, "%.1f %.1f\n", cpu - s_lastCpu, wall - s_lastWall);
        std::fflush(s_log);
    }
    s_lastCpu = cpu;
    s_lastWall = wall;
}
