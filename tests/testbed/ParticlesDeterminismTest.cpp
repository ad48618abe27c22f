// Two runs of the program drive the car the same way and end with the same bits: rand() is
// never seeded and nothing else varies between processes.

#include "FakeGl.h"
#include "ParticlesProbe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{

/// Set in the environment of the child processes, which print their positions.
const char* const k_childVariable = "PARTICLES_DETERMINISM_CHILD";
const char* const k_linePrefix = "position ";

std::string Hex(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char text[16];
    std::snprintf(text, sizeof text, "%08x", bits);
    return text;
}

/// 600 frames from a fresh test: left, right with four-wheel drive, a brake, right again.
void DriveAndPrint()
{
    struct Phase
    {
        const char* keys; ///< "+a" presses a, "-a" releases it
        int frames;
    };
    const Phase phases[] = {{"+a", 120}, {"-a+4+d", 300}, {"+s", 60}, {"-s", 120}};
    ParticlesProbe test;
    Settings settings;
    for (const Phase& phase : phases)
    {
        Keys(test, phase.keys);
        for (int i = 0; i < phase.frames; ++i)
        {
            fakegl::Reset();
            test.Step(&settings);
        }
    }
    const b2Vec2 car = test.m_carBody->GetPosition();
    std::printf("%scar %s %s %s\n", k_linePrefix, Hex(car.x).c_str(), Hex(car.y).c_str(),
                Hex(test.m_carBody->GetAngle()).c_str());
    for (const auto& particle : test.m_particles)
    {
        const b2Vec2 p = particle->body->GetPosition();
        std::printf("%sparticle %s %s %s\n", k_linePrefix, Hex(p.x).c_str(), Hex(p.y).c_str(),
                    Hex(particle->alpha).c_str());
    }
    std::fflush(stdout);
}

/// Runs this test alone in a new process of this program; returns its position lines.
std::string PositionsFromChild()
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = std::string(k_childVariable) + "=1 '" + self +
                                "' --gtest_filter=ParticlesDeterminism.* 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
    {
        return "";
    }
    std::string lines;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
    {
        if (std::strncmp(buffer, k_linePrefix, std::strlen(k_linePrefix)) == 0)
        {
            lines += buffer;
        }
    }
    pclose(pipe);
    return lines;
}

TEST(ParticlesDeterminism, TwoProcessesEndTheSameDriveWithBitIdenticalPositions)
{
    if (std::getenv(k_childVariable))
    {
        DriveAndPrint();
        return;
    }
    const std::string first = PositionsFromChild();
    const std::string second = PositionsFromChild();
    ASSERT_NE(first.find("car "), std::string::npos) << "the child printed nothing";
    EXPECT_NE(first.find("particle "), std::string::npos);
    EXPECT_EQ(first, second);
}

} // namespace
