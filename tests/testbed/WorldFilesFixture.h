// World files in the shell's unit tests: a private folder for each test's files, a clock that
// moves only when told, and the small worlds the tests write there.

#ifndef WORLD_FILES_FIXTURE_H
#define WORLD_FILES_FIXTURE_H

#include "ShellFixture.h"
#include "TempFolder.h"
#include "WorldFileTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace world_files_fixture
{

namespace fs = std::filesystem;

/// The world flags of a new Box2D world, which a document that leaves them out reads as off.
#define WORLD_FLAGS                                                                                \
    R"("allowSleep": true, "autoClearForces": true, "warmStarting": true, "continuousPhysics": true)"

/// A box falling onto an edge, each of the three kinds of object named once.
inline const char* const k_boxWorld =
    R"({"gravity": {"x": 0, "y": -10}, )" WORLD_FLAGS R"(, "body": [
    {"name": "box", "type": 2, "position": {"x": 0, "y": 5}, "massData-mass": 4,
     "massData-I": 2.6666667, "fixture": [{"name": "box fixture",
     "density": 1, "polygon": {"vertices": {"x": [-1, 1, 1, -1], "y": [-1, -1, 1, 1]}}}]},
    {"name": "ground", "type": 0, "fixture": [{"edge": {"vertex1": {"x": -10, "y": 0},
     "vertex2": {"x": 10, "y": 0}}}]}],
  "joint": [{"name": "tether", "type": "rope", "bodyA": 1, "bodyB": 0, "maxLength": 8}]})";

/// Three bodies and `skipped` joints that the reader skips, each with one message.
inline std::string WorldWithSkippedJoints(int skipped)
{
    std::string text = R"({)" WORLD_FLAGS R"(, "body": [{"type": 2, "massData-mass": 1},
        {"type": 2, "massData-mass": 1}, {"type": 0}], "joint": [)";
    for (int i = 0; i < skipped; ++i)
    {
        text += std::string(i ? ", " : "") +
                R"({"type": "pulley", "bodyA": 0, "bodyB": 1, "ratio": 0})";
    }
    return text + "]}";
}

/// Bodies other than the test's anchor body.
inline int SceneBodies(const b2World* world)
{
    return world->GetBodyCount() - 1;
}

inline WorldFileTest::Clock::time_point s_clock;
inline WorldFileTest::Clock::time_point FakeNow()
{
    return s_clock;
}

/// A private folder for each test's files, and a clock that moves only when told.
class WorldFilesTest : public ShellGlobalsTest
{
protected:
    void SetUp() override
    {
        ShellGlobalsTest::SetUp();
        s_clock = WorldFileTest::Clock::time_point();
        WorldFileTest::s_now = FakeNow;
        ForgetWorldFiles();
        fakegl::SetWindowSize(1280, 720);
        ApplyWindowSize(1280, 720);
    }
    void TearDown() override
    {
        WorldFileTest::s_now = WorldFileTest::Clock::now;
        delete g_test; // may be a world-file test, whose row goes next
        g_test = nullptr;
        ForgetWorldFiles();
        ShellGlobalsTest::TearDown();
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    /// Steps after the check period has passed, so that a changed file is read.
    static void StepLater(::Test& test)
    {
        s_clock += WorldFileTest::k_checkPeriod;
        Settings settings;
        test.Step(&settings);
    }

    TempFolder m_folder{"testbed-world-files"};
    const std::string m_dir = m_folder.Path();
};

} // namespace world_files_fixture

#endif
