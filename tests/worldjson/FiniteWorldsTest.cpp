// Worlds that stay finite: the numbers the reader refuses because Box2D would overflow on them,
// the wheel axes it normalises, what the writer writes for a body without rotational inertia,
// and worlds whose physics blows up through their joints, which the writer still writes so that
// the text reads back.

#include "BlowingWorld.h"
#include "Box2DCompat.h"
#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using World = std::unique_ptr<b2World, compat::WorldDeleter>;

/// The world of `document` and the reader's messages, one a line.
struct Read
{
    // Owns whatever StringToWorld returned and frees it through compat::WorldDeleter. It can be
    // null, so a test asserts on it, or knows that the same document has already been read, before
    // stepping.
    World world;
    // Each message ends in a newline, the last one too, so an expected text must end in one as
    // well. Empty means the reader reported nothing.
    std::string messages;
};

Read ReadDocument(const std::string& document)
{
    Read read;
    WorldJsonSerializer serializer(false);
    // The handler writes into the local `read` by reference. That holds because it runs while
    // StringToWorld works, and the serializer that keeps the handler ends with this function.
    serializer.SetMessageHandler([&read](const WorldJsonMessage& message)
                                 { read.messages += message.text + "\n"; });
    read.world.reset(serializer.StringToWorld(document));
    return read;
}

/// The panel's extremes: every step frequency and iteration count a user can set.
const struct
{
    // The step length is the inverse: 5 Hz gives steps of 0.2 s, 200 Hz steps of 0.005 s.
    float hertz;
    int velocityIterations;
    // May be 0, as in the second row: one velocity iteration and no position iteration, so the
    // position solver corrects no joint error in that run.
    int positionIterations;
} k_extremeSettings[] = {{60.0f, 8, 3}, {5.0f, 1, 0}, {5.0f, 500, 100}, {200.0f, 500, 100}};

/// Empty when every body of `document`'s world stays finite for 1000 steps under each of
/// k_extremeSettings, else the first that did not.
std::string FirstNotFinite(const std::string& document)
{
    for (const auto& settings : k_extremeSettings)
    {
        // The document is read anew for each setting, because stepping changes the world and every
        // run has to start from the same state. The result is used without a null check: callers
        // have already read the same document successfully.
        const Read read = ReadDocument(document);
        for (int step = 1; step <= 1000; ++step)
        {
            read.world->Step(1.0f / settings.hertz, settings.velocityIterations,
                             settings.positionIterations);
            // Box2D puts a new body at the head of its list, so place 0 is the body created last.
            // The number in the result counts from that end and is not the index in the document.
            int place = 0;
            for (b2Body* body = read.world->GetBodyList(); body != nullptr;
                 body = body->GetNext(), ++place)
            {
                // Looked at after every step, so the step reported is the first bad one. Only
                // numbers that are not finite count here: a body that merely leaves the limits
                // passes, unlike in the test of worlds that blow up.
                if (worldjson::StateOf(body) == worldjson::BodyState::e_notFinite)
                {
                    return "body " + std::to_string(place) + " at step " + std::to_string(step) +
                           " at " + std::to_string(settings.hertz) + " Hz";
                }
            }
        }
    }
    return std::string();
}

// Bodies for the documents below: a static ground, a dynamic box of mass 1, and a dynamic body
// whose mass data the case gives.
#define GROUND R"({"type": 0})"
// The square is 1 m by 1 m, so density 1 gives mass 1, and its inertia about the centre is m(w² +
// h²)/12 = 2/12 = 0.1666667, which agrees with the mass data written beside it.
#define BOX                                                                                        \
    R"({"type": 2, "awake": true, "massData-mass": 1, "massData-I": 0.1666667, "fixture": [)"      \
    R"({"density": 1, "polygon": {"vertices": {"x": [-0.5, 0.5, 0.5, -0.5],)"                      \
    R"( "y": [-0.5, -0.5, 0.5, 0.5]}}}]})"

// Joints name bodies by their place in this array: 0 is the ground, 1 the box and 2 is `third`.
// `third` must be one complete JSON object, while `joints` is the inside of an array: objects
// separated by commas, or empty for no joints.
std::string Document(const std::string& third, const std::string& joints)
{
    return R"({"gravity": {"x": 0, "y": -10}, "autoClearForces": true, "allowSleep": true,)"
           R"( "warmStarting": false, "continuousPhysics": false, "body": [)" GROUND "," BOX "," +
           third + R"(], "joint": [)" + joints + "]}";
}

// `massData` is pasted in as bare members without braces, so a case may add others after the mass,
// such as "angularVelocity". The body has no fixture: it touches nothing, and no shape supplies a
// mass.
std::string Body(const char* massData)
{
    return std::string(R"({"type": 2, "awake": true, "position": {"x": 2, "y": 0}, )") + massData +
           "}";
}

// Each document breaks one bound. A body refused takes the joints that name it along, which adds a
// second line, whereas a joint refused leaves its bodies in place.
TEST(FiniteWorlds, NumbersThatWouldOverflowBox2DAreRefusedWithOneLineEach)
{
    const struct
    {
        const char* name;
        std::string document;
        // Compared as a whole, so a missing line, an extra one or another order fails the case.
        // Numbers appear as single precision holds them: 1e-40 is a denormal there and prints as
        // 9.99995e-41.
        const char* messages;
    } cases[] = {
        {"a denormal mass: 1/m is infinite at the first step",
         Document(Body(R"("massData-mass": 1e-40, "massData-I": 1)"), ""),
         "body 2: \"massData-mass\" 9.99995e-41 is below 1e-09, body skipped\n"},
        {"a denormal inertia", Document(Body(R"("massData-mass": 1, "massData-I": 1e-40)"), ""),
         "body 2: \"massData-I\" leaves a rotational inertia about the centre of mass of "
         "9.99995e-41, below 1e-12, body skipped\n"},
        {"an inertia about the centre of 1e-20 with a revolute anchor 1 m off",
         Document(Body(R"("massData-mass": 1, "massData-I": 1e-20)"),
                  R"({"type": "revolute", "bodyA": 0, "bodyB": 2, "anchorB": {"x": 1, "y": 0}})"),
         "body 2: \"massData-I\" leaves a rotational inertia about the centre of mass of 1e-20, "
         "below 1e-12, body skipped\n"
         "joint 0: body 2 was skipped, joint skipped\n"},
        {"a mass of 1e-30 welded to a mass-1 body",
         Document(Body(R"("massData-mass": 1e-30, "massData-I": 1)"),
                  R"({"type": "weld", "bodyA": 1, "bodyB": 2})"),
         "body 2: \"massData-mass\" 1e-30 is below 1e-09, body skipped\n"
         "joint 0: body 2 was skipped, joint skipped\n"},
        {"an inertia within its bound with an anchor so far that 1/I |r|^2 overflows",
         Document(Body(R"("massData-mass": 1, "massData-I": 1e-9)"),
                  R"({"type": "revolute", "bodyA": 0, "bodyB": 2, "anchorB": {"x": 100, "y": 0}})"),
         "joint 0: the bodies are too light for the anchors: an inverse mass of 1e+13 1/kg, "
         "above 1e+12, joint skipped\n"},
        {"a mouse spring of 1e-20 Hz",
         Document(BOX, R"({"type": "mouse", "bodyA": 0, "bodyB": 2, "maxForce": 10,)"
                       R"( "frequency": 1e-20, "dampingRatio": 0.7})"),
         "joint 0: \"frequency\" 1e-20 is below 0.001, joint skipped\n"},
        {"a distance spring of 1e-20 Hz",
         Document(BOX, R"({"type": "distance", "bodyA": 1, "bodyB": 2, "length": 1,)"
                       R"( "frequency": 1e-20, "dampingRatio": 0.7})"),
         "joint 0: \"frequency\" 1e-20 is below 0.001, joint skipped\n"},
        {"a wheel spring of 1e-20 Hz",
         Document(BOX, R"({"type": "wheel", "bodyA": 1, "bodyB": 2, "localAxisA": {"x": 0,)"
                       R"( "y": 1}, "springFrequency": 1e-20, "springDampingRatio": 0.7})"),
         "joint 0: \"springFrequency\" 1e-20 is below 0.001, joint skipped\n"},
        {"a pulley ratio of 1e-20 with body A static",
         Document(BOX, R"({"type": "pulley", "bodyA": 0, "bodyB": 2, "groundAnchorA": {"x": 0,)"
                       R"( "y": 5}, "groundAnchorB": {"x": 2, "y": 5}, "lengthA": 5,)"
                       R"( "lengthB": 5, "ratio": 1e-20})"),
         "joint 0: \"ratio\" 1e-20 is below 0.001, joint skipped\n"},
        {"a gear ratio of 1e-20 with a fixed-rotation body",
         Document(R"({"type": 2, "fixedRotation": true, "massData-mass": 1})",
                  R"({"type": "revolute", "bodyA": 0, "bodyB": 1},)"
                  R"({"type": "prismatic", "bodyA": 0, "bodyB": 2, "localAxisA": {"x": 1,)"
                  R"( "y": 0}},)"
                  R"({"type": "gear", "bodyA": 1, "bodyB": 2, "joint1": 0, "joint2": 1,)"
                  R"( "ratio": 1e-20})"),
         "joint 2: \"ratio\" 1e-20 is below 0.001, joint skipped\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Read read = ReadDocument(c.document);
        // Refusing a body or a joint does not refuse the document: the rest still makes a world.
        ASSERT_NE(read.world, nullptr);
        EXPECT_EQ(read.messages, c.messages);
    }
}

// Counterpart of the test above, with values on the bounds instead of below them. If a bound is
// loosened, the matching case here has to move with it, or the new extreme goes unstepped.
TEST(FiniteWorlds, WorldsAtTheLowerBoundsStayFiniteUnderEveryPanelSetting)
{
    // Each lower bound with the strongest lever its other bounds allow: what the reader takes,
    // Box2D steps without overflowing. (A body taken out would be contained; none is needed.)
    const struct
    {
        const char* name;
        // The first case comes close to the inverse mass bound: |r|² = 0.49 + 0.49 = 0.98, so
        // |r|²/I = 0.98/1e-12 = 9.8e11, and 1/m adds 1e9. The sum of 9.81e11 stays just below
        // 1e12. An anchor at (0.71, 0.71) would already exceed it.
        std::string document;
    } cases[] = {
        {"the least mass and inertia, welded to a box with the longest lever the inverse mass "
         "bound allows",
         Document(Body(R"("massData-mass": 1e-9, "massData-I": 1e-12)"),
                  R"({"type": "weld", "bodyA": 1, "bodyB": 2, "anchorB": {"x": 0.7, "y": 0.7}})")},
        {"the least mass on a revolute joint to the ground",
         Document(Body(R"("massData-mass": 1e-9, "massData-I": 1e-9)"),
                  R"({"type": "revolute", "bodyA": 0, "bodyB": 2, "anchorB": {"x": 1, "y": 0}})")},
        {"springs of the least frequency",
         Document(BOX, R"({"type": "mouse", "bodyA": 0, "bodyB": 2, "maxForce": 10,)"
                       R"( "frequency": 0.001, "dampingRatio": 0},)"
                       R"({"type": "distance", "bodyA": 1, "bodyB": 2, "length": 1,)"
                       R"( "frequency": 0.001, "dampingRatio": 0},)"
                       R"({"type": "wheel", "bodyA": 0, "bodyB": 1, "localAxisA": {"x": 0,)"
                       R"( "y": 1}, "springFrequency": 0.001, "springDampingRatio": 0})")},
        {"a pulley of the least ratio with body A static",
         Document(BOX, R"({"type": "pulley", "bodyA": 0, "bodyB": 2, "groundAnchorA": {"x": 0,)"
                       R"( "y": 5}, "groundAnchorB": {"x": 2, "y": 5}, "lengthA": 5,)"
                       R"( "lengthB": 5, "ratio": 0.001})")},
        {"a gear of the least ratio with a fixed-rotation body",
         Document(R"({"type": 2, "fixedRotation": true, "massData-mass": 1})",
                  R"({"type": "revolute", "bodyA": 0, "bodyB": 1},)"
                  R"({"type": "prismatic", "bodyA": 0, "bodyB": 2, "localAxisA": {"x": 1,)"
                  R"( "y": 0}},)"
                  R"({"type": "gear", "bodyA": 1, "bodyB": 2, "joint1": 0, "joint2": 1,)"
                  R"( "ratio": 0.001})")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Read read = ReadDocument(c.document);
        ASSERT_NE(read.world, nullptr);
        // No message means that nothing was skipped. Without this check a refused body or joint
        // would leave a harmless world, and the stepping below would pass without testing the
        // bound.
        EXPECT_EQ(read.messages, "");
        EXPECT_EQ(FirstNotFinite(c.document), "");
    }
}

// Only the direction of the axis may survive reading: (6, 8) has length 10 and becomes (0.6, 0.8).
// An axis already of unit length, and no axis at all, must pass without a message.
TEST(FiniteWorlds, AWheelAxisThatIsNotOfUnitLengthIsNormalisedWithOneLine)
{
    const struct
    {
        // Raw JSON, pasted in as the value of "localAxisA", so it can be an object or the plain 0.
        const char* axis;
        b2Vec2 normalised;
        const char* messages;
    } cases[] = {
        {R"({"x": 6, "y": 8})", b2Vec2(0.6f, 0.8f),
         "joint 0: \"localAxisA\" of length 10 normalised to length 1\n"},
        {R"({"x": 0, "y": 2})", b2Vec2(0.0f, 1.0f),
         "joint 0: \"localAxisA\" of length 2 normalised to length 1\n"},
        {R"({"x": 3, "y": 0})", b2Vec2(1.0f, 0.0f),
         "joint 0: \"localAxisA\" of length 3 normalised to length 1\n"},
        // Lengths whose square underflows to 0 (or overflows) in single precision.
        {R"({"x": 1e-30, "y": 0})", b2Vec2(1.0f, 0.0f),
         "joint 0: \"localAxisA\" of length 1e-30 normalised to length 1\n"},
        {R"({"x": -3e-30, "y": 4e-30})", b2Vec2(-0.6f, 0.8f),
         "joint 0: \"localAxisA\" of length 5e-30 normalised to length 1\n"},
        {R"({"x": 0, "y": "00000001"})", b2Vec2(0.0f, 1.0f),
         "joint 0: \"localAxisA\" of length 1.4013e-45 normalised to length 1\n"},
        {R"({"x": 0.6, "y": 0.8})", b2Vec2(0.6f, 0.8f), ""},
        {"0", b2Vec2(0.0f, 0.0f), ""}, // no axis: constrains nothing, as it always read
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.axis);
        const std::string document =
            Document(BOX, std::string(R"({"type": "wheel", "bodyA": 1, "bodyB": 2,)"
                                      R"( "springFrequency": 4, "springDampingRatio": 0.7,)"
                                      R"( "localAxisA": )") +
                              c.axis + "}");
        const Read read = ReadDocument(document);
        // Exactly one joint, and the document holds only a wheel, which is what makes the
        // static_cast below valid.
        ASSERT_EQ(read.world->GetJointCount(), 1);
        const b2WheelJoint* wheel = static_cast<const b2WheelJoint*>(read.world->GetJointList());
        // The tolerance allows for rounding in the division: between 0.5 and 1 neighbouring floats
        // lie about 6e-8 apart, so 1e-7 accepts a result one float step off and no more.
        EXPECT_NEAR(wheel->GetLocalAxisA().x, c.normalised.x, 1e-7f);
        EXPECT_NEAR(wheel->GetLocalAxisA().y, c.normalised.y, 1e-7f);
        EXPECT_EQ(read.messages, c.messages);
        // A wheel with a rescaled axis, or with none, must also survive the extreme settings, not
        // just read with the right numbers.
        EXPECT_EQ(FirstNotFinite(document), "");
    }
}

// Comparing bits is stricter than comparing floats: 0.0 and -0.0 differ, and a NaN equals itself
// when its bits do. The copy through memcpy reads the bits without breaking the aliasing rules.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(FiniteWorlds, ABodyWithoutRotationalInertiaReadsBackAsTheSameBodyBitForBit)
{
    // "massData-I" 0 with the centre of mass 1 m off: Box2D keeps no rotational inertia. The
    // inertia about the origin it reports is m |c|^2, which read back would leave none about the
    // centre (refused), and one float step above it 1.2e-7 (the body spins and turns to NaN).
    const std::string document =
        Document(Body(R"("massData-mass": 1, "massData-I": 0, "massData-center": {"x": 1,)"
                      R"( "y": 0}, "angularVelocity": 1)"),
                 "");
    // Read once and shared by both passes below, so the numeric pass writes the world as it stands
    // after the 200 steps of the hex pass, with angle and speed no longer round numbers.
    const Read read = ReadDocument(document);
    for (const bool numericFloats : {false, true})
    {
        SCOPED_TRACE(numericFloats ? "numeric" : "hex");
        WorldJsonSerializer writer(numericFloats);
        const std::string text = writer.WorldToString(read.world.get());
        // The copy starts from the state just written. From here both worlds have to take the same
        // steps with the same settings, or the comparison below means nothing.
        const Read again = ReadDocument(text);
        EXPECT_EQ(again.messages, "");
        // The same bodies, stepped the same, bit for bit.
        for (int step = 0; step < 200; ++step)
        {
            read.world->Step(1.0f / 60.0f, 8, 3);
            again.world->Step(1.0f / 60.0f, 8, 3);
        }
        // The text lists the bodies the other way round.
        std::vector<const b2Body*> copies;
        for (const b2Body* copy = again.world->GetBodyList(); copy != nullptr;
             copy = copy->GetNext())
        {
            // The reader creates the bodies in the order of the text, and Box2D lists the newest
            // first, so the copy's list runs backwards. Inserting at the front turns it round, and
            // copies[i] then matches the i-th body of the original's list.
            copies.insert(copies.begin(), copy);
        }
        // Ground, box and the body under test. This has to be an ASSERT: the loop below moves
        // through the original's list without checking for its end.
        ASSERT_EQ(copies.size(), 3u);
        const b2Body* body = read.world->GetBodyList();
        for (const b2Body* copy : copies)
        {
            EXPECT_EQ(Bits(copy->GetInertia()), Bits(body->GetInertia()));
            EXPECT_EQ(Bits(copy->GetAngle()), Bits(body->GetAngle()));
            EXPECT_EQ(Bits(copy->GetAngularVelocity()), Bits(body->GetAngularVelocity()));
            EXPECT_EQ(Bits(copy->GetPosition().x), Bits(body->GetPosition().x));
            EXPECT_EQ(Bits(copy->GetPosition().y), Bits(body->GetPosition().y));
            // Equal bits alone would also accept two bodies that turned into the same NaN, so the
            // state is checked as well.
            EXPECT_EQ(worldjson::StateOf(copy), worldjson::BodyState::e_within);
            body = body->GetNext();
        }
    }
}

/// Empty when `world`, written in either float mode, reads back with nothing skipped.
std::string RewriteProblem(b2World* world)
{
    // Writer and reader are given the same float mode, and both modes are tried on the same
    // unchanged world.
    for (const bool numericFloats : {false, true})
    {
        WorldJsonSerializer writer(numericFloats);
        // What the writer leaves out is not a problem here: a world that has blown up may well
        // hold bodies it cannot write. The empty handler drops those messages.
        writer.SetMessageHandler([](const WorldJsonMessage&) {});
        std::string skipped;
        WorldJsonSerializer reader(numericFloats);
        reader.SetMessageHandler(
            [&skipped](const WorldJsonMessage& message)
            {
                // Only something skipped counts as a loss. Messages of another kind, whatever they
                // report, leave the result empty.
                if (message.kind == WorldJsonMessage::e_skipped)
                {
                    skipped += message.text + "\n";
                }
            });
        const World again(reader.StringToWorld(writer.WorldToString(world)));
        if (again == nullptr || !skipped.empty())
        {
            // The reader's own lines are returned if there are any, since they say more. The fixed
            // text remains for a world that came back null with nothing reported as skipped.
            return skipped.empty() ? "the text does not read" : skipped;
        }
    }
    return std::string();
}

// Each case repeats one cycle: step, take out every body no longer within the limits, and at
// intervals write the world and read it back. The take-out comes before the writing, so the text
// is made from the state after it.
TEST(FiniteWorlds, WorldsThatBlowUpThroughTheirJointsAreTakenOutAndStillWriteTextThatReads)
{
    // No limit on a number stops these: the physics of the joints blows up. Bodies that leave
    // the finite range or the limits are taken out as the testbed takes them out, and whatever
    // state the world is in, its text reads back whole.
    const struct
    {
        const char* name;
        std::string document;
        float hertz;
        bool blowsUp; ///< known to blow up here; the others may or may not
    } cases[] = {
        {"a weld and a distance joint with other anchors",
         Document(BOX, R"({"type": "weld", "bodyA": 1, "bodyB": 2, "anchorA": {"x": 0.5,)"
                       R"( "y": 0}, "anchorB": {"x": -0.5, "y": 0}},)"
                       R"({"type": "distance", "bodyA": 1, "bodyB": 2, "anchorA": {"x": 0,)"
                       R"( "y": 0.5}, "anchorB": {"x": 0, "y": -0.5}, "length": 3})"),
         60.0f, false},
        {"a prismatic joint to the ground and a pulley of ratio 1000 with lengths 0",
         Document(BOX, R"({"type": "prismatic", "bodyA": 0, "bodyB": 1, "localAxisA": {"x": 1,)"
                       R"( "y": 0}},)"
                       R"({"type": "pulley", "bodyA": 1, "bodyB": 2, "groundAnchorA": {"x": 0,)"
                       R"( "y": 0}, "groundAnchorB": {"x": 0, "y": 0}, "lengthA": 0,)"
                       R"( "lengthB": 0, "ratio": 1000})"),
         60.0f, false},
        {"a prismatic joint with a motor of 10,000 m/s on a 5 Hz step",
         Document(BOX, R"({"type": "prismatic", "bodyA": 0, "bodyB": 2, "localAxisA": {"x": 1,)"
                       R"( "y": 0}, "enableMotor": true, "motorSpeed": 10000,)"
                       R"( "maxMotorForce": 1e15})"),
         5.0f, false},
        {"a weld with the centre of mass 1,000 m from the anchor",
         Document(Body(R"("massData-mass": 1, "massData-I": 1000001,)"
                       R"( "massData-center": {"x": 1000, "y": 0})"),
                  R"({"type": "weld", "bodyA": 1, "bodyB": 2})"),
         60.0f, false},
        {"welds on bodies of inertia near 1e-6 with a few metres of lever",
         Document(Body(R"("massData-mass": 0.001, "massData-I": 1e-6)"),
                  R"({"type": "weld", "bodyA": 1, "bodyB": 2, "anchorB": {"x": 3, "y": 0}},)"
                  R"({"type": "weld", "bodyA": 0, "bodyB": 2, "anchorB": {"x": 0, "y": 3}})"),
         60.0f, false},
        {"a gear coupling a revolute joint of a body without rotational inertia with a "
         "prismatic joint held at translation 0",
         k_blowingWorld, 60.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Read read = ReadDocument(c.document);
        ASSERT_NE(read.world, nullptr);
        // Counts bodies taken out over the whole run. It matters only for the case marked as known
        // to blow up.
        int takenOut = 0;
        for (int step = 1; step <= 1000; ++step)
        {
            read.world->Step(1.0f / c.hertz, 8, 3);
            for (b2Body* body = read.world->GetBodyList(); body != nullptr; body = body->GetNext())
            {
                // Stricter than FirstNotFinite: anything other than e_within goes, so a body with
                // finite numbers beyond the limits is taken out too. Disabled bodies are passed
                // over, which keeps a body already out of the simulation from being handled and
                // counted at every later step.
                if (body->IsEnabled() && worldjson::StateOf(body) != worldjson::BodyState::e_within)
                {
                    // The loop calls GetNext on this body afterwards, so taking it out must leave
                    // it in the world's list and not destroy it.
                    worldjson::TakeOutOfSimulation(body);
                    ++takenOut;
                }
            }
            // Ten times in a run, at steps 100 to 1000, since each check writes and reads the
            // world twice. The ASSERT ends the test at the first failure and names the step.
            if (step % 100 == 0)
            {
                ASSERT_EQ(RewriteProblem(read.world.get()), "") << "at step " << step;
            }
        }
        if (c.blowsUp)
        {
            // Guards the test itself: if this world stopped blowing up, the take-out path might no
            // longer be exercised and the other checks would pass all the same.
            EXPECT_GT(takenOut, 0);
        }
    }
}

// Five bodies and three joints go in, and each body but the first and the last has a different
// reason to be left out. The world is never stepped, so the NaN cannot spread and positions stay
// exactly as set.
TEST(FiniteWorlds, TheWriterLeavesOutBodiesOutsideTheLimitsAndTheirJointsWithOneLineEach)
{
    // Made through Box2D: states and masses the reader would refuse.
    World world(new b2World(b2Vec2(0.0f, -10.0f)));
    world->SetWarmStarting(false);
    world->SetContinuousPhysics(false);
    // The box is 1 m by 1 m, so the density is also the mass: 1e-12 gives a body of 1e-12 kg,
    // below the 1e-9 the reader accepts.
    const auto add = [&world](float density, b2Vec2 position)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = position;
        b2Body* body = world->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        body->CreateFixture(&box, density);
        return body;
    };
    // Creation order matters: kept is 0, light 1, far 2, spoilt 3 and turned 4, and the expected
    // messages use these numbers.
    b2Body* kept = add(1.0f, b2Vec2(0.0f, 0.0f));
    b2Body* light = add(1e-12f, b2Vec2(2.0f, 0.0f));
    b2Body* far = add(1.0f, b2Vec2(2.0f * worldjson::k_maxLength, 0.0f));
    b2Body* spoilt = add(1.0f, b2Vec2(4.0f, 0.0f));
    // Only the velocity is spoilt. The position stays finite, so the rod made from it below is
    // sound and is left out because of its body, not because of its own numbers.
    spoilt->SetLinearVelocity(b2Vec2(NAN, 0.0f));
    b2DistanceJointDef rod;
    rod.Initialize(kept, spoilt, kept->GetPosition(), spoilt->GetPosition());
    world->CreateJoint(&rod);
    // The same definition serves twice: Initialize sets its bodies, anchors and length anew, and
    // the first joint has already taken its values.
    rod.Initialize(kept, light, kept->GetPosition(), light->GetPosition());
    world->CreateJoint(&rod);
    (void)far;
    // A mouse joint holds body B at a point it keeps in B's coordinates and the document holds
    // in world coordinates: turned half a turn, 40 m left of B's origin goes beyond the limit.
    b2Body* turned = add(1.0f, b2Vec2(worldjson::k_maxLength - 8.0f, 0.0f));
    b2MouseJointDef mouse;
    mouse.bodyA = kept;
    mouse.bodyB = turned;
    // The target itself is within the limit, at k_maxLength - 48. Relative to B it is (-40, 0),
    // and after the half turn that point lies at k_maxLength - 8 + 40 = k_maxLength + 32.
    mouse.target = turned->GetPosition() - b2Vec2(40.0f, 0.0f);
    mouse.maxForce = 10.0f;
    world->CreateJoint(&mouse);
    // Has to follow CreateJoint, which works out the point in B's coordinates from B's transform
    // at that moment. Turned earlier, B would hold the target where it is, within the limit, and
    // the joint would be written.
    turned->SetTransform(turned->GetPosition(), b2_pi);

    WorldJsonSerializer writer(false);
    // Keeps the numbers in the messages in step with the order of creation above.
    writer.m_keepOrder = true;
    // A named body is reported with its name after the number, as the line for body 3 expects.
    writer.AssignName(spoilt, "crate");
    std::string messages;
    writer.SetMessageHandler([&messages](const WorldJsonMessage& message)
                             { messages += message.text + "\n"; });
    const std::string text = writer.WorldToString(world.get());
    EXPECT_EQ(messages, "body 1 has a mass outside the limits, not written\n"
                        "body 2 left the limits, not written\n"
                        "body 3 \"crate\" left the finite range, not written\n"
                        "joint 0 joins a body left out, not written\n"
                        "joint 1 joins a body left out, not written\n"
                        "joint 2 has a world point outside the limits, not written\n");
    const Read read = ReadDocument(text);
    ASSERT_NE(read.world, nullptr);
    EXPECT_EQ(read.messages, "");
    // Five bodies less the three left out: kept and turned remain. The reader has nothing to
    // report, so no joint in the text refers to a body that is absent.
    EXPECT_EQ(read.world->GetBodyCount(), 2);
    EXPECT_EQ(read.world->GetJointCount(), 0);
}

} // namespace
