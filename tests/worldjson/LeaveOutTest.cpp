// What the writer is told to leave out: not written, no index taken, and the world untouched.

#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

/// A ground, two boxes hinged together, and optionally what a program adds of its own: an
/// anchor body before the scene's, and a mouse joint from it that holds box B.
struct HingedBoxes
{
    explicit HingedBoxes(bool withAnchor) : world(b2Vec2(0.0f, -10.0f))
    {
        b2BodyDef def;
        if (withAnchor)
        {
            anchor = world.CreateBody(&def);
        }
        ground = world.CreateBody(&def);
        def.type = b2_dynamicBody;
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        def.position.Set(0.0f, 2.0f);
        a = world.CreateBody(&def);
        a->CreateFixture(&box, 1.0f);
        def.position.Set(1.0f, 2.0f);
        b = world.CreateBody(&def);
        b->CreateFixture(&box, 1.0f);
        b2RevoluteJointDef hinge;
        hinge.Initialize(a, b, b2Vec2(0.5f, 2.0f));
        world.CreateJoint(&hinge);
        if (withAnchor)
        {
            b2MouseJointDef drag;
            drag.bodyA = anchor;
            drag.bodyB = b;
            drag.target.Set(1.0f, 2.0f);
            drag.maxForce = 100.0f;
            mouse = world.CreateJoint(&drag);
        }
    }

    /// The world's bodies and joints, in its lists' order.
    std::vector<const void*> Entries() const
    {
        std::vector<const void*> entries;
        for (const b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
        {
            entries.push_back(body);
        }
        for (const b2Joint* joint = world.GetJointList(); joint != nullptr;
             joint = joint->GetNext())
        {
            entries.push_back(joint);
        }
        return entries;
    }

    b2World world;
    b2Body* anchor = nullptr;
    b2Body* ground = nullptr;
    b2Body* a = nullptr;
    b2Body* b = nullptr;
    b2Joint* mouse = nullptr;
};

std::vector<std::string> Said(WorldJsonSerializer& writer, b2World* world, std::string* text)
{
    std::vector<std::string> said;
    writer.SetMessageHandler([&said](const WorldJsonMessage& message)
                             { said.push_back(message.text); });
    *text = writer.WorldToString(world);
    return said;
}

TEST(LeaveOut, WritesTheWorldAsIfWhatIsLeftOutWereNotThereAndChangesNothing)
{
    for (const bool keepOrder : {false, true})
    {
        HingedBoxes plain(false);
        WorldJsonSerializer plainWriter(false);
        plainWriter.m_keepOrder = keepOrder;
        const std::string expected = plainWriter.WorldToString(&plain.world);

        HingedBoxes scene(true);
        const std::vector<const void*> before = scene.Entries();
        WorldJsonSerializer writer(false);
        writer.m_keepOrder = keepOrder;
        writer.LeaveOut(scene.anchor);
        writer.LeaveOut(scene.mouse);
        std::string text;
        EXPECT_EQ(Said(writer, &scene.world, &text), std::vector<std::string>());
        EXPECT_EQ(text, expected) << "keepOrder " << keepOrder;
        EXPECT_EQ(writer.WrittenIndex(scene.anchor), -1);
        EXPECT_EQ(writer.WrittenIndex(scene.mouse), -1);
        EXPECT_EQ(writer.WrittenBodyCount(), 3u);
        EXPECT_EQ(writer.WrittenJointCount(), 1u);
        // The tree agrees, and the world is as it was.
        EXPECT_EQ(writer.WorldToValue(&scene.world), plainWriter.WorldToValue(&plain.world));
        EXPECT_EQ(scene.Entries(), before);
    }
}

TEST(LeaveOut, AJointOnABodyLeftOutIsLeftOutWithAMessageUnlessItIsLeftOutItself)
{
    HingedBoxes scene(true);
    WorldJsonSerializer writer(false);
    writer.m_keepOrder = true;
    writer.LeaveOut(scene.a);
    std::string text;
    // Box B is indexed after the bodies written before it, the anchor and the ground.
    EXPECT_EQ(Said(writer, &scene.world, &text),
              std::vector<std::string>{"joint 0 joins a body left out, not written"});
    EXPECT_EQ(writer.WrittenJointCount(), 1u) << "the mouse joint";
    EXPECT_EQ(writer.WrittenIndex(scene.b), 2);

    writer.LeaveOut(scene.world.GetJointList()->GetNext()); // the hinge, made first
    EXPECT_EQ(Said(writer, &scene.world, &text), std::vector<std::string>());
}

TEST(LeaveOut, ClearingWritesEverythingAgain)
{
    HingedBoxes scene(true);
    WorldJsonSerializer writer(true);
    const std::string whole = writer.WorldToString(&scene.world);
    writer.LeaveOut(scene.anchor);
    writer.LeaveOut(scene.mouse);
    EXPECT_TRUE(writer.IsLeftOut(scene.anchor));
    EXPECT_NE(writer.WorldToString(&scene.world), whole);
    writer.ClearLeftOut();
    EXPECT_FALSE(writer.IsLeftOut(scene.mouse));
    EXPECT_EQ(writer.WorldToString(&scene.world), whole);
    EXPECT_EQ(writer.WrittenBodyCount(), 4u);
}

} // namespace
