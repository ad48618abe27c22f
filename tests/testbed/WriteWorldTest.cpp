// Writing the test's world (a save, an undo snapshot) leaves the world as it was.

#include "TestProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class WriteWorldTest : public FakeGlTest
{
protected:
    std::vector<const b2Body*> Bodies() const
    {
        std::vector<const b2Body*> bodies;
        for (const b2Body* body = test.m_world->GetBodyList(); body != nullptr;
             body = body->GetNext())
        {
            bodies.push_back(body);
        }
        return bodies;
    }

    TestProbe test;
};

TEST_F(WriteWorldTest, ASnapshotDuringADragKeepsTheDragAndTheBodiesOrder)
{
    test.AddGround();
    test.AddBox({0.0f, 10.0f}, 1.0f);
    const std::string still = test.WorldText(nullptr);
    test.MouseDown({0.0f, 10.0f});
    ASSERT_NE(test.m_mouseJoint, nullptr);
    b2Joint* drag = test.m_mouseJoint;
    const std::vector<const b2Body*> bodies = Bodies();

    // The anchor and the mouse joint are not written: the text is that of the world without them.
    EXPECT_EQ(test.WorldText(nullptr), still);
    EXPECT_EQ(test.m_mouseJoint, drag);
    EXPECT_EQ(test.m_world->GetJointList(), drag);
    EXPECT_EQ(Bodies(), bodies);
    test.MouseMove({1.0f, 10.0f});
    EXPECT_EQ(static_cast<b2MouseJoint*>(drag)->GetTarget(), b2Vec2(1.0f, 10.0f));
}

} // namespace
