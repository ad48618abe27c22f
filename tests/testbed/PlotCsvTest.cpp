// The plotted series as CSV: the columns (those of `worldjson run --trace` where they are the
// same), exact values, missing values, and the new file that never replaces one or stays half
// written.

#include "Plots.h"

#include "FileSizeLimit.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Checks the text that PlotsCsv makes of sampled frames, and the way WriteNewFile puts such text
// on disk. A fixture steps a small Box2D world and keeps a sample after each step, so the last CSV
// row can be compared with the bodies as they still stand. Small helpers cut the text into lines
// and fields and read numbers back. The file test needs no world: it works in a temporary folder
// and provokes three failures in turn.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, ','))
    {
        fields.push_back(field);
    }
    // getline yields no field after a final comma: "1,2," gives only "1" and "2". Without this a
    // row whose last column is missing would come out one field short.
    if (!line.empty() && line.back() == ',')
    {
        fields.push_back("");
    }
    return fields;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
    {
        lines.push_back(line);
    }
    return lines;
}

// Empty or unreadable text gives 0, so a missing value has to be checked as a string, not through
// this.
float FloatOf(const std::string& text)
{
    float value = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

/// Two bodies joined by a revolute joint, sampled over three frames; a third body appears in
/// the last one only.
struct PlotCsv : ::testing::Test
{
    PlotCsv() : world(b2Vec2(0.0f, -10.0f))
    {
        b2BodyDef def;
        anchor = world.CreateBody(&def);
        def.type = b2_dynamicBody;
        def.position.Set(0.1f, 1.0f / 3.0f); // not short in decimal
        a = world.CreateBody(&def);
        def.position.Set(2.0f, 0.0f);
        b = world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        a->CreateFixture(&box, 1.0f);
        b->CreateFixture(&box, 1.0f);
        b2RevoluteJointDef joint;
        // Initialize turns the world point into each body's local anchor, so both bodies must
        // already be in place.
        joint.Initialize(a, b, b2Vec2(1.0f, 0.0f));
        world.CreateJoint(&joint);
        for (int frame = 0; frame < 3; ++frame)
        {
            if (frame == 2)
            {
                // `def` still holds what b was made with, so c is dynamic and starts at (2, 0)
                // too. Made before the step, it is in frame 12's sample.
                c = world.CreateBody(&def);
                c->CreateFixture(&box, 1.0f);
            }
            world.Step(1.0f / 60.0f, 8, 3);
            PlotContext context;
            context.anchor = anchor;
            context.steps = frame + 1;
            // Frames 10, 11 and 12 go with steps 1, 2 and 3, so mixing up the two columns would
            // show.
            samples.Keep(10 + frame, world, context);
        }
    }

    // Owns the bodies pointed to below; they live until the fixture is destroyed.
    b2World world;
    b2Body* anchor = nullptr;
    b2Body* a = nullptr;
    b2Body* b = nullptr;
    b2Body* c = nullptr;
    PlotSamples samples;
};

TEST_F(PlotCsv, ABodyAJointAndTheWorldHaveTheirColumnsAndExactValues)
{
    PlotSelection selection;
    // Place 0 is a, not the anchor, which was made first but is not counted.
    selection.body = 0;
    selection.bodyName = "crate \"big\"";
    selection.joint = 0;
    selection.jointType = e_revoluteJoint;
    const std::vector<std::string> lines = Lines(PlotsCsv(samples, selection));
    ASSERT_EQ(lines.size(), 4u) << "a header and one row per frame";
    EXPECT_EQ(lines[0], "frame,step,body,name,x,y,angle,vx,vy,angular_velocity,speed,"
                        "kinetic_energy,joint,joint_name,joint_force_x,joint_force_y,"
                        "joint_torque,joint_motor_torque,joint_angle,world_kinetic_energy,"
                        "awake_bodies,touching_contacts,step_ms");
    // The trace's columns, in its order, with its meaning of the step.
    const std::string trace = "step,body,name,x,y,angle";
    EXPECT_EQ(lines[0].substr(std::string("frame,").size(), trace.size()), trace);

    // Split knows nothing of quotes; this works because the body's name holds no comma.
    const std::vector<std::string> last = Split(lines[3]);
    EXPECT_EQ(last[0], "12");
    EXPECT_EQ(last[1], "3");
    EXPECT_EQ(last[2], "0");
    // The name is wrapped in quotes and each quote inside it is doubled.
    EXPECT_EQ(last[3], "\"crate \"\"big\"\"\"");
    // Floats read back to the very values.
    const b2Vec2 p = a->GetPosition();
    EXPECT_EQ(FloatOf(last[4]), p.x);
    EXPECT_EQ(FloatOf(last[5]), p.y);
    EXPECT_EQ(FloatOf(last[6]), a->GetAngle());
    EXPECT_EQ(FloatOf(last[7]), a->GetLinearVelocity().x);
    EXPECT_EQ(FloatOf(last[9]), a->GetAngularVelocity());
    // Speed is computed rather than copied, so a few units of rounding are allowed here.
    EXPECT_FLOAT_EQ(FloatOf(last[10]), a->GetLinearVelocity().Length());
    EXPECT_EQ(last.size(), 23u);
}

TEST_F(PlotCsv, WhatAFrameLacksIsAnEmptyFieldAndUnselectedColumnsAreLeftOut)
{
    PlotSelection selection;
    selection.body = 2; // made in the last frame
    const std::vector<std::string> lines = Lines(PlotsCsv(samples, selection));
    EXPECT_EQ(lines[0], "frame,step,body,name,x,y,angle,vx,vy,angular_velocity,speed,"
                        "kinetic_energy,world_kinetic_energy,awake_bodies,touching_contacts,"
                        "step_ms");
    // Field 4 is x. Comparing the text tells a missing value from a real 0.
    EXPECT_EQ(Split(lines[1])[4], "") << "no third body in frame 10";
    EXPECT_EQ(FloatOf(Split(lines[3])[4]), c->GetPosition().x);

    // -1 selects no body, which leaves only the frame, step and world columns.
    selection.body = -1;
    const std::vector<std::string> world = Lines(PlotsCsv(samples, selection));
    EXPECT_EQ(world[0], "frame,step,world_kinetic_energy,awake_bodies,touching_contacts,step_ms");
    EXPECT_EQ(Split(world[3])[3], "3") << "three bodies awake";

    // A joint type without a motor or an angle has neither column.
    selection.joint = 0;
    // The world's joint is still a revolute one; the header follows the type given in the
    // selection.
    selection.jointType = e_weldJoint;
    EXPECT_EQ(Lines(PlotsCsv(samples, selection))[0],
              "frame,step,joint,joint_name,joint_force_x,joint_force_y,joint_torque,"
              "world_kinetic_energy,awake_bodies,touching_contacts,step_ms");
}

TEST(PlotCsvFile, IsWrittenNewNeverOverAFileAndLeavesNothingWhenItFails)
{
    TempFolder folder("plot-csv");
    const std::string path = folder.Path() + "/series.csv";
    std::string error;
    ASSERT_TRUE(WriteNewFile(path, "frame\n0\n", error)) << error;
    EXPECT_EQ(FileText(path), "frame\n0\n");

    EXPECT_FALSE(WriteNewFile(path, "other\n", error));
    EXPECT_NE(error.find("exists"), std::string::npos) << error;
    EXPECT_EQ(FileText(path), "frame\n0\n") << "the file that was there stays";

    EXPECT_FALSE(WriteNewFile(folder.Path() + "/no/such/folder/series.csv", "x\n", error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";

    {
        FileSizeLimit limit(16);
        ASSERT_TRUE(limit.Set());
        EXPECT_FALSE(WriteNewFile(folder.Path() + "/big.csv", std::string(4096, 'x'), error));
    }
    // The earlier failures were for other paths, so this name shows that the error was set anew.
    EXPECT_NE(error.find("big.csv"), std::string::npos) << error;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    {
        EXPECT_EQ(entry.path().filename(), "series.csv") << "nothing else left behind";
        ++files;
    }
    // The loop alone would also pass on an empty folder; the count proves that series.csv is still
    // there.
    EXPECT_EQ(files, 1u);
}

} // namespace
