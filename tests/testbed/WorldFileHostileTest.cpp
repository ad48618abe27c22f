// Every hostile document of the reader's tests, the fuzzer's seeds and the example worlds, run
// as a world file under each setting of the panel: stepped, poked with the mouse and a bomb,
// drawn and saved, without a crash (the sanitizer build makes any undefined behaviour one).

#include "HostileDocuments.h"
#include "SettingsTable.h"
#include "TempFolder.h"
#include "TestProbe.h"
#include "WorldFileTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

/// Whole documents that are hostile as a whole rather than in one entry.
const char* const k_wholeDocuments[] = {
    "",
    "{",
    "[{\"body\": []}]",
    "42",
    "null",
    "\"world\"",
    "{\"body\": 5, \"joint\": {}}",
    R"({"gravity": {"x": "7FC00000", "y": "7F800000"}, "body": [{"type": 2}]})",
    R"({"body": [{"type": 2}, {}, {"type": 2}], "joint": [
        {"type": "revolute", "bodyA": 0, "bodyB": 1}, {"type": "weld", "bodyA": 0, "bodyB": 2},
        {"type": "gear", "bodyA": 1, "bodyB": 2, "joint1": 0, "joint2": 0},
        {"type": "gear", "bodyA": 0, "bodyB": 2, "joint1": 1, "joint2": 1}]})",
};

/// One panel setting: a change from the defaults.
struct PanelCase
{
    const char* title;
    std::function<void(Settings&)> apply;
};

std::vector<PanelCase> PanelCases()
{
    std::vector<PanelCase> cases = {
        {"defaults", [](Settings&) {}},
        {"Hertz 5", [](Settings& s) { s.hertz = 5.0f; }},
        {"Hertz 200", [](Settings& s) { s.hertz = 200.0f; }},
        {"paused", [](Settings& s) { s.paused = 1; }},
        {"single step", [](Settings& s) { s.paused = s.stepOnce = 1; }},
    };
    // Every spinner of the settings record at its limits, every switch flipped, then all on.
    std::vector<int32 Settings::*> switches;
    for (const SettingRow& row : SettingRows())
    {
        if (row.kind == SettingKind::e_int)
        {
            for (const double limit : {row.min, row.max})
            {
                cases.push_back(
                    {row.name, [&row, limit](Settings& s) { s.*row.field = int32(limit); }});
            }
        }
        else if (row.kind == SettingKind::e_flag && row.group != SettingGroup::e_other)
        {
            switches.push_back(row.field);
            cases.push_back({row.name, [&row](Settings& s) { s.*row.field = !(s.*row.field); }});
        }
    }
    cases.push_back({"every switch on", [switches](Settings& s)
                     {
                         for (int32 Settings::*field : switches)
                         {
                             s.*field = 1;
                         }
                     }});
    return cases;
}

class WorldFileHostileTest : public FakeGlTest
{
protected:
    /// The documents as files: written here, or found in the source and build trees.
    std::vector<std::string> Files()
    {
        std::vector<std::string> files;
        // Numbers the written files, so no two documents share a name.
        int n = 0;
        const auto add = [&](const std::string& text)
        {
            files.push_back(m_dir + "/document-" + std::to_string(n++) + ".json");
            std::ofstream(files.back()) << text;
        };
        for (const hostile::HostileCase& c : hostile::k_cases)
        {
            add(hostile::Document(c));
        }
        for (const char* text : k_wholeDocuments)
        {
            add(text);
        }
        add(std::string(100000, '[') + std::string(100000, ']')); // nested deeper than jsoncpp goes
        for (const char* folder : {TESTBED_SOURCE_DIR "/fuzz/seeds", "example-worlds"})
        {
            // With an error_code the iterator reports a missing or unreadable folder here instead
            // of throwing: the loop then ends and the folder adds no files.
            std::error_code error;
            for (fs::directory_iterator it(folder, error), end; !error && it != end;
                 it.increment(error))
            {
                if (it->path().extension() == ".json")
                {
                    files.push_back(it->path().string());
                }
            }
        }
        return files;
    }

    // Declared before m_dir, which is initialised from it; swapping the two would read the folder
    // before it is constructed.
    TempFolder m_folder{"testbed-hostile"};
    const std::string m_dir = m_folder.Path();
};

TEST_F(WorldFileHostileTest, EveryDocumentRunsUnderEveryPanelSettingWithoutACrash)
{
    const std::vector<std::string> files = Files();
    ASSERT_GT(files.size(), std::size(hostile::k_cases) + std::size(k_wholeDocuments));
    const std::vector<PanelCase> panelCases = PanelCases();
    // A null buffer makes std::cout drop its output. Setting the old buffer back at the end also
    // clears the stream's error state. Until then the checks are EXPECT, since a failed ASSERT
    // would return at once and leave std::cout silent for later tests.
    std::streambuf* const out = std::cout.rdbuf(nullptr); // the reader's lines, many thousands
    for (const std::string& file : files)
    {
        for (const PanelCase& panelCase : panelCases)
        {
            SCOPED_TRACE(file + ", " + panelCase.title);
            Settings settings;
            panelCase.apply(settings);
            // A new test for each pair of file and setting, so that what one run does to its world
            // is not carried into the next.
            WorldFileTest test(file);
            for (int frame = 0; frame < 4; ++frame)
            {
                test.SetTextY(k_textTopY);
                test.Step(&settings);
                b2Body* body = test.World()->GetBodyList();
                // The second frame pokes the world, which leaves two more frames to step with the
                // drag and the bomb in play. The body list may be empty, hence the null check.
                if (frame == 1 && body != nullptr)
                {
                    test.MouseDown(body->GetPosition());
                    test.MouseMove(body->GetPosition() + b2Vec2(1.0f, 1.0f));
                    test.LaunchRandomBomb();
                }
            }
            // Also runs when nothing was grabbed, so a release without a mouse joint is covered.
            test.MouseUp(b2Vec2(0.0f, 0.0f));
            // Empties the drawing record, which would otherwise grow over all files and settings.
            fakegl::Reset();
        }
        WorldFileTest test(file);
        Settings settings;
        test.Step(&settings);
        // Even a world read from a hostile document must save, and the saved file is then loaded
        // and stepped. Each document overwrites the same file, so the reload follows at once.
        EXPECT_TRUE(test.SaveWorld(m_dir + "/saved.json", true, nullptr));
        WorldFileTest saved(m_dir + "/saved.json");
        saved.Step(&settings);
    }
    std::cout.rdbuf(out);
}

} // namespace
