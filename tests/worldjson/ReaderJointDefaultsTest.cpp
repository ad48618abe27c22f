// Joint members missing from a document read as 0, not as Box2D's definition defaults, also
// where the member beside them is given.

#include "Box2DCompat.h"
#include "ReaderSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

/// A static body 0 and dynamic bodies 1 and 2, then the given joints.
std::string WorldWithJoints(const std::string& joints)
{
    // Body 0 gives no "type" and is the static one; bodies 1 and 2 sit one unit to either side of
    // it. The text of `joints` goes between the brackets as it stands, so a case may pass several
    // objects separated by commas.
    return R"({"body": [{}, {"type": 2, "position": {"x": 1, "y": 0}},
        {"type": 2, "position": {"x": -1, "y": 0}}], "joint": [)" +
           joints + "]}";
}

TEST(ReaderJointDefaults, MissingMembersReadAsZero)
{
    struct Case
    {
        const char* name;
        const char* joints;
        int index; ///< of the joint to check in the reader's list
        // Casts the joint with static_cast, so the type of the entry at `index` has to match the
        // type the check casts to.
        std::function<void(b2Joint*)> check;
    };
    const Case cases[] = {
        {"distance without length: the shortest length Box2D takes, not 1",
         R"({"type": "distance", "bodyA": 0, "bodyB": 1})", 0,
         [](b2Joint* joint)
         { EXPECT_LT(static_cast<b2DistanceJoint*>(joint)->GetLength(), 0.01f); }},
        {"mouse with a frequency but no damping ratio: 0, not 0.7",
         R"({"type": "mouse", "bodyA": 0, "bodyB": 1, "frequency": 5, "maxForce": 10,
             "anchorB": {"x": 1, "y": 0}, "target": {"x": 1, "y": 1}})",
         0,
         [](b2Joint* joint)
         {
             const compat::Spring spring =
                 compat::GetMouseSpring(static_cast<b2MouseJoint*>(joint));
             // The frequency may differ by a few units in the last place; the damping ratio has to
             // be exactly 0.
             EXPECT_FLOAT_EQ(spring.frequencyHz, 5.0f);
             EXPECT_EQ(spring.dampingRatio, 0.0f);
         }},
        {"wheel with a frequency but no damping ratio: 0, not 0.7",
         R"({"type": "wheel", "bodyA": 0, "bodyB": 1, "localAxisA": {"x": 0, "y": 1},
             "springFrequency": 2})",
         0,
         [](b2Joint* joint)
         {
             const compat::Spring spring =
                 compat::GetWheelSpring(static_cast<b2WheelJoint*>(joint));
             EXPECT_FLOAT_EQ(spring.frequencyHz, 2.0f);
             EXPECT_EQ(spring.dampingRatio, 0.0f);
         }},
        {"gear without ratio: 0, not 1",
         R"({"type": "revolute", "bodyA": 0, "bodyB": 1},
            {"type": "revolute", "bodyA": 0, "bodyB": 2},
            {"type": "gear", "bodyA": 1, "bodyB": 2, "joint1": 0, "joint2": 1})",
         2, [](b2Joint* joint) { EXPECT_EQ(static_cast<b2GearJoint*>(joint)->GetRatio(), 0.0f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh serializer for each case, so that ReadJoints holds the joints of this text
        // alone.
        WorldJsonSerializer serializer(false);
        const reader_support::Read read =
            reader_support::ReadText(serializer, WorldWithJoints(c.joints));
        ASSERT_NE(read.world, nullptr) << read.output;
        // Guards the indexing below. In the gear case `index` is 2, behind the two revolute joints
        // the gear refers to, so at least three entries are needed.
        ASSERT_GT(serializer.ReadJoints().size(), size_t(c.index));
        b2Joint* joint = serializer.ReadJoints()[size_t(c.index)];
        ASSERT_NE(joint, nullptr) << read.output;
        // The joint belongs to the world that `read` owns, so the check has to run before `read`
        // goes out of scope.
        c.check(joint);
    }
}

} // namespace
