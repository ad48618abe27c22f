// The inspector's editing actions without a window: delete, duplicate, copy and paste, each one
// undo step that keeps the order of everything else, checked on the world's exact text.

#include "Inspector.h"
#include "TestProbe.h"

#include <memory>

namespace
{

/// Ground, three boxes, a pendulum joint ground-a, a hinge a-b, a slider ground-c and a gear
/// between the pendulum and the slider; `withA` false builds it without a and what joins it.
struct Scene
{
    Scene(TestProbe& test, bool withA = true)
    {
        b2World* world = test.World();
        ground = test.AddBox({0.0f, -10.0f}, 1.0f, b2_staticBody);
        a = withA ? test.AddBox({0.0f, 0.0f}, 0.5f) : nullptr;
        b = test.AddBox({2.0f, 0.0f}, 0.5f);
        c = test.AddBox({5.0f, 0.0f}, 0.25f);
        b2RevoluteJointDef revolute;
        if (withA)
        {
            revolute.Initialize(ground, a, b2Vec2(0.0f, 1.0f));
            pendulum = world->CreateJoint(&revolute);
            revolute.Initialize(a, b, b2Vec2(1.0f, 0.0f));
            hinge = world->CreateJoint(&revolute);
        }
        b2PrismaticJointDef prismatic;
        prismatic.Initialize(ground, c, b2Vec2(5.0f, 0.0f), b2Vec2(1.0f, 0.0f));
        slider = world->CreateJoint(&prismatic);
        if (withA)
        {
            b2GearJointDef gearDef;
            gearDef.bodyA = a;
            gearDef.bodyB = c;
            gearDef.joint1 = pendulum;
            gearDef.joint2 = slider;
            gearDef.ratio = 2.0f;
            gear = world->CreateJoint(&gearDef);
        }
    }

    b2Body *ground, *a, *b, *c;
    b2Joint* pendulum = nullptr;
    b2Joint* hinge = nullptr;
    b2Joint* slider = nullptr;
    b2Joint* gear = nullptr;
};

/// The world of `text` as the library reads it.
struct Reread
{
    explicit Reread(const std::string& text) : reader(false)
    {
        reader.SetMessageHandler([](const WorldJsonMessage&) {});
        world.reset(reader.StringToWorld(text));
    }
    const std::vector<b2Body*>& Bodies() const { return reader.ReadBodies(); }
    const std::vector<b2Joint*>& Joints() const { return reader.ReadJoints(); }

    WorldJsonSerializer reader;
    std::unique_ptr<b2World> world;
};

class InspectorEditTest : public FakeGlTest
{
protected:
    /// Undo, then redo, must give back exactly `before`, then exactly the text after the edit.
    void ExpectUndoAndRedo(const std::string& before)
    {
        const std::string after = test.WorldText(nullptr);
        ASSERT_TRUE(inspector.Undo(&test));
        EXPECT_EQ(test.WorldText(nullptr), before);
        ASSERT_TRUE(inspector.Redo(&test));
        EXPECT_EQ(test.WorldText(nullptr), after);
    }

    TestProbe test;
    Inspector inspector;
};

TEST_F(InspectorEditTest, DeleteTakesTheBodyWithItsJointsAndTheirGearsAndKeepsTheRestInOrder)
{
    Scene scene(test);
    test.Names().AssignName(scene.c, "slider box");
    const std::string before = test.WorldText(nullptr);
    inspector.Select(&test, scene.a);
    ASSERT_TRUE(inspector.DeleteSelection(&test));
    EXPECT_EQ(inspector.Selected(), nullptr);
    EXPECT_EQ(inspector.UndoDepth(), 1);

    // The same text as the scene built without the body: bodies, joints, names, order.
    TestProbe without;
    Scene expected(without, false);
    without.Names().AssignName(expected.c, "slider box");
    EXPECT_EQ(test.WorldText(nullptr), without.WorldText(nullptr));
    ExpectUndoAndRedo(before);
}

TEST_F(InspectorEditTest, DeletingTheBombLeavesTheTestNoPointerToIt)
{
    test.AddBox({0.0f, 0.0f}, 0.5f);
    test.LaunchBomb(b2Vec2(0.0f, 30.0f), b2Vec2(0.0f, 0.0f));
    inspector.Select(&test, test.m_bombBody);
    ASSERT_TRUE(inspector.DeleteSelection(&test));
    EXPECT_EQ(test.m_bombBody, nullptr);
    EXPECT_EQ(test.BodyCount(), 2); // the box and the anchor
    // The undo gives the bomb back as a body of the world (the test held none when the delete
    // was undone), as an undo gives back any body made after its snapshot.
    ASSERT_TRUE(inspector.Undo(&test));
    EXPECT_EQ(test.BodyCount(), 3);
}

TEST_F(InspectorEditTest, DuplicateAddsANamedCopyBesideTheSelectionAfterEverythingElse)
{
    Scene scene(test);
    test.Names().AssignName(scene.b, "crate");
    test.Names().AssignName(scene.b->GetFixtureList(), "lid");
    scene.b->SetTransform(scene.b->GetPosition(), 0.25f);
    // Right of the original by the width of its turned box and the gap.
    b2AABB box;
    scene.b->GetFixtureList()->GetShape()->ComputeAABB(&box, scene.b->GetTransform(), 0);
    const float shift = box.upperBound.x - box.lowerBound.x + k_duplicateGap;
    const std::string before = test.WorldText(nullptr);
    inspector.Select(&test, scene.b);
    ASSERT_TRUE(inspector.DuplicateSelection(&test)); // the world's objects are new ones now

    b2Body* copy = inspector.Selected();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(test.Names().NameOf(copy), "crate");
    EXPECT_EQ(test.Names().NameOf(copy->GetFixtureList()), "lid");
    EXPECT_EQ(copy->GetAngle(), 0.25f);
    EXPECT_EQ(copy->GetJointList(), nullptr); // the hinge joins a, which was not selected
    EXPECT_FLOAT_EQ(copy->GetPosition().x, 2.0f + shift);
    EXPECT_EQ(copy->GetPosition().y, 0.0f);

    Reread after(test.WorldText(nullptr));
    Reread original(before);
    ASSERT_EQ(after.Bodies().size(), original.Bodies().size() + 1);
    EXPECT_EQ(after.Joints().size(), original.Joints().size());
    EXPECT_EQ(after.Bodies().back()->GetPosition(), copy->GetPosition()); // the last body
    ExpectUndoAndRedo(before);
}

// Copy two joined bodies of one world and paste them into another that has bodies, joints and a
// gear: the pasted joints join the pasted bodies, and a pasted gear its pasted joints.
TEST_F(InspectorEditTest, APasteIntoAnotherWorldKeepsTheFragmentsJointsAmongItsBodies)
{
    TestProbe source;
    Scene from(source);
    const std::string fragment = WorldFragment(&source, {from.a, from.b, from.c, from.ground});
    const std::string pair = WorldFragment(&source, {from.a, from.b});
    EXPECT_EQ(Reread(pair).Joints().size(), 1u); // only the hinge lies within the pair

    Scene scene(test);
    const std::string before = test.WorldText(nullptr);
    inspector.SetClipboard(fragment);
    ASSERT_TRUE(inspector.PasteAt(&test, b2Vec2(100.0f, 50.0f)));
    EXPECT_TRUE(inspector.Problem().empty()) << inspector.Problem();

    Reread after(test.WorldText(nullptr));
    ASSERT_EQ(after.Bodies().size(), 8u);
    ASSERT_EQ(after.Joints().size(), 8u);
    const auto place = [&](const b2Body* body)
    {
        const auto& bodies = after.Bodies();
        return int(std::find(bodies.begin(), bodies.end(), body) - bodies.begin());
    };
    // The world's objects first, as before; the fragment's after them, gears last.
    for (size_t j = 0; j < 3; ++j)
    {
        EXPECT_LT(place(after.Joints()[j]->GetBodyA()), 4);
        EXPECT_GE(place(after.Joints()[j + 3]->GetBodyA()), 4);
    }
    auto* gear = static_cast<b2GearJoint*>(after.Joints()[7]);
    ASSERT_EQ(gear->GetType(), e_gearJoint);
    EXPECT_EQ(gear->GetJoint1(), after.Joints()[3]);
    EXPECT_EQ(gear->GetJoint2(), after.Joints()[5]);
    // Moved as a whole: the centre of the origins (x from 0 to 5, y from -10 to 0) at the point.
    EXPECT_EQ(after.Bodies()[4]->GetPosition(), b2Vec2(97.5f, 45.0f));
    EXPECT_EQ(after.Bodies()[7]->GetPosition(), b2Vec2(102.5f, 55.0f));
    EXPECT_EQ(inspector.Selected()->GetPosition(), b2Vec2(97.5f, 45.0f)); // the first pasted
    ExpectUndoAndRedo(before);
}

TEST_F(InspectorEditTest, CopyThenPasteInAnotherTestAfterASwitchAndPulleyAnchorsMoveAlong)
{
    TestProbe source;
    b2Body* left = source.AddBox({-2.0f, 0.0f}, 0.5f);
    b2Body* right = source.AddBox({2.0f, 0.0f}, 0.5f);
    b2PulleyJointDef pulley;
    pulley.Initialize(left, right, b2Vec2(-2.0f, 5.0f), b2Vec2(2.0f, 5.0f), b2Vec2(-2.0f, 0.0f),
                      b2Vec2(2.0f, 0.0f), 1.0f);
    source.World()->CreateJoint(&pulley);
    inspector.Select(&source, left);
    EXPECT_TRUE(inspector.CopySelection(&source)); // the left box alone: no joint
    EXPECT_EQ(Reread(inspector.Clipboard()).Joints().size(), 0u);
    inspector.SetClipboard(WorldFragment(&source, {left, right}));

    inspector.Follow(&test); // another test: the history goes, the clipboard stays
    ASSERT_TRUE(inspector.PasteAt(&test, b2Vec2(10.0f, 0.0f)));
    b2Joint* joint = test.World()->GetJointList();
    ASSERT_NE(joint, nullptr);
    ASSERT_EQ(joint->GetType(), e_pulleyJoint);
    auto* pasted = static_cast<b2PulleyJoint*>(joint);
    EXPECT_EQ(pasted->GetGroundAnchorA(), b2Vec2(8.0f, 5.0f));
    EXPECT_EQ(pasted->GetGroundAnchorB(), b2Vec2(12.0f, 5.0f));
    EXPECT_EQ(pasted->GetBodyA()->GetPosition(), b2Vec2(8.0f, 0.0f));
    ASSERT_TRUE(inspector.Undo(&test));
    EXPECT_EQ(test.World()->GetJointList(), nullptr);
    EXPECT_EQ(test.BodyCount(), 1); // the anchor
}

// What cannot be pasted changes nothing, adds no undo step and says why in one line.
TEST_F(InspectorEditTest, AFragmentThatDoesNotReadWholeIsNotPasted)
{
    TestProbe source;
    source.AddBox({0.0f, 0.0f}, 0.5f);
    const std::string box = WorldFragment(&source, {source.World()->GetBodyList()});
    const struct
    {
        std::string fragment;
        b2Vec2 at;
    } cases[] = {
        {"not json", {0, 0}},
        {"[1, 2]", {0, 0}},
        {"{}", {0, 0}},
        {R"({"body": []})", {0, 0}},
        {R"({"body": [{"type": 2, "position": {"x": 0, "y": 0}}], "joint": 3})", {0, 0}},
        {R"({"body": [{"type": 2, "position": {"x": 0, "y": 0}}],
             "joint": [{"type": "revolute", "bodyA": 0, "bodyB": 5}]})",
         {0, 0}},
        {R"({"body": [{"type": 7, "position": {"x": 0, "y": 0}}]})", {0, 0}},
        {box, {3000.0f, 0.0f}},
    };
    Scene scene(test);
    inspector.Select(&test, scene.b);
    inspector.Rotate(&test, 1);
    const std::string before = test.WorldText(nullptr);
    for (const auto& c : cases)
    {
        inspector.SetClipboard(c.fragment);
        EXPECT_FALSE(inspector.PasteAt(&test, c.at)) << c.fragment;
        EXPECT_EQ(inspector.Problem().rfind("Not pasted: ", 0), 0u) << inspector.Problem();
        EXPECT_EQ(inspector.Problem().find('\n'), std::string::npos) << inspector.Problem();
        EXPECT_EQ(test.WorldText(nullptr), before) << c.fragment;
        EXPECT_EQ(inspector.UndoDepth(), 1) << c.fragment;
        EXPECT_EQ(inspector.Selected(), scene.b) << c.fragment;
    }
    inspector.SetClipboard(box);
    EXPECT_TRUE(inspector.PasteAt(&test, b2Vec2(2000.0f, 0.0f))); // just within the limits
}

TEST_F(InspectorEditTest, NothingSelectedNothingHeldDoesNothing)
{
    Scene scene(test);
    const std::string before = test.WorldText(nullptr);
    EXPECT_FALSE(inspector.DeleteSelection(&test));
    EXPECT_FALSE(inspector.DuplicateSelection(&test));
    EXPECT_FALSE(inspector.CopySelection(&test));
    EXPECT_FALSE(inspector.PasteAt(&test, b2Vec2(0.0f, 0.0f)));
    EXPECT_TRUE(inspector.Problem().empty());
    EXPECT_EQ(inspector.UndoDepth(), 0);
    EXPECT_EQ(test.WorldText(nullptr), before);
}

} // namespace
