// Restarting the particles test again and again through the shell must give back everything
// each test object took: its world, its particle pool, its contact sets, a bomb and a drag.

#include "ShellFixture.h"
#include "vantrel_PhysicsDrivenParticles.h"

#include <gtest/gtest.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define TESTBED_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTBED_ASAN 1
#endif
#endif

#ifdef TESTBED_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace
{

/// Bytes the program holds from the allocator right now.
size_t AllocatedBytes()
{
#ifdef TESTBED_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

constexpr int k_restarts = 1000;
/// Frames each test object runs: long enough for the spinning wheel to throw particles.
constexpr int k_framesPerRun = 30;

class RestartMemoryTest : public ShellGlobalsTest
{
protected:
    void SetUp() override
    {
        ShellGlobalsTest::SetUp();
        CreateFirstTest();
    }

    /// One restart through the shell, then a drive with four-wheel drive, a bomb and a drag of
    /// the car. The recording of the stand-in GL is cleared every frame, so it holds nothing
    /// between runs. Returns the number of particles the run spawned.
    static size_t RunOnce()
    {
        HandleKey('r');
        HandleKey('4');
        HandleKey('a');
        HandleKey(' ');
        auto* test = static_cast<vantrel_PhysicsDrivenParticles*>(g_test);
        const b2Vec2 car = test->m_carBody->GetPosition();
        test->MouseDown(car);
        for (int frame = 0; frame < k_framesPerRun; ++frame)
        {
            test->MouseMove(car + b2Vec2(0.0f, 0.05f * float(frame)));
            RunFrame(nullptr);
            fakegl::Reset();
        }
        test->MouseUp(car);
        HandleKeyUp('a');
        return test->m_particles.size();
    }
};

TEST_F(RestartMemoryTest, AThousandRestartsOfTheParticlesTestLeaveMemoryFlat)
{
    // The first runs set up what lives for the whole process (the stand-in's buffers, the
    // allocator's own tables).
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_GT(RunOnce(), 0u) << "the drive spawns particles, so the pool is exercised";
    }
    const size_t before = AllocatedBytes();
    for (int i = 0; i < k_restarts; ++i)
    {
        RunOnce();
    }
    const size_t after = AllocatedBytes();
    // A single record of 16 bytes kept per restart would add about 32 kB.
    EXPECT_LT(after, before + 8 * 1024) << "allocated bytes before " << before << ", after "
                                        << after << " (" << k_restarts << " restarts)";
}

} // namespace
