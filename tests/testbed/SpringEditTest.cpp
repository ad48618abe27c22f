// A density edit in the inspector keeps the springs of the joints on that body at their
// frequency and damping ratio: the saved world says what was read, the simulation uses the
// stiffness those give for the new masses.

#include "Box2DCompat.h"
#include "Inspector.h"
#include "TestProbe.h"
#include "WorldFileTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{

class SpringEditTest : public FakeGlTest
{
};

TEST_F(SpringEditTest, DensityEditKeepsTheCarsSuspensionAtItsFrequency)
{
    std::unique_ptr<WorldFileTest> test(new WorldFileTest("example-worlds/car.json"));
    b2Body* car = test->Names().FindBody("car");
    ASSERT_NE(car, nullptr);
    b2WheelJoint* suspension =
        static_cast<b2WheelJoint*>(test->Names().FindJoint("rear suspension"));
    ASSERT_NE(suspension, nullptr);
    const float stiffness = suspension->GetStiffness();

    Inspector inspector;
    const auto density =
        std::find_if(FixtureFields().begin(), FixtureFields().end(),
                     [](const FixtureField& f) { return f.label == std::string("Density"); });
    ASSERT_NE(density, FixtureFields().end());
    inspector.Set(test.get(), car->GetFixtureList(), *density, b2Vec2(2.0f, 0.0f));
    inspector.EndEdit();

    EXPECT_GT(suspension->GetStiffness(), stiffness) << "a heavier car, a stiffer spring";
    WorldJsonSerializer reader(false);
    reader.SetMessageHandler([](const WorldJsonMessage&) {});
    std::unique_ptr<b2World, compat::WorldDeleter> saved(
        reader.StringToWorld(test->WorldText([](const WorldJsonMessage&) {})));
    ASSERT_NE(saved, nullptr);
    for (const char* name : {"rear suspension", "front suspension"})
    {
        SCOPED_TRACE(name);
        b2Joint* joint = reader.FindJoint(name);
        ASSERT_NE(joint, nullptr);
        const compat::Spring spring = compat::GetWheelSpring(static_cast<b2WheelJoint*>(joint));
        EXPECT_EQ(spring.frequencyHz, 4.0f);
        EXPECT_EQ(spring.dampingRatio, 0.7f);
    }
}

} // namespace
