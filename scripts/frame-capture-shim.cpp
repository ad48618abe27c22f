// Preloaded into the testbed by scripts/frame-pixels: replays a fixed script of input at fixed
// frame numbers and reads chosen frames back from the back buffer just before they are shown,
// so that two builds of the testbed can be compared pixel for pixel on the very same frames
// whatever the machine's load. Nothing in the testbed changes for this.
//
// FRAME_CAPTURE_SCRIPT names a file of lines "<frame> <action> [arguments]", frames counted
// from 1 by buffer swaps, actions:
//
//     key <c>            press and release of character c (one byte; "esc" for Escape, "space")
//     keydown <c>        press of c
//     keyup <c>          release of c
//     move <x> <y>       pointer moved to window pixel (x, y), no button held
//     click <x> <y>      left button pressed at (x, y); released one frame later
//     rdown <x> <y>      right button pressed at (x, y)
//     drag <x> <y>       pointer moved to (x, y) with a button held
//     rup <x> <y>        right button released at (x, y)
//     capture            the frame's pixels go to FRAME_CAPTURE_DIR/<frame>.ppm
//     end                the process exits after this frame
//
// Input of frame n reaches the window callbacks after frame n was shown, at the next timer
// event, as real input would. Pictures are binary PPM files, top row first.
//
// The particles test keeps contacts and particles in sets ordered by address, and that order
// decides which particle a spawn takes and which random numbers it gets. The addresses of
// ordinary heap blocks change from run to run with the timing of the window system's and the
// driver's own allocations, so the program's own operator new and the physics library's
// allocations are served here from a heap of their own at a fixed address, which gives the
// same addresses for the same sequence of requests. The physics library's clock stands still, so
// that the "Profile" overlay shows the same times (all 0) in every run.

#include <GL/freeglut.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <string>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <vector>

namespace
{

template <typename Function> Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

/// The fixed heap: blocks of multiples of 16 bytes after a 16-byte header holding the size;
/// freed blocks up to k_listedSize bytes are reused by size, larger ones never.
constexpr uintptr_t k_heapBase = 0x200000000000;
constexpr size_t k_heapSize = size_t(8) << 30;
constexpr size_t k_header = 16;
constexpr size_t k_listedSize = 1 << 16;
char* s_heapTop = nullptr;
void* s_freeLists[k_listedSize / 16 + 1];
pthread_mutex_t s_heapLock = PTHREAD_MUTEX_INITIALIZER;

bool InHeap(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    return address >= k_heapBase && address < k_heapBase + k_heapSize;
}

void* HeapAlloc(size_t size)
{
    size = (size + 15) / 16 * 16;
    if (size == 0)
    {
        size = 16;
    }
    pthread_mutex_lock(&s_heapLock);
    if (s_heapTop == nullptr)
    {
        void* base = mmap(reinterpret_cast<void*>(k_heapBase), k_heapSize, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
        if (base != reinterpret_cast<void*>(k_heapBase))
        {
            std::fprintf(stderr, "frame-capture-shim: cannot map the fixed heap\n");
            std::abort();
        }
        s_heapTop = static_cast<char*>(base);
    }
    void* block = nullptr;
    if (size <= k_listedSize && s_freeLists[size / 16] != nullptr)
    {
        block = s_freeLists[size / 16];
        s_freeLists[size / 16] = *static_cast<void**>(block);
    }
    else
    {
        *reinterpret_cast<size_t*>(s_heapTop) = size;
        block = s_heapTop + k_header;
        s_heapTop += k_header + size;
    }
    pthread_mutex_unlock(&s_heapLock);
    return block;
}

void HeapFree(void* block)
{
    const size_t size = *reinterpret_cast<size_t*>(static_cast<char*>(block) - k_header);
    if (size > k_listedSize)
    {
        return;
    }
    pthread_mutex_lock(&s_heapLock);
    *static_cast<void**>(block) = s_freeLists[size / 16];
    s_freeLists[size / 16] = block;
    pthread_mutex_unlock(&s_heapLock);
}

/// The load address of the module holding the code at `address`, or null.
const void* ModuleOf(const void* address)
{
    static thread_local bool s_asking = false;
    if (s_asking)
    {
        return nullptr; // dladdr itself allocating
    }
    s_asking = true;
    Dl_info info;
    const void* base = dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
    s_asking = false;
    return base;
}

/// True when the code at `address` belongs to the physics library.
bool FromPhysics(const void* address)
{
    static const void* s_physics = nullptr;
    const void* base = ModuleOf(address);
    if (base == nullptr)
    {
        return false;
    }
    if (base == s_physics)
    {
        return true;
    }
    Dl_info info;
    if (s_physics == nullptr && dladdr(address, &info) != 0 && info.dli_fname != nullptr &&
        std::strstr(info.dli_fname, "libbox2d") != nullptr)
    {
        s_physics = base;
        return true;
    }
    return false;
}

/// True when the code at `address` belongs to the testbed program itself. The driver's
/// compiler also allocates with operator new, as many times as the shaders a build needs.
bool FromProgram(const void* address)
{
    static const void* s_program = ModuleOf(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
    return s_program != nullptr && ModuleOf(address) == s_program;
}

/// operator new: the program's own requests come from the fixed heap.
void* New(size_t size, const void* caller)
{
    if (FromProgram(caller))
    {
        return HeapAlloc(size);
    }
    static void* (*const s_malloc)(size_t) =
        reinterpret_cast<void* (*)(size_t)>(dlsym(RTLD_NEXT, "malloc"));
    void* block = s_malloc(size);
    if (block == nullptr)
    {
        throw std::bad_alloc();
    }
    return block;
}

struct Action
{
    long frame;
    std::string kind;
    int a;
    int b;
};

std::vector<Action> s_actions;
bool s_loaded = false;
long s_frames = 0;

using KeyCallback = void (*)(unsigned char, int, int);
using MouseCallback = void (*)(int, int, int, int);
using MotionCallback = void (*)(int, int);
using TimerCallback = void (*)(int);
KeyCallback s_keyDown = nullptr;
KeyCallback s_keyUp = nullptr;
MouseCallback s_mouse = nullptr;
MotionCallback s_passiveMotion = nullptr;
MotionCallback s_motion = nullptr;
TimerCallback s_timer = nullptr;
/// Button releases due: frame and position.
std::vector<Action> s_releases;

void Load()
{
    if (s_loaded)
    {
        return;
    }
    s_loaded = true;
    const char* name = std::getenv("FRAME_CAPTURE_SCRIPT");
    FILE* file = name != nullptr ? std::fopen(name, "r") : nullptr;
    if (file == nullptr)
    {
        std::fprintf(stderr, "frame-capture-shim: no script (FRAME_CAPTURE_SCRIPT)\n");
        std::exit(2);
    }
    char line[256];
    while (std::fgets(line, sizeof(line), file) != nullptr)
    {
        long frame = 0;
        char kind[32] = "";
        char first[32] = "";
        int b = 0;
        const int fields = std::sscanf(line, "%ld %31s %31s %d", &frame, kind, first, &b);
        if (fields < 2)
        {
            continue;
        }
        int a = 0;
        if (std::strcmp(first, "esc") == 0)
        {
            a = 27;
        }
        else if (std::strcmp(first, "space") == 0)
        {
            a = ' ';
        }
        else if (std::strcmp(kind, "move") == 0 || std::strcmp(kind, "click") == 0 ||
                 std::strcmp(kind, "rdown") == 0 || std::strcmp(kind, "drag") == 0 ||
                 std::strcmp(kind, "rup") == 0)
        {
            a = std::atoi(first);
        }
        else
        {
            a = static_cast<unsigned char>(first[0]);
        }
        s_actions.push_back({frame, kind, a, b});
    }
    std::fclose(file);
}

void Capture(long frame)
{
    const int width = glutGet(GLUT_WINDOW_WIDTH);
    const int height = glutGet(GLUT_WINDOW_HEIGHT);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    const char* dir = std::getenv("FRAME_CAPTURE_DIR");
    const std::string path =
        std::string(dir != nullptr ? dir : ".") + "/" + std::to_string(frame) + ".ppm";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "frame-capture-shim: cannot write %s\n", path.c_str());
        std::exit(2);
    }
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    for (int y = height - 1; y >= 0; --y)
    {
        std::fwrite(pixels.data() + static_cast<size_t>(y) * width * 3, 1,
                    static_cast<size_t>(width) * 3, file);
    }
    std::fclose(file);
}

/// Delivers the input of frames up to `frame` that has not been delivered yet.
void Deliver(long frame)
{
    for (auto it = s_releases.begin(); it != s_releases.end();)
    {
        if (it->frame <= frame)
        {
            s_mouse(GLUT_LEFT_BUTTON, GLUT_UP, it->a, it->b);
            it = s_releases.erase(it);
        }
        else
        {
            ++it;
        }
    }
    static size_t s_next = 0;
    for (; s_next < s_actions.size() && s_actions[s_next].frame <= frame; ++s_next)
    {
        const Action& action = s_actions[s_next];
        const unsigned char key = static_cast<unsigned char>(action.a);
        if (action.kind == "key")
        {
            s_keyDown(key, 0, 0);
            s_keyUp(key, 0, 0);
        }
        else if (action.kind == "keydown")
        {
            s_keyDown(key, 0, 0);
        }
        else if (action.kind == "keyup")
        {
            s_keyUp(key, 0, 0);
        }
        else if (action.kind == "move")
        {
            s_passiveMotion(action.a, action.b);
        }
        else if (action.kind == "click")
        {
            s_passiveMotion(action.a, action.b);
            s_mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, action.a, action.b);
            s_releases.push_back({action.frame + 1, "release", action.a, action.b});
        }
        else if (action.kind == "rdown" || action.kind == "rup")
        {
            s_mouse(GLUT_RIGHT_BUTTON, action.kind == "rdown" ? GLUT_DOWN : GLUT_UP, action.a,
                    action.b);
        }
        else if (action.kind == "drag" && s_motion != nullptr)
        {
            s_motion(action.a, action.b);
        }
    }
}

/// True while Deliver runs: window callbacks called from it are not real input events.
bool s_delivering = false;

void OnTimer(int value)
{
    s_delivering = true;
    Deliver(s_frames);
    s_delivering = false;
    s_timer(value);
}

} // namespace

void* operator new(size_t size)
{
    return New(size, __builtin_return_address(0));
}

void* operator new[](size_t size)
{
    return New(size, __builtin_return_address(0));
}

void operator delete(void* p) noexcept
{
    free(p);
}

void operator delete[](void* p) noexcept
{
    free(p);
}

void operator delete(void* p, size_t) noexcept
{
    free(p);
}

void operator delete[](void* p, size_t) noexcept
{
    free(p);
}

extern "C" void* malloc(size_t size)
{
    static void* (*const s_next)(size_t) =
        reinterpret_cast<void* (*)(size_t)>(dlsym(RTLD_NEXT, "malloc"));
    if (FromPhysics(__builtin_return_address(0)))
    {
        return HeapAlloc(size);
    }
    return s_next(size);
}

extern "C" void free(void* p)
{
    static void (*const s_next)(void*) =
        reinterpret_cast<void (*)(void*)>(dlsym(RTLD_NEXT, "free"));
    if (InHeap(p))
    {
        HeapFree(p);
        return;
    }
    s_next(p);
}

extern "C" void* realloc(void* p, size_t size)
{
    static void* (*const s_next)(void*, size_t) =
        reinterpret_cast<void* (*)(void*, size_t)>(dlsym(RTLD_NEXT, "realloc"));
    if (!InHeap(p))
    {
        return s_next(p, size);
    }
    const size_t old = *reinterpret_cast<size_t*>(static_cast<char*>(p) - k_header);
    void* block = HeapAlloc(size);
    std::memcpy(block, p, old < size ? old : size);
    HeapFree(p);
    return block;
}

extern "C" int gettimeofday(timeval* time, void* zone)
{
    static int (*const s_next)(timeval*, void*) =
        reinterpret_cast<int (*)(timeval*, void*)>(dlsym(RTLD_NEXT, "gettimeofday"));
    if (FromPhysics(__builtin_return_address(0)))
    {
        time->tv_sec = 0;
        time->tv_usec = 0;
        return 0;
    }
    return s_next(time, zone);
}

extern "C" int glutGetModifiers()
{
    // The window library answers only inside its own input callbacks; replayed input has no
    // modifier held.
    return s_delivering ? 0 : Next<int (*)()>("glutGetModifiers")();
}

extern "C" void glutKeyboardFunc(KeyCallback callback)
{
    s_keyDown = callback;
    Next<void (*)(KeyCallback)>("glutKeyboardFunc")(callback);
}

extern "C" void glutKeyboardUpFunc(KeyCallback callback)
{
    s_keyUp = callback;
    Next<void (*)(KeyCallback)>("glutKeyboardUpFunc")(callback);
}

extern "C" void glutMouseFunc(MouseCallback callback)
{
    s_mouse = callback;
    Next<void (*)(MouseCallback)>("glutMouseFunc")(callback);
}

extern "C" void glutPassiveMotionFunc(MotionCallback callback)
{
    s_passiveMotion = callback;
    Next<void (*)(MotionCallback)>("glutPassiveMotionFunc")(callback);
}

extern "C" void glutMotionFunc(MotionCallback callback)
{
    s_motion = callback;
    Next<void (*)(MotionCallback)>("glutMotionFunc")(callback);
}

extern "C" void glutTimerFunc(unsigned int ms, TimerCallback callback, int value)
{
    s_timer = callback;
    Next<void (*)(unsigned int, TimerCallback, int)>("glutTimerFunc")(ms, OnTimer, value);
}

extern "C" void glutSwapBuffers()
{
    Load();
    ++s_frames;
    bool end = false;
    for (const Action& action : s_actions)
    {
        if (action.frame == s_frames && action.kind == "capture")
        {
            Capture(s_frames);
        }
        end = end || (action.frame == s_frames && action.kind == "end");
    }
    Next<void (*)()>("glutSwapBuffers")();
    if (end)
    {
        std::exit(0);
    }
}
