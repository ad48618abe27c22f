// The inspector without a window: selection, moving and turning, every editable field reaching
// Box2D and the saved text, clamping to the reader's limits, undo and redo.

#include "Inspector.h"
#include "Box2DCompat.h"
#include "InspectorRunFixture.h"
#include "ParticlesProbe.h"
#include "Recording.h"
#include "ShellFixture.h"
#include "TempFolder.h"
#include "TestProbe.h"
#include "WorldFileTest.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

// The world JSON library's limits, which the inspector's edits keep to.
using worldjson::k_maxAngle;
using worldjson::k_maxFactor;
using worldjson::k_maxForce;
using worldjson::k_maxLength;
using worldjson::k_maxMass;
using worldjson::k_maxRate;
using worldjson::k_maxSpeed;
using worldjson::k_minFrequency;
using worldjson::k_minInertia;
using worldjson::k_minMass;
using worldjson::k_minRatio;

namespace
{

// Reach of a click in metres for the selection tests. The points are laid out around it: (3,
// -5.05) is 0.05 m from the ground's edge and hits it, while (3, -4) is a full metre above and
// hits nothing.
constexpr float k_tolerance = 0.1f;

/// The world of `text` read back, with the reader that holds its names; fails on any message.
struct Reread
{
    explicit Reread(const std::string& text) : reader(false)
    {
        // The handler has to be in place before StringToWorld runs, since messages arrive during
        // the read. It captures this, so a Reread must stay where it was built.
        reader.SetMessageHandler(
            [&](const WorldJsonMessage& m)
            {
                // Notes and warnings change nothing the reader builds.
                if (m.kind != WorldJsonMessage::e_note && m.kind != WorldJsonMessage::e_warning)
                {
                    // Only kinds other than notes and warnings land here, so an empty list means
                    // the reader took the whole text without dropping or refusing anything it
                    // reports as more serious.
                    messages.push_back(m.text);
                }
            });
        // The world is null when the text could not be read, which is why the tests assert on it
        // before they ask for a body or joint.
        world.reset(reader.StringToWorld(text));
    }
    // Places are those PlaceOf and JointPlaceOf compute from the live world. A place outside the
    // list fails in at() instead of reading past the end.
    b2Body* Body(int i) const { return reader.ReadBodies().at(size_t(i)); }
    b2Joint* Joint(int i) const { return reader.ReadJoints().at(size_t(i)); }

    // Members are destroyed in reverse order, so the world goes first, then the messages, and the
    // reader that writes to them last.
    WorldJsonSerializer reader;
    std::vector<std::string> messages;
    std::unique_ptr<b2World> world;
};

/// The place a body's text takes among the bodies written: oldest first, the anchor left out.
int PlaceOf(Test& test, const b2Body* body)
{
    // Box2D puts a new body at the head of its list, so the bodies reached through GetNext are the
    // older ones and their count is the place. With ground, crate and lost added in that order,
    // crate has ground behind it, so its place is 1; an anchor further down adds 0.
    int place = 0;
    for (const b2Body* b = body->GetNext(); b != nullptr; b = b->GetNext())
    {
        place += b == test.AnchorBody() ? 0 : 1;
    }
    return place;
}

/// The place of a joint in the text: oldest first, gear joints after the others.
int JointPlaceOf(Test& test, const b2Joint* joint)
{
    // Gears and other joints are numbered as two groups. For a gear the first loop counts the
    // joints of the other group, wherever they stand in the list; for another joint that loop adds
    // nothing. In JointScene the wheel, third to be made, gets 2, and the gear gets 8 from the
    // eight joints that are not gears.
    const bool gear = joint->GetType() == e_gearJoint;
    int place = 0;
    for (b2Joint* j = test.World()->GetJointList(); j != nullptr; j = j->GetNext())
    {
        // A gear comes after every other joint.
        place += gear && j->GetType() != e_gearJoint ? 1 : 0;
    }
    for (const b2Joint* j = joint->GetNext(); j != nullptr; j = j->GetNext())
    {
        // Both sides are flags, so this counts an older joint just when it belongs to the same
        // group as the one asked for.
        place += (j->GetType() == e_gearJoint) == gear ? 1 : 0;
    }
    return place;
}

// Finds a field by the text of its label, so tests do not depend on the order of the field lists.
// An unknown label records a failure and yields the first field, so the test goes on but is marked
// failed; the list must therefore not be empty.
template <typename Fields> const auto& FieldNamed(const Fields& fields, const std::string& label)
{
    for (const auto& field : fields)
    {
        if (label == field.label)
        {
            return field;
        }
    }
    ADD_FAILURE() << "no field " << label;
    return fields.front();
}

// Each test gets a probe and an inspector of its own. The event tests go through
// ApplyInspectorEvent, which works on the global g_inspector, so that one is cleared after each
// test as well.
class InspectorTest : public FakeGlTest
{
protected:
    void TearDown() override
    {
        // Both inspectors are reset while the probe's world still exists, before the base class
        // tears down and the members are destroyed.
        inspector.Reset();
        g_inspector.Reset();
        FakeGlTest::TearDown();
    }

    /// Sets a body field by its label through the inspector.
    FieldValue SetBody(b2Body* body, const std::string& label, const FieldValue& value)
    {
        // Set returns the value that was really stored, after any clamping, and the clamping tests
        // compare it. Closing the edit straight away makes each call a step of its own, which the
        // undo tests count on.
        const FieldValue set = inspector.Set(&test, body, FieldNamed(BodyFields(), label), value);
        inspector.EndEdit();
        return set;
    }

    // Declared before the inspector and so destroyed after it: the world outlives whatever the
    // inspector refers to.
    TestProbe test;
    Inspector inspector;
};

// ---------------------------------------------------------------------------------------------
// Selection

TEST_F(InspectorTest, CtrlClickSelectsABodyOfEveryTypeAndEmptySpaceClears)
{
    b2Body* fixed = test.AddBox({-5.0f, 0.0f}, 1.0f, b2_staticBody);
    b2Body* moving = test.AddBox({0.0f, 0.0f}, 1.0f, b2_kinematicBody);
    b2Body* free = test.AddBox({5.0f, 0.0f}, 1.0f, b2_dynamicBody);
    // A default body definition is static. An edge has no inside, so this body can only be hit
    // through the tolerance, unlike the boxes, which are hit by containing the point.
    b2BodyDef groundDef;
    b2Body* ground = test.World()->CreateBody(&groundDef);
    b2EdgeShape edge;
    compat::SetEdge(edge, b2Vec2(-20.0f, -5.0f), b2Vec2(20.0f, -5.0f));
    ground->CreateFixture(&edge, 0.0f);

    // The boxes reach 1 m from their centres, so (0.9, -0.9) is just inside a corner of the middle
    // one. The point (3, -4) falls in the gap between the boxes that end at x = 1 and begin at x =
    // 4.
    const struct
    {
        b2Vec2 point;
        b2Body* selected;
    } cases[] = {
        {{-5.2f, 0.3f}, fixed},   {{0.9f, -0.9f}, moving},  {{5.0f, 0.0f}, free},
        {{3.0f, -5.05f}, ground}, {{3.0f, -4.0f}, nullptr}, {{30.0f, 30.0f}, nullptr},
    };
    for (const auto& c : cases)
    {
        // Starting from a selected body makes the null cases mean something: the second click has
        // to clear it. In the case at (5, 0) both clicks hit the same lone body, which must stay
        // selected rather than be cycled away.
        inspector.SelectAt(&test, b2Vec2(5.0f, 0.0f), k_tolerance); // something selected before
        inspector.SelectAt(&test, c.point, k_tolerance);
        EXPECT_EQ(inspector.Selected(), c.selected) << c.point.x << ", " << c.point.y;
    }
    // The anchor body has no fixture and is never under the pointer.
    for (b2Body* body : Inspector::BodiesAt(&test, test.AnchorBody()->GetPosition(), 1.0f))
    {
        EXPECT_NE(body, test.AnchorBody());
    }
}

// One point is made to lie inside two boxes and just outside a third. BodiesAt gives the order,
// and repeated clicks at that point must walk through that same order and wrap round.
TEST_F(InspectorTest, CtrlClicksOnOverlappingBodiesCycleThroughThemInsideFirst)
{
    b2Body* low = test.AddBox({0.0f, 0.0f}, 1.0f, b2_staticBody);
    b2Body* high = test.AddBox({0.5f, 0.0f}, 1.0f);
    // The centre comes to 1.45, so the left side is at 0.95. That is 0.05 m from the point at 0.9:
    // outside the box but within the tolerance of 0.1.
    b2Body* nearOnly = test.AddBox({1.4f + 0.5f * k_tolerance, 0.0f}, 0.5f);
    const std::vector<b2Body*> under = Inspector::BodiesAt(&test, b2Vec2(0.9f, 0.0f), k_tolerance);
    ASSERT_EQ(under.size(), 3u);
    EXPECT_EQ(under.back(), nearOnly); // only near it: after the bodies that contain the point

    std::vector<b2Body*> picked;
    // Four clicks on three bodies, so that the last one shows the cycle starting again at the
    // first body.
    for (int i = 0; i < 4; ++i)
    {
        inspector.SelectAt(&test, b2Vec2(0.9f, 0.0f), k_tolerance);
        picked.push_back(inspector.Selected());
    }
    EXPECT_EQ(picked, (std::vector<b2Body*>{under[0], under[1], nearOnly, under[0]}));
    // Which of the two containing boxes comes first is left open; the test only asks that both
    // come before the one that is merely near.
    EXPECT_TRUE((under[0] == low && under[1] == high) || (under[0] == high && under[1] == low));
}

// ---------------------------------------------------------------------------------------------
// Move and turn

TEST_F(InspectorTest, CtrlDragMovesTheBodyByThePointersMotionAsOneUndoStep)
{
    for (const b2BodyType type : {b2_staticBody, b2_kinematicBody, b2_dynamicBody})
    {
        b2Body* body = test.AddBox({2.0f, 3.0f}, 1.0f, type);
        // Box2D ignores a velocity given to a static body, so what the body ends up with is read
        // back below rather than assumed.
        body->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
        if (type != b2_staticBody)
        {
            // Putting a body to sleep also zeroes its velocity in Box2D. The sleep therefore comes
            // before the velocity is read, and the move must wake the body without giving it any
            // speed.
            body->SetAwake(false);
        }
        const b2Vec2 velocity = body->GetLinearVelocity();
        inspector.SelectAt(&test, b2Vec2(2.5f, 3.5f), k_tolerance);
        ASSERT_EQ(inspector.Selected(), body);
        const int depth = inspector.UndoDepth();
        // The grab is half a metre off the centre on both axes. The body must keep that offset
        // instead of jumping its centre to the pointer.
        inspector.BeginMove(b2Vec2(2.5f, 3.5f));
        inspector.MoveTo(&test, b2Vec2(3.5f, 3.0f));
        // Only the whole motion from the grab counts: (6.5 - 2.5, 1.5 - 3.5) is (4, -2), which
        // takes the body from (2, 3) to (6, 1). The two MoveTo calls between BeginMove and EndMove
        // make a single undo step.
        inspector.MoveTo(&test, b2Vec2(6.5f, 1.5f));
        inspector.EndMove();
        EXPECT_FLOAT_EQ(body->GetPosition().x, 6.0f);
        EXPECT_FLOAT_EQ(body->GetPosition().y, 1.0f);
        EXPECT_EQ(body->GetLinearVelocity(), velocity);
        // A moving body has to wake, or it would hang asleep at its new place; a static body is
        // never awake in Box2D.
        EXPECT_EQ(body->IsAwake(), type != b2_staticBody);
        EXPECT_EQ(inspector.UndoDepth(), depth + 1);
        // The body goes before the next type is tried, because that box is made at the same spot
        // and a click would find both. The reset then drops the selection of the destroyed body.
        test.World()->DestroyBody(body);
        inspector.Reset();
    }
}

TEST_F(InspectorTest, CtrlWheelTurnsAboutTheCentreOfMassFiveDegreesANotch)
{
    b2Body* body = test.AddBox({1.0f, 1.0f}, 0.5f);
    b2MassData mass;
    body->GetMassData(&mass);
    // With the centre of mass a quarter metre from the origin, a turn about the origin would swing
    // the centre away. The checks below hold only when the turn is made about the centre and the
    // origin moves instead.
    mass.center.Set(0.25f, 0.0f); // centre away from the origin
    body->SetMassData(&mass);
    const b2Vec2 center = body->GetWorldCenter();
    EXPECT_FALSE(inspector.Rotate(&test, 1)); // nothing selected
    inspector.Select(&test, body);
    EXPECT_TRUE(inspector.Rotate(&test, 1));
    EXPECT_TRUE(inspector.Rotate(&test, 1));
    // The notches add up to 1 + 1 - 3 = -1, so the angle ends at -5 degrees. Three notches in one
    // call are one undo step, and the refused call before the selection left none, which gives the
    // depth of 3.
    EXPECT_TRUE(inspector.Rotate(&test, -3));
    EXPECT_NEAR(body->GetAngle(), -5.0f * b2_pi / 180.0f, 1e-6f);
    EXPECT_NEAR(body->GetWorldCenter().x, center.x, 1e-5f);
    EXPECT_NEAR(body->GetWorldCenter().y, center.y, 1e-5f);
    EXPECT_EQ(inspector.UndoDepth(), 3); // one step a notch
}

// ---------------------------------------------------------------------------------------------
// Fields: each reaches Box2D and the saved text

/// One edit: the field's label, the value given, and what Box2D must then say.
template <typename Object> struct FieldCase
{
    const char* label;
    // Numbers and flags are given in x with y left at 0; a flag is 1 or 0. Only vector fields use
    // both parts.
    b2Vec2 value;
    // Runs twice, on the edited object and on its counterpart read back from the text, so it must
    // look only at the object it is given.
    std::function<bool(Object*)> holds;
};

// Each case edits a fresh body, checks the live object, then writes the world, reads it back and
// checks the body at the same place there.
TEST_F(InspectorTest, EveryBodyFieldReachesBox2DAndTheSavedText)
{
    // The numbers are ones a float holds exactly, such as 0.75 and 0.125, so the checks can use ==
    // even after the trip through the text. Each also differs from what a new box has, so an edit
    // that did nothing would show.
    const FieldCase<b2Body> cases[] = {
        {"Position",
         {3.0f, -4.0f},
         [](b2Body* b) { return b->GetPosition() == b2Vec2(3.0f, -4.0f); }},
        {"Angle (rad)", {0.75f, 0}, [](b2Body* b) { return b->GetAngle() == 0.75f; }},
        {"Linear velocity",
         {2.0f, 5.0f},
         [](b2Body* b) { return b->GetLinearVelocity() == b2Vec2(2.0f, 5.0f); }},
        {"Angular velocity",
         {-1.5f, 0},
         [](b2Body* b) { return b->GetAngularVelocity() == -1.5f; }},
        {"Awake", {0, 0}, [](b2Body* b) { return !b->IsAwake(); }},
        {"Fixed rotation", {1, 0}, [](b2Body* b) { return b->IsFixedRotation(); }},
        {"Bullet", {1, 0}, [](b2Body* b) { return b->IsBullet(); }},
        {"Gravity scale", {-0.5f, 0}, [](b2Body* b) { return b->GetGravityScale() == -0.5f; }},
        {"Linear damping", {0.25f, 0}, [](b2Body* b) { return b->GetLinearDamping() == 0.25f; }},
        {"Angular damping",
         {0.125f, 0},
         [](b2Body* b) { return b->GetAngularDamping() == 0.125f; }},
    };
    // Ties the table to the inspector's list: a field added to BodyFields without a case here
    // fails the test.
    EXPECT_EQ(BodyFields().size(), std::size(cases));
    for (const auto& c : cases)
    {
        b2Body* body = test.AddBox({0.0f, 0.0f}, 0.5f);
        SetBody(body, c.label, c.value);
        EXPECT_TRUE(c.holds(body)) << c.label << " in Box2D";
        const Reread saved(test.WorldText(nullptr));
        ASSERT_TRUE(saved.world) << c.label;
        // The text after << is evaluated only when the check fails, so front() is reached only
        // when there is a message to show.
        EXPECT_TRUE(saved.messages.empty()) << c.label << ": " << saved.messages.front();
        EXPECT_TRUE(c.holds(saved.Body(PlaceOf(test, body)))) << c.label << " in the text";
        test.World()->DestroyBody(body);
    }
}

// Works like the body test, but finds the fixture through its body's place. Each box has one
// fixture, so the head of the fixture list is the edited one.
TEST_F(InspectorTest, EveryFixtureFieldReachesBox2DAndTheSavedText)
{
    // Density checks the mass too, because Box2D's SetDensity leaves the body's mass as it was
    // until the mass data are reset. On a box of 1 square metre a density of 4 must give a mass of
    // 4.
    const FieldCase<b2Fixture> cases[] = {
        {"Density",
         {4.0f, 0},
         [](b2Fixture* f) { return f->GetDensity() == 4.0f && f->GetBody()->GetMass() == 4.0f; }},
        {"Friction", {0.75f, 0}, [](b2Fixture* f) { return f->GetFriction() == 0.75f; }},
        {"Restitution", {0.5f, 0}, [](b2Fixture* f) { return f->GetRestitution() == 0.5f; }},
        {"Sensor", {1, 0}, [](b2Fixture* f) { return f->IsSensor(); }},
        {"Category bits",
         {0x0104, 0},
         [](b2Fixture* f) { return f->GetFilterData().categoryBits == 0x0104; }},
        {"Mask bits",
         {0xF00F, 0},
         [](b2Fixture* f) { return f->GetFilterData().maskBits == 0xF00F; }},
    };
    EXPECT_EQ(FixtureFields().size(), std::size(cases));
    for (const auto& c : cases)
    {
        b2Body* body = test.AddBox({0.0f, 0.0f}, 0.5f); // 1 m^2: mass = density
        b2Fixture* fixture = body->GetFixtureList();
        // The edit is not closed here: a value has to reach Box2D and the saved text as soon as
        // Set returns, while the edit is still open.
        inspector.Set(&test, fixture, FieldNamed(FixtureFields(), c.label), c.value);
        EXPECT_TRUE(c.holds(fixture)) << c.label << " in Box2D";
        const Reread saved(test.WorldText(nullptr));
        ASSERT_TRUE(saved.world);
        EXPECT_TRUE(saved.messages.empty()) << c.label;
        EXPECT_TRUE(c.holds(saved.Body(PlaceOf(test, body))->GetFixtureList()))
            << c.label << " in the text";
        test.World()->DestroyBody(body);
    }
}

/// Two boxes joined by each joint kind the inspector edits, and a gear between the first two.
struct JointScene
{
    // The joints share one static ground as body A and each gets a box of its own, except the
    // gear, which ties two of those boxes. The boxes are 1 m wide and 3 m apart, so they do not
    // touch. The order of creation is the order in the text, so a joint added in the middle shifts
    // the places of the later ones.
    explicit JointScene(TestProbe& test)
    {
        b2World* world = test.World();
        ground = test.AddBox({0.0f, -10.0f}, 1.0f, b2_staticBody);
        const auto box = [&](float x) { return test.AddBox({x, 0.0f}, 0.5f); };

        b2RevoluteJointDef revoluteDef;
        revoluteDef.Initialize(ground, box(0.0f), b2Vec2(0.0f, 0.0f));
        revolute = world->CreateJoint(&revoluteDef);
        b2PrismaticJointDef prismaticDef;
        prismaticDef.Initialize(ground, box(3.0f), b2Vec2(3.0f, 0.0f), b2Vec2(1.0f, 0.0f));
        prismatic = world->CreateJoint(&prismaticDef);
        b2WheelJointDef wheelDef;
        wheelDef.Initialize(ground, box(6.0f), b2Vec2(6.0f, 0.0f), b2Vec2(0.0f, 1.0f));
        compat::SetWheelSpring(wheelDef, {4.0f, 0.7f});
        wheel = world->CreateJoint(&wheelDef);

        b2DistanceJointDef rigidDef;
        rigidDef.Initialize(ground, box(9.0f), b2Vec2(0.0f, -10.0f), b2Vec2(9.0f, 0.0f));
        // Initialize sets the length from the two anchors, here the root of 81 + 100, about 13.45.
        // An empty spring makes the joint rigid, so the inspector offers its length but no spring
        // fields.
        compat::SetDistance(rigidDef, rigidDef.length, {});
        rigid = world->CreateJoint(&rigidDef);
        b2DistanceJointDef softDef;
        softDef.Initialize(ground, box(12.0f), b2Vec2(0.0f, -10.0f), b2Vec2(12.0f, 0.0f));
        compat::SetDistance(softDef, softDef.length, {2.0f, 0.5f});
        soft = world->CreateJoint(&softDef);
        b2DistanceJointDef ropeDef;
        ropeDef.Initialize(ground, box(15.0f), b2Vec2(0.0f, -10.0f), b2Vec2(15.0f, 0.0f));
        // The anchors start the root of 225 + 100 apart, about 18.03, so a rope of 20 is slack at
        // first.
        compat::SetRope(ropeDef, 20.0f);
        rope = world->CreateJoint(&ropeDef);

        b2FrictionJointDef frictionDef;
        frictionDef.Initialize(ground, box(18.0f), b2Vec2(18.0f, 0.0f));
        friction = world->CreateJoint(&frictionDef);
        b2MouseJointDef mouseDef;
        // A mouse joint definition has no Initialize, so its bodies are set by hand. The target is
        // the box's own centre, so the joint does not pull at the start.
        mouseDef.bodyA = ground;
        mouseDef.bodyB = box(21.0f);
        mouseDef.target = b2Vec2(21.0f, 0.0f);
        mouseDef.maxForce = 100.0f;
        compat::SetMouseSpring(mouseDef, {5.0f, 0.7f});
        mouse = world->CreateJoint(&mouseDef);

        // A gear is built from two existing joints, which Box2D requires to be revolute or
        // prismatic, and its bodies are the moving ones of those joints. It therefore has to be
        // created after them.
        b2GearJointDef gearDef;
        gearDef.bodyA = revolute->GetBodyB();
        gearDef.bodyB = prismatic->GetBodyB();
        gearDef.joint1 = revolute;
        gearDef.joint2 = prismatic;
        gearDef.ratio = 2.0f;
        gear = world->CreateJoint(&gearDef);
    }

    // The world owns all of these. An undo puts another world in place, so the pointers are good
    // only until then.
    b2Body* ground;
    b2Joint *revolute, *prismatic, *wheel, *rigid, *soft, *rope, *friction, *mouse, *gear;
};

// Same plan as for bodies and fixtures, but on one shared scene. The predicates are given a plain
// b2Joint and cast it themselves, because the joint read back has to be looked at as the same
// kind.
TEST_F(InspectorTest, EveryJointFieldReachesBox2DAndTheSavedText)
{
    JointScene scene(test);
    const auto revolute = [](b2Joint* j) { return static_cast<b2RevoluteJoint*>(j); };
    const auto prismatic = [](b2Joint* j) { return static_cast<b2PrismaticJoint*>(j); };
    const auto wheel = [](b2Joint* j) { return static_cast<b2WheelJoint*>(j); };
    const auto distance = [](b2Joint* j) { return static_cast<b2DistanceJoint*>(j); };
    // Springs are compared with a relative tolerance. Box2D's joints hold stiffness and damping,
    // so the frequency and ratio are worked out through the bodies' masses and come back slightly
    // rounded.
    const auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-4f * std::fabs(b); };
    const struct
    {
        b2Joint* joint;
        FieldCase<b2Joint> edit;
    } cases[] = {
        {scene.revolute,
         {"Motor", {1, 0}, [=](b2Joint* j) { return revolute(j)->IsMotorEnabled(); }}},
        {scene.revolute,
         {"Motor speed",
          {2.5f, 0},
          [=](b2Joint* j) { return revolute(j)->GetMotorSpeed() == 2.5f; }}},
        {scene.revolute,
         {"Max motor torque",
          {40.0f, 0},
          [=](b2Joint* j) { return revolute(j)->GetMaxMotorTorque() == 40.0f; }}},
        {scene.revolute,
         {"Limit", {1, 0}, [=](b2Joint* j) { return revolute(j)->IsLimitEnabled(); }}},
        {scene.revolute,
         {"Lower angle",
          {-0.5f, 0},
          [=](b2Joint* j) { return revolute(j)->GetLowerLimit() == -0.5f; }}},
        {scene.revolute,
         {"Upper angle",
          {0.5f, 0},
          [=](b2Joint* j) { return revolute(j)->GetUpperLimit() == 0.5f; }}},
        {scene.prismatic,
         {"Motor", {1, 0}, [=](b2Joint* j) { return prismatic(j)->IsMotorEnabled(); }}},
        {scene.prismatic,
         {"Motor speed",
          {-3.0f, 0},
          [=](b2Joint* j) { return prismatic(j)->GetMotorSpeed() == -3.0f; }}},
        {scene.prismatic,
         {"Max motor force",
          {70.0f, 0},
          [=](b2Joint* j) { return prismatic(j)->GetMaxMotorForce() == 70.0f; }}},
        {scene.prismatic,
         {"Limit", {1, 0}, [=](b2Joint* j) { return prismatic(j)->IsLimitEnabled(); }}},
        {scene.prismatic,
         {"Lower translation",
          {-2.0f, 0},
          [=](b2Joint* j) { return prismatic(j)->GetLowerLimit() == -2.0f; }}},
        {scene.prismatic,
         {"Upper translation",
          {1.5f, 0},
          [=](b2Joint* j) { return prismatic(j)->GetUpperLimit() == 1.5f; }}},
        {scene.wheel, {"Motor", {1, 0}, [=](b2Joint* j) { return wheel(j)->IsMotorEnabled(); }}},
        {scene.wheel,
         {"Motor speed", {9.0f, 0}, [=](b2Joint* j) { return wheel(j)->GetMotorSpeed() == 9.0f; }}},
        {scene.wheel,
         {"Max motor torque",
          {11.0f, 0},
          [=](b2Joint* j) { return wheel(j)->GetMaxMotorTorque() == 11.0f; }}},
        {scene.wheel,
         {"Spring frequency (Hz)",
          {6.0f, 0},
          [=](b2Joint* j) { return near(compat::GetWheelSpring(wheel(j)).frequencyHz, 6.0f); }}},
        {scene.wheel,
         {"Spring damping ratio",
          {0.25f, 0},
          [=](b2Joint* j) { return near(compat::GetWheelSpring(wheel(j)).dampingRatio, 0.25f); }}},
        {scene.rigid,
         {"Length",
          {7.0f, 0},
          [=](b2Joint* j)
          {
              // A rigid joint is held by its minimum and maximum length, so the edit must move
              // these with the length. Changing the length alone would leave the joint at its old
              // size.
              return distance(j)->GetLength() == 7.0f && distance(j)->GetMinLength() == 7.0f &&
                     distance(j)->GetMaxLength() == 7.0f;
          }}},
        {scene.soft,
         {"Length", {5.0f, 0}, [=](b2Joint* j) { return distance(j)->GetLength() == 5.0f; }}},
        {scene.soft,
         {"Spring frequency (Hz)",
          {3.0f, 0},
          [=](b2Joint* j)
          { return near(compat::GetDistanceSpring(distance(j)).frequencyHz, 3.0f); }}},
        {scene.soft,
         {"Spring damping ratio",
          {0.9f, 0},
          [=](b2Joint* j)
          { return near(compat::GetDistanceSpring(distance(j)).dampingRatio, 0.9f); }}},
        {scene.rope,
         {"Max length",
          {25.0f, 0},
          [=](b2Joint* j) { return distance(j)->GetMaxLength() == 25.0f; }}},
        {scene.friction,
         {"Max force",
          {12.0f, 0},
          [](b2Joint* j) { return static_cast<b2FrictionJoint*>(j)->GetMaxForce() == 12.0f; }}},
        {scene.friction,
         {"Max torque",
          {13.0f, 0},
          [](b2Joint* j) { return static_cast<b2FrictionJoint*>(j)->GetMaxTorque() == 13.0f; }}},
        {scene.mouse,
         {"Max force",
          {300.0f, 0},
          [](b2Joint* j) { return static_cast<b2MouseJoint*>(j)->GetMaxForce() == 300.0f; }}},
        {scene.mouse,
         {"Spring frequency (Hz)",
          {2.0f, 0},
          [=](b2Joint* j) {
              return near(compat::GetMouseSpring(static_cast<b2MouseJoint*>(j)).frequencyHz, 2.0f);
          }}},
        {scene.mouse,
         {"Spring damping ratio",
          {0.3f, 0},
          [=](b2Joint* j) {
              return near(compat::GetMouseSpring(static_cast<b2MouseJoint*>(j)).dampingRatio, 0.3f);
          }}},
        {scene.gear,
         {"Ratio",
          {-4.0f, 0},
          [](b2Joint* j) { return static_cast<b2GearJoint*>(j)->GetRatio() == -4.0f; }}},
    };
    // Adds up the fields offered for the nine joints, 28 in all, and compares that with the table.
    // A new joint field without a case fails here; the rigid, soft and rope joints are counted
    // apart because the same Box2D type offers different fields for each.
    size_t fields = 0;
    for (b2Joint* joint : {scene.revolute, scene.prismatic, scene.wheel, scene.rigid, scene.soft,
                           scene.rope, scene.friction, scene.mouse, scene.gear})
    {
        fields += JointFields(joint).size();
    }
    EXPECT_EQ(fields, std::size(cases));
    // The edits pile up on the scene, so the order of the table matters for limits. A lower angle
    // of -0.5 fits under the starting upper angle of 0, and only then is the upper one raised to
    // 0.5; a limit that crossed the other would be clamped.
    for (const auto& c : cases)
    {
        inspector.Set(&test, c.joint, FieldNamed(JointFields(c.joint), c.edit.label), c.edit.value);
        inspector.EndEdit();
        const std::string what = std::string(JointKindText(c.joint)) + " " + c.edit.label;
        EXPECT_TRUE(c.edit.holds(c.joint)) << what << " in Box2D";
        const Reread saved(test.WorldText(nullptr));
        ASSERT_TRUE(saved.world);
        EXPECT_TRUE(saved.messages.empty()) << what << ": " << saved.messages.front();
        EXPECT_TRUE(c.edit.holds(saved.Joint(JointPlaceOf(test, c.joint))))
            << what << " in the text";
    }
}

// Names are looked up by the object's place in the text, so a name that was saved with the wrong
// body or joint fails the test as well as one that was lost.
TEST_F(InspectorTest, NamesGoToTheRegistryAndTheSavedText)
{
    b2Body* body = test.AddBox({0.0f, 0.0f}, 0.5f);
    JointScene scene(test);
    inspector.SetName(&test, body, "crate");
    inspector.SetName(&test, body->GetFixtureList(), "lid");
    inspector.SetName(&test, scene.wheel, "spring");
    inspector.EndEdit();
    const Reread saved(test.WorldText(nullptr));
    EXPECT_EQ(saved.reader.NameOf(saved.Body(PlaceOf(test, body))), "crate");
    EXPECT_EQ(saved.reader.NameOf(saved.Body(PlaceOf(test, body))->GetFixtureList()), "lid");
    EXPECT_EQ(saved.reader.NameOf(saved.Joint(JointPlaceOf(test, scene.wheel))), "spring");

    // An empty name removes the entry: after another round trip no body can be found under the old
    // name.
    inspector.SetName(&test, body, "");
    const Reread unnamed(test.WorldText(nullptr));
    EXPECT_EQ(unnamed.reader.FindBody("crate"), nullptr);
}

TEST_F(InspectorTest, TypeChangesReachBox2DButAGearsBodiesStayDynamic)
{
    JointScene scene(test);
    b2Body* free = test.AddBox({0.0f, 5.0f}, 0.5f);
    EXPECT_TRUE(inspector.SetType(&test, free, b2_kinematicBody));
    EXPECT_EQ(free->GetType(), b2_kinematicBody);
    // This box is moved by the revolute joint that the gear uses, so the change is refused and the
    // type stays as it was. The wheel's box below is held by a joint too, but by no gear, and may
    // become static.
    EXPECT_FALSE(inspector.SetType(&test, scene.revolute->GetBodyB(), b2_staticBody));
    EXPECT_EQ(scene.revolute->GetBodyB()->GetType(), b2_dynamicBody);
    EXPECT_TRUE(inspector.SetType(&test, scene.wheel->GetBodyB(), b2_staticBody));
    const Reread saved(test.WorldText(nullptr));
    EXPECT_TRUE(saved.messages.empty());
    EXPECT_EQ(saved.Body(PlaceOf(test, free))->GetType(), b2_kinematicBody);
}

TEST_F(InspectorTest, MassShowsWhenItCameFromMassData)
{
    b2Body* body = test.AddBox({0.0f, 0.0f}, 0.5f, b2_dynamicBody, 2.0f);
    EXPECT_FALSE(MassFromMassData(body));
    b2MassData mass;
    body->GetMassData(&mass);
    // The fixture alone gives a mass of 2, density 2 on 1 square metre. A mass of 7 no longer
    // agrees with it, which is how the body is seen to have mass data of its own.
    mass.mass = 7.0f;
    body->SetMassData(&mass);
    EXPECT_TRUE(MassFromMassData(body));
    // A density edit recomputes the mass from the fixtures, as Box2D does.
    inspector.Set(&test, body->GetFixtureList(), FieldNamed(FixtureFields(), "Density"),
                  b2Vec2(3.0f, 0.0f));
    EXPECT_FLOAT_EQ(body->GetMass(), 3.0f);
    EXPECT_FALSE(MassFromMassData(body));
}

// ---------------------------------------------------------------------------------------------
// Clamping to the reader's limits: whatever is typed, the world saves and reads back

TEST_F(InspectorTest, ValuesAreClampedToTheReadersLimits)
{
    // A value that is not a number has no nearest limit; the velocity case expects it to become 0.
    const float nan = std::nanf("");
    // Each case gives what is typed and what must be stored. The parts of a vector are clamped
    // separately, so (1e9, not a number) becomes (k_maxSpeed, 0). Damping has 0 as its floor, and
    // any flag value such as 5 becomes 1.
    const struct
    {
        const char* label;
        b2Vec2 typed;
        b2Vec2 set;
    } cases[] = {
        {"Position", {1e9f, -1e9f}, {k_maxLength, -k_maxLength}},
        {"Angle (rad)", {-1e9f, 0}, {-k_maxAngle, 0}},
        {"Linear velocity", {1e9f, nan}, {k_maxSpeed, 0}},
        {"Angular velocity", {-1e9f, 0}, {-k_maxSpeed, 0}},
        {"Gravity scale", {1e9f, 0}, {k_maxFactor, 0}},
        {"Linear damping", {-1.0f, 0}, {0, 0}},
        {"Angular damping", {1e9f, 0}, {k_maxRate, 0}},
        {"Awake", {5.0f, 0}, {1, 0}},
    };
    for (const auto& c : cases)
    {
        b2Body* body = test.AddBox({0.0f, 0.0f}, 0.5f);
        EXPECT_EQ(AsVector(SetBody(body, c.label, c.typed)), c.set) << c.label;
        // The limits themselves must be readable: a value clamped onto one may not draw a message
        // from the reader.
        const Reread saved(test.WorldText(nullptr));
        EXPECT_TRUE(saved.world && saved.messages.empty()) << c.label;
        test.World()->DestroyBody(body);
    }

    // Filter bits are 16 wide in Box2D, so 70000 stops at 65535 and -3 at 0 instead of wrapping
    // round to other bits.
    const struct
    {
        const char* label;
        float typed;
        float set;
    } fixtureCases[] = {
        {"Density", 1e12f, k_maxMass},   {"Density", -2.0f, 0.0f},
        {"Friction", 1e9f, k_maxFactor}, {"Friction", -1.0f, 0.0f},
        {"Restitution", -1.0f, 0.0f},    {"Category bits", 70000.0f, 65535.0f},
        {"Mask bits", -3.0f, 0.0f},
    };
    for (const auto& c : fixtureCases)
    {
        b2Body* body = test.AddBox({0.0f, 0.0f}, 0.5f);
        const FieldValue set = inspector.Set(&test, body->GetFixtureList(),
                                             FieldNamed(FixtureFields(), c.label), c.typed);
        EXPECT_EQ(AsNumber(set), c.set) << c.label;
        const Reread saved(test.WorldText(nullptr));
        // This check can also fail because the world is null while there are no messages, so the
        // list is tested before front() is called.
        EXPECT_TRUE(saved.world && saved.messages.empty())
            << c.label << ": " << (saved.messages.empty() ? "" : saved.messages.front());
        test.World()->DestroyBody(body);
    }

    // The joints are added only now, so the texts of the body and fixture cases above hold no
    // joints.
    JointScene scene(test);
    // The spring frequency has two rules. On the wheel 0 is kept and means no spring, while
    // anything between 0 and the minimum is raised to it; on the soft distance joint 0 is raised
    // as well. A gear ratio near 0 is pushed out to the minimum on its own side, so -1e-6 becomes
    // -k_minRatio and the sign is kept.
    const struct
    {
        b2Joint* joint;
        const char* label;
        float typed;
        float set;
    } jointCases[] = {
        {scene.revolute, "Motor speed", -1e9f, -k_maxSpeed},
        {scene.revolute, "Max motor torque", -5.0f, 0.0f},
        {scene.revolute, "Upper angle", 1e9f, k_maxAngle},
        {scene.prismatic, "Lower translation", -1e9f, -k_maxLength},
        {scene.prismatic, "Max motor force", 1e30f, k_maxForce},
        {scene.wheel, "Spring frequency (Hz)", 1e9f, k_maxRate},
        {scene.wheel, "Spring damping ratio", -1.0f, 0.0f},
        {scene.rigid, "Length", 1e9f, k_maxLength},
        {scene.soft, "Spring frequency (Hz)", 0.0f, k_minFrequency}, // stays soft
        {scene.wheel, "Spring frequency (Hz)", 1e-6f, k_minFrequency},
        {scene.wheel, "Spring frequency (Hz)", 0.0f, 0.0f}, // no spring
        {scene.gear, "Ratio", 1e-6f, k_minRatio},
        {scene.gear, "Ratio", -1e-6f, -k_minRatio},
        {scene.gear, "Ratio", 1e9f, k_maxFactor},
        {scene.friction, "Max torque", -1.0f, 0.0f},
    };
    for (const auto& c : jointCases)
    {
        const FieldValue set =
            inspector.Set(&test, c.joint, FieldNamed(JointFields(c.joint), c.label), c.typed);
        EXPECT_EQ(AsNumber(set), c.set) << c.label;
        const Reread saved(test.WorldText(nullptr));
        EXPECT_TRUE(saved.world && saved.messages.empty())
            << JointKindText(c.joint) << " " << c.label << ": "
            << (saved.messages.empty() ? "" : saved.messages.front());
    }
    // With a frequency of 0 the joint would turn rigid and lose its spring fields; at the minimum
    // it must still be classed as soft.
    EXPECT_EQ(compat::GetDistanceKind(static_cast<b2DistanceJoint*>(scene.soft)),
              compat::DistanceKind::e_soft);
}

// Checks the results of the edit rather than the typed value. For this box of 1 by 1 m the mass
// equals the density and the inertia is a sixth of it, so the inertia can fall below its limit
// while the mass is still above its own.
TEST_F(InspectorTest, ADensityKeepsTheBodysMassAndInertiaAtTheReadersLowest)
{
    for (const float density : {1e-30f, 1e-12f, 1e-9f})
    {
        b2Body* body = test.AddBox({0.0f, 0.0f}, 0.5f);
        inspector.Set(&test, body->GetFixtureList(), FieldNamed(FixtureFields(), "Density"),
                      b2Vec2(density, 0));
        EXPECT_GE(body->GetMass(), k_minMass) << density;
        EXPECT_GE(body->GetInertia(), k_minInertia) << density;
        const Reread saved(test.WorldText(nullptr));
        EXPECT_TRUE(saved.world && saved.messages.empty())
            << density << ": " << (saved.messages.empty() ? "" : saved.messages.front());
        test.World()->DestroyBody(body);
    }
}

// A light body on a joint whose anchor lies far from it: the solver's mass matrix would
// overflow, so the reader would drop the joint. The edit is taken back instead.
TEST_F(InspectorTest, AnEditThatWouldLeaveAJointUnreadableIsTakenBack)
{
    b2Body* ground = test.AddBox({0.0f, -10.0f}, 1.0f, b2_staticBody);
    b2Body* body = test.AddBox({0.0f, 0.0f}, 0.5f, b2_dynamicBody, 1.0f);
    b2RevoluteJointDef def;
    // The anchor is 1000 m from the light body's centre. That lever arm is what makes the joint
    // unreadable at a low density, although the density itself is acceptable on a body without
    // such a joint.
    def.Initialize(ground, body, b2Vec2(1000.0f, 0.0f));
    test.World()->CreateJoint(&def);
    // Selected before the edit so the body can be found afterwards: taking an edit back may
    // replace the world, and the local pointer must then not be used.
    inspector.Select(&test, body);
    const int depth = inspector.UndoDepth();
    inspector.Set(&test, body->GetFixtureList(), FieldNamed(FixtureFields(), "Density"),
                  b2Vec2(1e-8f, 0));
    EXPECT_NE(inspector.Problem().find("Not changed: a revolute joint"), std::string::npos)
        << inspector.Problem();
    ASSERT_NE(inspector.Selected(), nullptr);
    EXPECT_EQ(inspector.Selected()->GetFixtureList()->GetDensity(), 1.0f);
    // An edit taken back leaves no step behind, or the next undo would seem to do nothing.
    EXPECT_EQ(inspector.UndoDepth(), depth);
    const Reread saved(test.WorldText(nullptr));
    EXPECT_TRUE(saved.world && saved.messages.empty());

    // A static body whose fixtures weigh next to nothing cannot become dynamic.
    b2Body* feather = test.AddBox({5.0f, 0.0f}, 0.5f, b2_staticBody, 1e-20f);
    // As a static body its tiny mass plays no part. The change itself is what would bring it in,
    // so SetType refuses and leaves a reason in Problem.
    EXPECT_FALSE(inspector.SetType(&test, feather, b2_dynamicBody));
    EXPECT_FALSE(inspector.Problem().empty());
}

// What an edit leads to stays within the limits, not only the value typed: a density of 1e9 on a
// box of 4 m^2 would give a mass of 4e9 kg, which a save would leave out with its pulley.
TEST_F(InspectorTest, AnEditNeverMakesASaveLeaveAnythingOut)
{
    test.AddBox({0.0f, -10.0f}, 1.0f, b2_staticBody);
    b2Body* heavy = test.AddBox({-3.0f, 0.0f}, 1.0f);
    b2Body* other = test.AddBox({3.0f, 0.0f}, 1.0f);
    b2PulleyJointDef pulleyDef;
    pulleyDef.Initialize(heavy, other, b2Vec2(-3.0f, 5.0f), b2Vec2(3.0f, 5.0f),
                         heavy->GetPosition(), other->GetPosition(), 1.0f);
    test.World()->CreateJoint(&pulleyDef);
    // Writes the world and reads it back, asking for silence on the writing side and for exact
    // counts on the reading side. The count leaves out the anchor body, so the ground and the two
    // boxes make 3. It goes through test each time, so it also works after the world has been
    // replaced.
    const auto savedWhole = [&](const char* what, int bodies)
    {
        std::string written;
        const Reread saved(
            test.WorldText([&written](const WorldJsonMessage& m) { written += m.text; }));
        EXPECT_EQ(written, "") << what;
        // Inside a lambda a failed ASSERT returns from the lambda only; the test itself goes on.
        ASSERT_TRUE(saved.world) << what;
        EXPECT_EQ(saved.world->GetBodyCount(), bodies) << what;
        EXPECT_EQ(saved.world->GetJointCount(), 1) << what;
    };

    inspector.Set(&test, heavy->GetFixtureList(), FieldNamed(FixtureFields(), "Density"), 1e9f);
    EXPECT_LE(heavy->GetMass(), k_maxMass);
    // The density is lowered just enough for the mass to fit, to about k_maxMass / 4 on this box
    // of 4 square metres. The lower bound shows that the edit was trimmed to the limit and not
    // simply refused.
    EXPECT_GT(heavy->GetMass(), 0.99f * k_maxMass);
    EXPECT_EQ(inspector.Problem(), "");
    savedWhole("a density of 1e9", 3);

    // A body a save leaves out already (it flew off) can still be edited, and brought back.
    b2Body* flown = other;
    // From here a save would leave this body and the pulley out. The friction edit must still go
    // through, because it is not the edit that causes the loss.
    flown->SetTransform(b2Vec2(3.0f * k_maxLength, 0.0f), 0.0f);
    inspector.Set(&test, flown->GetFixtureList(), FieldNamed(FixtureFields(), "Friction"), 0.5f);
    EXPECT_EQ(inspector.Problem(), "");
    EXPECT_EQ(flown->GetFixtureList()->GetFriction(), 0.5f);
    SetBody(flown, "Position", b2Vec2(3.0f, 0.0f));
    savedWhole("a body brought back within the limits", 3);
    // A type change has no value to clamp: it is taken back (the world is the snapshot's then),
    // and says why.
    test.AddBox({10.0f, 0.0f}, 1.0f, b2_staticBody, 1e9f);
    // The newest body heads the list, so this is the box added just above. Static, it has no mass;
    // dynamic, its density of 1e9 over 4 square metres would give 4e9.
    EXPECT_FALSE(inspector.SetType(&test, test.World()->GetBodyList(), b2_dynamicBody));
    EXPECT_EQ(inspector.Problem(), "Not changed: the body has a mass outside the limits");
    // Four bodies, because the refused box is still there as a static one and is written like the
    // rest.
    savedWhole("a heavy static body made dynamic", 4);
}

// A snapshot keeps a body that left the limits (at them), so that no number of undos makes it
// vanish from the running world.
TEST_F(InspectorTest, UndoKeepsABodyThatLeftTheLimits)
{
    b2Body* ground = test.AddBox({0.0f, -10.0f}, 1.0f, b2_staticBody);
    b2Body* box = test.AddBox({0.0f, 0.0f}, 0.5f);
    b2Body* flown = test.AddBox({3.0f, 0.0f}, 0.5f);
    b2RevoluteJointDef def;
    def.Initialize(ground, flown, flown->GetPosition());
    test.World()->CreateJoint(&def);
    // Twice the largest angle the reader takes, so the snapshot cannot keep it as it stands and
    // has to bring it back to an equal angle.
    const float turns = 2.0f * k_maxAngle;
    flown->SetTransform(b2Vec2(-2.0f * k_maxLength, 1.0f), turns);
    flown->SetLinearVelocity(b2Vec2(3.0f * k_maxSpeed, 0.0f));
    const int bodies = test.World()->GetBodyCount();
    for (int i = 1; i <= 6; ++i)
    {
        // The edits are made to another body, so whatever happens to the flown one comes from the
        // snapshots alone.
        SetBody(box, "Gravity scale", float(i));
    }
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(inspector.Undo(&test)) << i;
        EXPECT_EQ(inspector.Problem(), "") << i;
        EXPECT_EQ(test.World()->GetBodyCount(), bodies) << i;
        // The joint is counted as well, since losing the flown body would take its joint along. It
        // is an ASSERT because the lookup after the loop needs that joint.
        ASSERT_EQ(test.World()->GetJointCount(), 1) << i;
    }
    // The old pointers belong to a world that is gone. The only joint leads to the body again, as
    // its body B.
    const b2Body* kept = test.World()->GetJointList()->GetBodyB();
    EXPECT_EQ(kept->GetPosition(), b2Vec2(-k_maxLength, 1.0f));
    EXPECT_EQ(kept->GetLinearVelocity(), b2Vec2(k_maxSpeed, 0.0f));
    // The angle may change by whole turns only, so the difference is reduced by multiples of a
    // full turn before it is compared with 0. The tolerance leaves room for the coarse rounding of
    // a large angle held in a float.
    EXPECT_NEAR(std::remainder(double(kept->GetAngle()) - double(turns), 2.0 * b2_pi), 0.0, 0.02);
    EXPECT_LE(std::fabs(kept->GetAngle()), b2_pi);
}

// A limit that would cross the other stops at it. With -1 and 1, a lower angle of 3 becomes 1; an
// upper angle of -3 then meets the new lower angle and stays at 1 too.
TEST_F(InspectorTest, LimitsStayInOrder)
{
    JointScene scene(test);
    auto* revolute = static_cast<b2RevoluteJoint*>(scene.revolute);
    revolute->SetLimits(-1.0f, 1.0f);
    inspector.Set(&test, scene.revolute, FieldNamed(JointFields(scene.revolute), "Lower angle"),
                  b2Vec2(3.0f, 0.0f));
    EXPECT_EQ(revolute->GetLowerLimit(), 1.0f);
    inspector.Set(&test, scene.revolute, FieldNamed(JointFields(scene.revolute), "Upper angle"),
                  b2Vec2(-3.0f, 0.0f));
    EXPECT_EQ(revolute->GetUpperLimit(), 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Undo and redo

TEST_F(InspectorTest, UndoAndRedoWalkTheEditsInOrderAtLeastFiftyDeep)
{
    b2Body* body = test.AddBox({0.0f, 0.0f}, 0.5f);
    inspector.Select(&test, body);
    const int edits = 70;
    // The gravity scale that stands after a given number of edits: 1, Box2D's default, before the
    // first, then 101, 102 and so on. Distinct values make a skipped or repeated step visible.
    const auto value = [](int edit) { return edit == 0 ? 1.0f : float(100 + edit); };
    for (int i = 1; i <= edits; ++i)
    {
        // The body is asked for again each time instead of being kept in a pointer, the habit that
        // matters once undo starts replacing the world.
        SetBody(inspector.Selected(), "Gravity scale", b2Vec2(value(i), 0.0f));
    }
    const auto scale = [&] { return inspector.Selected()->GetGravityScale(); };
    int undone = 0;
    // Undo returns false when nothing is left, which ends the loop. After n undos the value of
    // edit 70 - n must stand, for example 169 after the first.
    while (inspector.Undo(&test))
    {
        ++undone;
        ASSERT_NE(inspector.Selected(), nullptr);
        EXPECT_EQ(scale(), value(edits - undone)) << "after " << undone << " undos";
    }
    EXPECT_GE(undone, 50);
    EXPECT_LT(undone, edits); // the oldest steps were let go
    // Each undone step must be available to redo, so that the loop below can climb back to the
    // last edit.
    EXPECT_EQ(inspector.RedoDepth(), undone);
    for (int redone = 1; redone <= undone; ++redone)
    {
        ASSERT_TRUE(inspector.Redo(&test));
        EXPECT_EQ(scale(), value(edits - undone + redone));
    }
    EXPECT_FALSE(inspector.Redo(&test));
    EXPECT_EQ(scale(), value(edits));

    // A new edit after an undo drops what could be redone.
    inspector.Undo(&test);
    // The undo above left the value of edit 69. Undoing this new edit must return to that value,
    // 169, and not to anything from the dropped redo steps.
    SetBody(inspector.Selected(), "Gravity scale", b2Vec2(-1.0f, 0.0f));
    EXPECT_EQ(inspector.RedoDepth(), 0);
    EXPECT_TRUE(inspector.Undo(&test));
    EXPECT_EQ(scale(), value(edits - 1));
}

TEST_F(InspectorTest, UndoRestoresEveryKindOfEditAndTheNamesAndKeepsTheBombsPlace)
{
    JointScene scene(test);
    b2Body* body = test.AddBox({1.0f, 2.0f}, 0.5f);
    test.LaunchBomb(b2Vec2(0.0f, 30.0f), b2Vec2(0.0f, 0.0f));
    b2Body* bomb = test.m_bombBody;
    inspector.SetName(&test, body, "crate");
    inspector.Reset(); // the name is not one of the edits undone below
    // Taken after the name and the reset, this is the state that undoing everything has to
    // reproduce.
    const std::string before = test.WorldText(nullptr);

    inspector.Select(&test, body);
    inspector.BeginMove(b2Vec2(1.0f, 2.0f));
    inspector.MoveTo(&test, b2Vec2(4.0f, 2.0f));
    inspector.EndMove();
    inspector.Rotate(&test, 2);
    SetBody(body, "Bullet", b2Vec2(1, 0));
    inspector.Set(&test, body->GetFixtureList(), FieldNamed(FixtureFields(), "Friction"),
                  b2Vec2(0.9f, 0));
    inspector.Set(&test, scene.wheel, FieldNamed(JointFields(scene.wheel), "Motor speed"),
                  b2Vec2(3.0f, 0));
    // The type is changed after the move and the turn, so the undo has to pass from static back to
    // dynamic before it reaches the earlier edits.
    inspector.SetType(&test, body, b2_staticBody);
    inspector.SetName(&test, body, "box");
    inspector.EndEdit();
    while (inspector.Undo(&test))
    {
    }
    ASSERT_NE(inspector.Selected(), nullptr);
    b2Body* undone = inspector.Selected();
    EXPECT_EQ(undone->GetAngle(), 0.0f);
    EXPECT_FALSE(undone->IsBullet());
    EXPECT_EQ(undone->GetType(), b2_dynamicBody);
    // 0.2 is Box2D's default friction, which the box had before the edit.
    EXPECT_EQ(undone->GetFixtureList()->GetFriction(), 0.2f);
    // A joint here would mean that the rebuilt world had attached one of the scene's joints to the
    // wrong body.
    for (b2JointEdge* edge = undone->GetJointList(); edge != nullptr; edge = edge->next)
    {
        ADD_FAILURE() << "the box had no joint";
    }
    int wheels = 0;
    for (b2Joint* joint = test.World()->GetJointList(); joint; joint = joint->GetNext())
    {
        if (joint->GetType() == e_wheelJoint)
        {
            ++wheels;
            EXPECT_EQ(static_cast<b2WheelJoint*>(joint)->GetMotorSpeed(), 0.0f);
        }
    }
    EXPECT_EQ(wheels, 1);
    EXPECT_EQ(test.WorldText(nullptr), before); // the same text: values, names and order
    EXPECT_EQ(test.Names().NameOf(inspector.Selected()), "crate");
    EXPECT_EQ(inspector.Selected()->GetPosition(), b2Vec2(1.0f, 2.0f));
    // The test's own bomb pointer has to be moved to the rebuilt body. Left alone it would point
    // into the world that the undo replaced.
    EXPECT_NE(test.m_bombBody, nullptr);
    EXPECT_NE(test.m_bombBody, bomb); // another world's body now
    // The radius tells the bomb's circle from the scene's boxes, so the pointer is shown to lead
    // to the right body and not just to some body.
    EXPECT_EQ(test.m_bombBody->GetFixtureList()->GetShape()->m_radius, 0.3f);
}

TEST_F(InspectorTest, UndoWithoutAnEditDoesNothingAndBodiesMadeAfterTheEditGo)
{
    EXPECT_FALSE(inspector.Undo(&test));
    EXPECT_FALSE(inspector.Redo(&test));
    b2Body* body = test.AddBox({0.0f, 0.0f}, 0.5f);
    SetBody(body, "Gravity scale", b2Vec2(2.0f, 0));
    // Counted after the edit and before the bomb. The undo returns to the world as it was before
    // the edit, so this number must come back and the test's bomb pointer must be null.
    const int bodies = test.World()->GetBodyCount();
    test.LaunchBomb(b2Vec2(0.0f, 30.0f), b2Vec2(0.0f, 0.0f));
    ASSERT_TRUE(inspector.Undo(&test));
    EXPECT_EQ(test.World()->GetBodyCount(), bodies);
    EXPECT_EQ(test.m_bombBody, nullptr);
    // The redo's world has the bomb again, as a body of the world: the test had no bomb when
    // the redo's snapshot was taken, so it does not hold it as its bomb.
    ASSERT_TRUE(inspector.Redo(&test));
    EXPECT_EQ(test.World()->GetBodyCount(), bodies + 1);
}

// The particles test keeps pointers to its car, wheels, ground and particles: after an undo
// they are the new world's, and the car drives and throws particles as before.
TEST_F(InspectorTest, ParticlesTestKeepsWorkingAcrossUndoAndRedo)
{
    ParticlesProbe particles;
    Settings settings = QuietSettings();
    Keys(particles, "+d");
    // Enough frames with the drive key held for the car to get going and throw particles, so the
    // snapshot has to carry more than the starting scene.
    for (int i = 0; i < 300; ++i)
    {
        ParticlesFrame(particles, settings);
    }
    inspector.Select(&particles, particles.m_carBody);
    inspector.Set(&particles, particles.m_carFixture, FieldNamed(FixtureFields(), "Friction"),
                  b2Vec2(0.9f, 0));
    inspector.EndEdit();
    const size_t poolAtEdit = particles.m_particles.size();
    for (int i = 0; i < 120; ++i)
    {
        ParticlesFrame(particles, settings);
    }
    // The pool must have grown since the edit, or the undo would have no later particles to remove
    // and the size check below would prove nothing.
    ASSERT_GT(particles.m_particles.size(), poolAtEdit);
    ASSERT_TRUE(inspector.Undo(&particles));

    // Compares addresses only and never follows the pointer it is given, so it can be asked about
    // one that may be stale.
    const auto inWorld = [&](const b2Body* body)
    {
        for (b2Body* b = particles.World()->GetBodyList(); b != nullptr; b = b->GetNext())
        {
            if (b == body)
            {
                return true;
            }
        }
        return false;
    };
    ASSERT_NE(particles.m_carBody, nullptr);
    EXPECT_TRUE(inWorld(particles.m_carBody));
    EXPECT_EQ(inspector.Selected(), particles.m_carBody);
    EXPECT_EQ(particles.m_carFixture->GetBody(), particles.m_carBody);
    EXPECT_NE(particles.m_carFixture->GetFriction(), 0.9f);
    ASSERT_NE(particles.m_rearWheelJoint, nullptr);
    ASSERT_NE(particles.m_frontWheelJoint, nullptr);
    EXPECT_TRUE(inWorld(particles.m_rearWheelJoint->GetBodyB()));
    // A loose check that both wheel joints hang on the same car: the rear wheel may not be 10 m or
    // more behind the front one, as it could be if one wheel had stayed at another place.
    EXPECT_GT(particles.m_rearWheelJoint->GetBodyB()->GetPosition().x,
              particles.m_frontWheelJoint->GetBodyB()->GetPosition().x - 10.0f);
    EXPECT_EQ(particles.m_particles.size(), poolAtEdit);
    for (const auto& particle : particles.m_particles)
    {
        EXPECT_TRUE(inWorld(particle->body));
    }
    // The fixtures themselves must be the new world's, since the test keeps them by pointer. They
    // are followed to their bodies, which have to be in this world and static.
    for (b2Fixture* fixture : particles.m_groundFixtures)
    {
        EXPECT_TRUE(inWorld(fixture->GetBody()));
        EXPECT_EQ(fixture->GetBody()->GetType(), b2_staticBody);
    }

    const float carX = particles.m_carBody->GetPosition().x;
    for (int i = 0; i < 240; ++i)
    {
        ParticlesFrame(particles, settings);
    }
    EXPECT_GT(particles.m_carBody->GetPosition().x, carX + 1.0f); // still drives
    EXPECT_GT(particles.m_particles.size(), poolAtEdit);          // and throws particles
    for (const auto& particle : particles.m_particles)
    {
        EXPECT_TRUE(inWorld(particle->body));
    }
    // Running frames is not an edit, so the redo is still there after 240 of them.
    ASSERT_TRUE(inspector.Redo(&particles));
    EXPECT_EQ(particles.m_carFixture->GetFriction(), 0.9f);
    ParticlesFrame(particles, settings);
}

// ---------------------------------------------------------------------------------------------
// Through the shell: keys, mouse, and what clears the history

class InspectorShellTest : public ShellTest
{
protected:
    void TearDown() override
    {
        // The global inspector is cleared before the base class takes down the shell's test, and
        // no held modifier key may leak into the next test.
        g_inspector.Reset();
        fakegl::Get().modifiers = 0;
        ShellTest::TearDown();
    }
    /// A left press, motion and release at window pixels with `modifiers` held.
    void Drag(int modifiers, b2Vec2 from, b2Vec2 to)
    {
        // The modifiers stay set for the whole gesture, as a held key would be, and are cleared at
        // the end. A caller that needs them afterwards has to set them again.
        fakegl::Get().modifiers = modifiers;
        HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, int(from.x), int(from.y));
        HandleMouseMotion(int(to.x), int(to.y));
        HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, int(to.x), int(to.y));
        fakegl::Get().modifiers = 0;
    }
    // With Ctrl held, a terminal style key event carries the letter's control code: Z is the 26th
    // letter, so both undo and redo arrive as 26 and only the Shift modifier tells them apart.
    void CtrlKey(unsigned char key, int modifiers = GLUT_ACTIVE_CTRL)
    {
        fakegl::Get().modifiers = modifiers;
        HandleKey(key);
        fakegl::Get().modifiers = 0;
    }
};

TEST_F(InspectorShellTest, CtrlDragMovesWithoutPickingAndCtrlZUndoesItCtrlShiftZRedoes)
{
    b2Body* body = m_test->AddBox({0.0f, 20.0f}, 1.0f, b2_staticBody);
    const b2Vec2 from = WorldToPixel(b2Vec2(0.0f, 20.0f));
    const b2Vec2 to = WorldToPixel(b2Vec2(3.0f, 21.0f));
    Drag(GLUT_ACTIVE_CTRL, from, to);
    EXPECT_EQ(g_inspector.Selected(), body);
    // A left press normally grabs a body with the mouse joint; with Ctrl held it must go to the
    // inspector only.
    EXPECT_EQ(m_test->m_mouseJoint, nullptr);
    // The pointer positions were cut to whole pixels, so the move is only about right. The undo
    // below has to give back the exact start, since it does not go through pixels.
    EXPECT_NEAR(body->GetPosition().x, 3.0f, 0.05f);
    EXPECT_NEAR(body->GetPosition().y, 21.0f, 0.05f);

    CtrlKey(26); // Ctrl+Z
    ASSERT_NE(g_inspector.Selected(), nullptr);
    EXPECT_EQ(g_inspector.Selected()->GetPosition(), b2Vec2(0.0f, 20.0f));
    CtrlKey(26, GLUT_ACTIVE_CTRL | GLUT_ACTIVE_SHIFT); // Ctrl+Shift+Z
    EXPECT_NEAR(g_inspector.Selected()->GetPosition().x, 3.0f, 0.05f);

    // Ctrl + wheel turns the selection instead of zooming; without a selection it zooms.
    const float zoom = g_viewZoom;
    // Left set after the wheel because Drag sets and then clears the modifiers itself; that is why
    // they are set once more before the last wheel turn.
    fakegl::Get().modifiers = GLUT_ACTIVE_CTRL;
    HandleMouseWheel(1);
    EXPECT_EQ(g_viewZoom, zoom);
    EXPECT_NEAR(g_inspector.Selected()->GetAngle(), 5.0f * b2_pi / 180.0f, 1e-6f);
    // A press and release on one empty spot is a click without motion, which clears the selection.
    Drag(GLUT_ACTIVE_CTRL, WorldToPixel(b2Vec2(-30.0f, 5.0f)), WorldToPixel(b2Vec2(-30.0f, 5.0f)));
    EXPECT_EQ(g_inspector.Selected(), nullptr);
    fakegl::Get().modifiers = GLUT_ACTIVE_CTRL;
    HandleMouseWheel(1);
    EXPECT_LT(g_viewZoom, zoom);
}

TEST_F(InspectorShellTest, TheSelectionIsOutlinedOverTheScene)
{
    m_test->AddBox({0.0f, 20.0f}, 1.0f);
    Drag(GLUT_ACTIVE_CTRL, WorldToPixel(b2Vec2(0.0f, 20.0f)), WorldToPixel(b2Vec2(0.0f, 20.0f)));
    // Drops what was recorded so far, so only the primitives of the next frame are examined.
    fakegl::Reset();
    // With shapes off, a box drawn by Box2D's debug drawing cannot be mistaken for the outline.
    g_settings.showShapes = 0;
    RunFrame(nullptr);
    bool outlined = false;
    for (const fakegl::Primitive& primitive : fakegl::Get().primitives)
    {
        // The outline of a box is a closed loop of its four corners. Its red and blue parts are
        // compared to tell it from other loops of four vertices.
        outlined = outlined || (primitive.mode == GL_LINE_LOOP && primitive.vertices.size() == 4 &&
                                primitive.vertices[0].color.r == k_selectionColor.r &&
                                primitive.vertices[0].color.b == k_selectionColor.b);
    }
    EXPECT_TRUE(outlined);
}

TEST_F(InspectorShellTest, ATestSwitchARestartOrAReloadClearsTheHistory)
{
    b2Body* body = m_test->AddBox({0.0f, 20.0f}, 1.0f);
    g_inspector.Select(g_test, body);
    g_inspector.Set(g_test, body, BodyFields()[0], b2Vec2(1.0f, 1.0f));
    ASSERT_EQ(g_inspector.UndoDepth(), 1);
    RestartTest();
    EXPECT_EQ(g_inspector.UndoDepth(), 0);
    EXPECT_EQ(g_inspector.Selected(), nullptr);
    // Undo on an empty history must do nothing, although the world the edit was made in no longer
    // exists.
    CtrlKey(26);
    m_test = nullptr; // the restart destroyed it

    // A world file read again (it changed on disk) is a new world: nothing to undo into.
    const std::string path = testing::TempDir() + "inspector-reload.json";
    {
        // The file's world is built in a block of its own, so it is gone before the test reads the
        // file.
        b2World world(b2Vec2(0.0f, -10.0f));
        b2BodyDef def;
        def.type = b2_dynamicBody;
        b2PolygonShape box;
        box.SetAsBox(1.0f, 1.0f);
        world.CreateBody(&def)->CreateFixture(&box, 1.0f);
        WorldJsonSerializer(false).WorldToFile(&world, path.c_str());
    }
    delete g_test;
    auto* file = new WorldFileTest(path);
    g_test = file;
    b2Body* read = nullptr;
    for (b2Body* b = file->World()->GetBodyList(); b != nullptr; b = b->GetNext())
    {
        // The test's anchor body has no fixture, so this finds the one body that came from the
        // file.
        read = b->GetFixtureList() != nullptr ? b : read;
    }
    g_inspector.Select(g_test, read);
    g_inspector.Set(g_test, read, BodyFields()[0], b2Vec2(2.0f, 2.0f));
    ASSERT_EQ(g_inspector.UndoDepth(), 1);
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the size is looked at. A line break after the JSON changes the size but not the
        // world.
        std::ofstream(path, std::ios::app) << "\n";
    } // another size: a new version
    ASSERT_TRUE(file->ReloadIfChanged());
    // The reload happens inside the test, out of the inspector's sight. Follow is where it takes
    // note of the new world and drops a history that belonged to the old one.
    g_inspector.Follow(g_test);
    EXPECT_EQ(g_inspector.UndoDepth(), 0);
    EXPECT_EQ(g_inspector.Selected(), nullptr);
    std::remove(path.c_str());
}

// Goes through a real file and finds the body by the name given in the inspector, so one lookup
// checks both that the name was written and that it belongs to the edited body.
TEST_F(InspectorShellTest, SaveWritesTheEditedWorldWithItsNames)
{
    b2Body* body = m_test->AddBox({0.0f, 20.0f}, 1.0f);
    g_inspector.Select(g_test, body);
    g_inspector.SetName(g_test, body, "edited");
    g_inspector.Set(g_test, body, FieldNamed(BodyFields(), "Angle (rad)"), b2Vec2(1.25f, 0));
    const std::string path = testing::TempDir() + "inspector-save.json";
    ASSERT_TRUE(g_test->SaveWorld(path, false, nullptr));
    WorldJsonSerializer reader(false);
    std::unique_ptr<b2World> world(reader.FileToWorld(path.c_str()));
    ASSERT_TRUE(world);
    b2Body* saved = reader.FindBody("edited");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetAngle(), 1.25f);
    std::remove(path.c_str());
}

// A save that leaves anything out (here a body that flew off and its joint) says so on screen,
// naming each, not only on the standard output.
TEST_F(InspectorShellTest, ASaveThatLeavesSomethingOutNamesItOnScreen)
{
    TempFolder folder("inspector-save");
    // Kept so that the folder can be put back right after the save, and later tests do not write
    // into this temporary one.
    const std::string saveFolder = SaveFolder();
    GiveSaveFolder(folder.Path());
    b2Body* ground = m_test->AddBox({0.0f, 0.0f}, 1.0f, b2_staticBody);
    std::vector<b2Body*> flown;
    for (int i = 0; i < 4; ++i)
    {
        flown.push_back(m_test->AddBox({3.0f * float(i), 20.0f}, 1.0f));
        b2RevoluteJointDef def;
        def.Initialize(ground, flown.back(), flown.back()->GetPosition());
        m_test->World()->CreateJoint(&def);
        // The joint is made first, while the body is in place, and the body is moved out
        // afterwards. Each round thus adds two things a save leaves out, a body and its joint,
        // which makes 8 after four rounds.
        flown.back()->SetTransform(b2Vec2(2.0f * k_maxLength, 0.0f), 0.0f);
    }
    SaveRunningWorld();
    GiveSaveFolder(saveFolder);
    const std::string& line = StatusLine();
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // line begins with the folder's path.
    EXPECT_EQ(line.rfind("Saved " + folder.Path() + "/", 0), 0u) << line;
    // If the line has no .json, find gives the largest size there is, on which substr would throw.
    // Taking the smaller of that and the line's length gives an empty text, and the next check
    // fails in a readable way.
    const std::string leftOut = line.substr(b2Min(line.find(".json"), line.size()));
    // Three of the eight are named on screen and the other five only counted, so the status line
    // stays short.
    EXPECT_EQ(leftOut, ".json, but 8 left out: " + m_test->BodyTitle(flown[0]) +
                           " left the limits, not written; " + m_test->BodyTitle(flown[1]) +
                           " left the limits, not written; " + m_test->BodyTitle(flown[2]) +
                           " left the limits, not written; and 5 more on the standard output");
}
} // namespace

namespace
{

// ---------------------------------------------------------------------------------------------
// Panel edits as events (what a recorded run keeps)

TEST_F(InspectorTest, EditEventsCarryEveryKindOfEditExactly)
{
    JointScene scene(test);
    b2Body* body = test.AddBox({1.0f, 2.0f}, 0.5f);
    const float third = 1.0f / 3.0f; // not a short decimal: the event keeps its bits
    // All events are made before any is applied, so each must name its object by a place that
    // later edits do not shift. Field 1 is the angle of the body, the friction of the fixture and
    // the motor speed of the wheel. The trailing space in the crate's name has to survive the
    // text.
    const std::string events[] = {
        BodyEditEvent(&test, body, 1, b2Vec2(third, 0.0f)),
        FixtureEditEvent(&test, body->GetFixtureList(), 1, b2Vec2(third, 0.0f)),
        JointEditEvent(&test, scene.wheel, 1, b2Vec2(-third, 0.0f)),
        TypeEditEvent(&test, body, b2_kinematicBody),
        BodyNameEvent(&test, body, "a crate "),
        FixtureNameEvent(&test, body->GetFixtureList(), "lid"),
        JointNameEvent(&test, scene.wheel, ""),
        EndEditEvent(),
    };
    // Gives the joint a name first, so the event with the empty name has something to remove.
    test.Names().AssignName(scene.wheel, "spring");
    for (const std::string& event : events)
    {
        EXPECT_TRUE(ApplyInspectorEvent(&test, event)) << event;
    }
    EXPECT_EQ(body->GetAngle(), third);
    EXPECT_EQ(body->GetFixtureList()->GetFriction(), third);
    EXPECT_EQ(static_cast<b2WheelJoint*>(scene.wheel)->GetMotorSpeed(), -third);
    EXPECT_EQ(body->GetType(), b2_kinematicBody);
    EXPECT_EQ(test.Names().NameOf(body), "a crate ");
    EXPECT_EQ(test.Names().NameOf(body->GetFixtureList()), "lid");
    EXPECT_EQ(test.Names().NameEntry(scene.wheel), nullptr);
    EXPECT_FALSE(g_inspector.EditOpen());
}

TEST_F(InspectorTest, EditEventsThatNameNothingChangeNothing)
{
    b2Body* body = test.AddBox({0.0f, 0.0f}, 0.5f);
    // The world holds a single body at place 0 and no joints, which is what puts the other places
    // below out of range.
    const std::string before = test.WorldText(nullptr);
    // Each line breaks one rule of the format: a place or field out of range, a wrong number of
    // digits, an unknown word, or too few parts. The last is an event of another kind, which must
    // be passed over and not taken for an edit.
    const char* const events[] = {
        "inspect body 5 0 3F800000 3F800000",  // no such body
        "inspect body 0 99 3F800000 3F800000", // no such field
        "inspect body 0 0 3F80 3F800000",      // not 8 digits
        "inspect body -1 0 3F800000 3F800000", // not a place
        "inspect fixture 0 3 0 3F800000 00000000",
        "inspect joint 0 0 3F800000 00000000", // no joints
        "inspect type 0 3",
        "inspect name body 9 crate",
        "inspect name",
        "inspect colour 0",
        "inspect",
        "",
        "set Hertz 30",
    };
    for (const char* event : events)
    {
        EXPECT_FALSE(ApplyInspectorEvent(&test, event)) << event;
    }
    // Returning false is not enough; an event that was refused half way must not have written
    // anything.
    EXPECT_EQ(test.WorldText(nullptr), before);
    EXPECT_EQ(test.Names().NameEntry(body), nullptr);
}

// A value travels in its field's kind: an integer above 2^24, which a float would round, keeps
// every bit through the inspector, its clamp and an event's text.
TEST_F(InspectorTest, FieldValuesKeepTheirKindExactly)
{
    // Static, so the field's lambdas can use it without capturing anything.
    static int64_t stored = 0;
    const FixtureField wide = {"Wide integer",
                               FieldKind::e_integer,
                               -1e12,
                               1e12,
                               [](b2Fixture*) { return FieldValue(stored); },
                               [](b2Fixture*, const FieldValue& v) { stored = AsInteger(v); }};
    b2Fixture* fixture = test.AddBox({0.0f, 0.0f}, 0.5f)->GetFixtureList();
    // 16777217, the first whole number a float cannot hold; it would come back as 16777216.
    const int64_t odd = (int64_t(1) << 24) + 1;
    EXPECT_EQ(AsInteger(inspector.Set(&test, fixture, wide, FieldValue(odd))), odd);
    EXPECT_EQ(stored, odd);
    // Clamping must work in whole numbers as well: 3e12 is brought to the field's upper end of
    // 1e12.
    inspector.Set(&test, fixture, wide, FieldValue(int64_t(3e12)));
    EXPECT_EQ(stored, int64_t(1e12));

    // Older recordings wrote every value as two hex floats: they still read, in the field's kind.
    const struct
    {
        FieldKind kind;
        FieldValue value;
        const char* text;
        bool written; ///< the form an event writes today
    } cases[] = {
        {FieldKind::e_integer, odd, "16777217", true},
        {FieldKind::e_integer, int64_t(-5), "-5", true},
        {FieldKind::e_bits, int64_t(0xF00F), "61455", true},
        {FieldKind::e_number, 1.0f / 3.0f, "3EAAAAAB", true},
        {FieldKind::e_vector, b2Vec2(1.5f, -2.0f), "3FC00000 C0000000", true},
        {FieldKind::e_flag, true, "1", true},
        {FieldKind::e_bits, int64_t(260), "43820000 00000000", false},
        {FieldKind::e_flag, true, "3F800000 00000000", false},
        {FieldKind::e_number, 0.5f, "3F000000 00000000", false},
    };
    for (const auto& c : cases)
    {
        // The older forms are only read. Writing them again gives the newer text, so they are left
        // out of this check.
        if (c.written)
        {
            EXPECT_EQ(FieldValueText(c.kind, c.value), c.text);
        }
        FieldValue read;
        ASSERT_TRUE(FieldValueFromText(c.kind, c.text, read)) << c.text;
        EXPECT_EQ(read, c.value) << c.text;
    }
    // Texts that are close to right but must be refused: a number needs its eight hex digits, a
    // vector two of them, a flag only 0 or 1, and an integer one whole number that fits in 64
    // bits, whose largest value has 19 digits but starts with 92.
    const struct
    {
        FieldKind kind;
        const char* text;
    } refused[] = {
        {FieldKind::e_number, "1"},
        {FieldKind::e_flag, "2"},
        {FieldKind::e_integer, "1.5"},
        {FieldKind::e_integer, "-"},
        {FieldKind::e_vector, "3F800000"},
        {FieldKind::e_integer, "1 2"},
        {FieldKind::e_integer, "9999999999999999999"},
    };
    for (const auto& c : refused)
    {
        FieldValue read;
        EXPECT_FALSE(FieldValueFromText(c.kind, c.text, read)) << c.text;
    }
}

// Box2D's user data is the program's: the inspector neither writes it nor reads it to follow its
// objects, so bodies that share a tag are told apart through an undo.
TEST_F(InspectorTest, UndoFollowsObjectsWithoutTheirUserData)
{
    b2Body* first = test.AddBox({0.0f, 0.0f}, 0.5f);
    b2Body* second = test.AddBox({3.0f, 0.0f}, 0.5f);
    b2Body* untagged = test.AddBox({6.0f, 0.0f}, 0.5f);
    for (b2Body* body : {first, second})
    {
        // Both bodies and both fixtures carry the same tag, so it cannot serve to tell one from
        // the other. Writing a tag of its own to follow them would also be caught by the checks
        // below.
        body->GetUserData().pointer = 7;
        body->GetFixtureList()->GetUserData().pointer = 7;
    }
    inspector.Select(&test, first);
    SetBody(first, "Gravity scale", 2.0f);
    for (b2Body* body : {first, second})
    {
        EXPECT_EQ(body->GetUserData().pointer, 7u);
    }
    EXPECT_EQ(untagged->GetUserData().pointer, 0u);
    EXPECT_EQ(untagged->GetFixtureList()->GetUserData().pointer, 0u);

    ASSERT_TRUE(inspector.Undo(&test));
    ASSERT_NE(inspector.Selected(), nullptr);
    // The position says which body was found: the first stands at x = 0 and the second at x = 3.
    EXPECT_EQ(inspector.Selected()->GetPosition(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(inspector.Selected()->GetGravityScale(), 1.0f);
    ASSERT_TRUE(inspector.Redo(&test));
    EXPECT_EQ(inspector.Selected()->GetPosition(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(inspector.Selected()->GetGravityScale(), 2.0f);
}

// The panel and the lines about bodies number them as a saved file does: oldest first, the
// test's anchor body left out, with the name where there is one.
TEST_F(InspectorTest, BodiesAreTitledByTheirPlaceInTheSavedFile)
{
    b2Body* ground = test.AddBox({0.0f, -5.0f}, 1.0f, b2_staticBody);
    b2Body* crate = test.AddBox({0.0f, 0.0f}, 0.5f);
    b2Body* lost = test.AddBox({3.0f, 0.0f}, 0.5f);
    inspector.SetName(&test, crate, "crate");
    // Moved beyond the limits, so the save reports it. The title in that report has to use the
    // same number as BodyTitle, even though the body itself is not written.
    lost->SetTransform(b2Vec2(2.0f * k_maxLength, 0.0f), 0.0f);
    EXPECT_EQ(test.BodyTitle(ground), "body 0");
    EXPECT_EQ(test.BodyTitle(crate), "body 1 \"crate\"");
    std::string written;
    test.WorldText([&written](const WorldJsonMessage& m) { written += m.text; });
    EXPECT_EQ(written, test.BodyTitle(lost) + " left the limits, not written");
}

} // namespace

namespace
{

/// The car selected, its density edited from the panel, turned, the edit undone and redone:
/// a recorded run of it replays headless to the same worlds.
void InspectingScript(int frame)
{
    // Input is keyed to frame numbers, and the steps depend on each other: the car drives, is
    // clicked, is edited by InspectingPanel at frame 60, is turned at 80, and then the newest step
    // is undone and redone.
    switch (frame)
    {
    case 10:
        HandleKey('d');
        break;
    case 40:
        fakegl::Get().modifiers = GLUT_ACTIVE_CTRL;
        // The pixel has to lie on the car at this frame. Changing the drive before it, the view or
        // the car's speed can make the click miss.
        HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 510, 362);
        HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 510, 362);
        fakegl::Get().modifiers = 0;
        break;
    case 80:
        fakegl::Get().modifiers = GLUT_ACTIVE_CTRL;
        HandleMouseWheel(1, 510, 362);
        fakegl::Get().modifiers = 0;
        break;
    case 120:
    case 150:
        // Both frames send the same key code; Shift, added at frame 150 only, turns the undo into
        // a redo.
        fakegl::Get().modifiers = GLUT_ACTIVE_CTRL | (frame == 150 ? GLUT_ACTIVE_SHIFT : 0);
        HandleKey(26);
        fakegl::Get().modifiers = 0;
        break;
    default:
        break;
    }
}

// RunFrame takes a panel function without arguments, so the frame number is passed through this
// variable, set just before each call.
int s_inspectingFrame = 0;
void InspectingPanel()
{
    if (s_inspectingFrame == 60)
    {
        // The running test must be the particles test for this cast to hold.
        auto* particles = static_cast<vantrel_PhysicsDrivenParticles*>(g_test);
        // The car's density: a heavier car drives otherwise.
        HandleInspectorEvent(
            FixtureEditEvent(g_test, particles->m_carFixture, 0, b2Vec2(5.0f, 0.0f)));
    }
    if (s_inspectingFrame == 61)
    {
        // The edit is closed one frame after it was made, which puts an event of its own in the
        // recording, as the check for the line of frame 61 expects.
        HandleInspectorEvent(EndEditEvent());
    }
}

class InspectorRecordingTest : public InspectorRunTest
{
};

TEST_F(InspectorRecordingTest, ARecordedRunReplaysItsSelectionEditsTurnsUndoAndRedo)
{
    const std::string path = m_folder.Path() + "/inspect.run";
    std::string error;
    ASSERT_TRUE(StartRecording(path, error)) << error;
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 240; ++frame)
    {
        // Keys and mouse come before the frame and the panel's edit during it. The recording has
        // to keep that order within a frame for the replay to end in the same worlds.
        InspectingScript(frame);
        s_inspectingFrame = frame;
        RunFrame(InspectingPanel);
    }
    // The recording is stopped before the file is read below, so that its text is complete.
    StopRecording();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(g_inspector.Selected(), nullptr);

    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\n60 inspect fixture "), std::string::npos) << text.substr(0, 800);
    EXPECT_NE(text.find("\n61 inspect end\n"), std::string::npos);

    ASSERT_TRUE(LoadReplay(path, error)) << error;
    testing::internal::CaptureStdout();
    // Runs the recording again without drawing. A status of 0 is the verdict that the replay
    // agreed with the recording, and the printed text explains any other.
    const int status = RunHeadlessReplay();
    const std::string printed = testing::internal::GetCapturedStdout();
    // Drawing is switched on again after the headless run, so that later tests in this process
    // draw as usual.
    g_drawingEnabled = true;
    EXPECT_EQ(status, 0) << printed;
}

} // namespace

namespace
{

// The particles test keeps driving and drawing whatever is done to its car and its bomb.
TEST_F(InspectorRecordingTest, ParticlesTestSurvivesEditsOfItsCarAndTheLossOfASelectedBomb)
{
    testing::internal::CaptureStdout();
    auto* particles = static_cast<vantrel_PhysicsDrivenParticles*>(g_test);
    HandleKey('d');
    const auto frames = [](int count)
    {
        for (int i = 0; i < count; ++i)
        {
            RunFrame(nullptr);
        }
    };
    frames(60);
    g_inspector.Select(g_test, particles->m_carBody);
    // The dynamic type comes last so the car can drive again. Frames between the changes make the
    // test use its car pointers under each type, not just at the end.
    for (const b2BodyType type : {b2_staticBody, b2_kinematicBody, b2_dynamicBody})
    {
        g_inspector.SetType(g_test, particles->m_carBody, type);
        frames(20);
    }
    g_inspector.Set(g_test, particles->m_carFixture, FieldNamed(FixtureFields(), "Sensor"),
                    b2Vec2(1, 0));
    frames(20);
    // Each undo replaces the world, and the two frames after it step and draw that world before
    // the next undo does the same again.
    while (g_inspector.Undo(g_test))
    {
        frames(2);
    }
    // The member is read again through the test, which must have moved it to the car of the
    // current world.
    EXPECT_EQ(particles->m_carBody->GetType(), b2_dynamicBody);
    EXPECT_FALSE(particles->m_carFixture->IsSensor());

    const auto bomb = []
    {
        b2Body* found = nullptr;
        for (b2Body* body = g_test->World()->GetBodyList(); body; body = body->GetNext())
        {
            found = body->IsBullet() ? body : found; // the bomb is the one bullet
        }
        return found;
    };
    HandleKey(' ');
    frames(1);
    ASSERT_NE(bomb(), nullptr);
    // Selected on purpose just before the next launch destroys it, to see that the inspector lets
    // go of a body removed behind its back.
    g_inspector.Select(g_test, bomb());
    HandleKey(' '); // the selected bomb goes, another takes its place
    frames(5);
    fakegl::Get().modifiers = GLUT_ACTIVE_CTRL;
    // A wheel turn with Ctrl held acts on the selection, so a pointer to the destroyed bomb would
    // be used here.
    HandleMouseWheel(1, 400, 300);
    HandleMouseMotion(420, 300);
    fakegl::Get().modifiers = 0;
    frames(30);
    testing::internal::GetCapturedStdout();
    // No selection or the current bomb are both fine. Box2D's allocator can give the new bomb the
    // address of the old one, so the two pointers may be equal.
    EXPECT_TRUE(g_inspector.Selected() == nullptr || g_inspector.Selected() == bomb());
}

} // namespace
