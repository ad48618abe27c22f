// Sorting the ground contacts of the particles test into its four sets.

#include "FakeGl.h"
#include "ParticlesProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{

/// Key events (see Keys) at the start of a phase, then steps taken with the keys held.
struct DrivePhase
{
    // Each "+x" presses key x and each "-x" releases it. The same test object runs all phases, so
    // a key stays held into later phases until it is released: in {"+4", 300} the car still drives
    // right on the d pressed one phase earlier.
    const char* keys;
    int steps;
};

// Into the left wall, right across the outer and the middle ground with four-wheel drive
// switched on on the way, back left, braking, left and right together, then on to the right
// wall. The car tips, scrapes and rolls over on the way, so every kind of contact occurs.
const DrivePhase k_longDrive[] = {
    {"+a", 110},   {"-a+d", 400}, {"+4", 300},     {"-d+a", 150}, {"-a+s", 60},
    {"-s+d", 200}, {"+a+d", 30},  {"-a-d+4", 120}, {"+d", 600},
};

TEST(ParticlesContacts, SetsEqualABruteForceClassificationAfterEveryStepOfALongDrive)
{
    std::srand(1); // the sequence the program starts with, whatever ran before
    ParticlesProbe test;
    Settings settings;
    bool everHeld[4] = {false, false, false, false};
    // Both extremes start at the car's own position, so a wall it never reaches cannot look
    // visited.
    float minX = test.m_carBody->GetPosition().x;
    float maxX = minX;
    int step = 0;
    for (const DrivePhase& phase : k_longDrive)
    {
        Keys(test, phase.keys);
        for (int i = 0; i < phase.steps; ++i, ++step)
        {
            fakegl::Reset();
            test.Step(&settings);
            const ContactSets sets = SetsOf(test);
            // The sets compare contacts by pointer, and Box2D may destroy a contact during any
            // world step, so both sides are built afresh after each step. ASSERT stops at the
            // first mismatch, which would otherwise be reported again by many later steps.
            ASSERT_TRUE(sets == ClassifyByBruteForce(test.World(), test.m_carFixture))
                << "after step " << step;
            // The order fixes the meaning of everHeld's indices: 0 and 1 are car and wheel on high
            // friction, 2 and 3 the same on low friction. The messages after the loop rely on it.
            const std::set<b2Contact*>* all[] = {&sets.carHigh, &sets.heavyHigh, &sets.carLow,
                                                 &sets.heavyLow};
            for (int k = 0; k < 4; ++k)
            {
                everHeld[k] = everHeld[k] || !all[k]->empty();
            }
            minX = std::min(minX, test.m_carBody->GetPosition().x);
            maxX = std::max(maxX, test.m_carBody->GetPosition().x);
        }
    }
    // Without these checks the comparison could pass with a set that stayed empty on both sides
    // throughout the drive.
    EXPECT_TRUE(everHeld[0]) << "car on high-friction ground never happened";
    EXPECT_TRUE(everHeld[1]) << "wheel on high-friction ground never happened";
    EXPECT_TRUE(everHeld[2]) << "car on low-friction ground never happened";
    EXPECT_TRUE(everHeld[3]) << "wheel on low-friction ground never happened";
    EXPECT_LT(minX, -55.0f);
    EXPECT_GT(maxX, 120.0f);
}

enum class Shape
{
    e_box,
    e_circle,
};

// halfSize is the radius of a circle and half the side of a box, so either shape reaches equally
// far above and below its centre. The caller owns the result.
std::unique_ptr<b2Shape> MakeShape(Shape shape, float halfSize)
{
    if (shape == Shape::e_circle)
    {
        auto circle = std::make_unique<b2CircleShape>();
        circle->m_radius = halfSize;
        return circle;
    }
    auto box = std::make_unique<b2PolygonShape>();
    box->SetAsBox(halfSize, halfSize);
    return box;
}

struct ClassificationCase
{
    const char* name;
    Shape ground;
    float groundFriction;
    Shape mover;
    float moverMass; ///< kg; above 3 the mover is the car
    /// The set expected to hold the contact, null for none.
    ContactSet vantrel_PhysicsDrivenParticles::*expected;
};

using P = vantrel_PhysicsDrivenParticles;
// The rows pin the borders as well as the plain cases. Friction of exactly 0.5 counts as neither
// high nor low, a mass of 0.4f is already heavy while the next smaller float is not, and a mass of
// 3 is not yet the car.
const ClassificationCase k_classificationCases[] = {
    {"wheel on high-friction ground", Shape::e_box, 0.8f, Shape::e_circle, 0.5f,
     &P::m_heavyHighFrictionContacts},
    {"box on high-friction round ground", Shape::e_circle, 0.8f, Shape::e_box, 0.5f,
     &P::m_heavyHighFrictionContacts},
    {"wheel on low-friction ground", Shape::e_box, 0.25f, Shape::e_circle, 0.75f,
     &P::m_heavyLowFrictionContacts},
    {"car on high-friction ground", Shape::e_box, 0.8f, Shape::e_box, 4.0f,
     &P::m_carHighFrictionContacts},
    {"car on high-friction round ground", Shape::e_circle, 0.8f, Shape::e_box, 4.0f,
     &P::m_carHighFrictionContacts},
    {"car on low-friction ground", Shape::e_box, 0.25f, Shape::e_circle, 4.0f,
     &P::m_carLowFrictionContacts},
    {"car on low-friction round ground", Shape::e_circle, 0.25f, Shape::e_box, 4.0f,
     &P::m_carLowFrictionContacts},
    {"wheel on ground of friction exactly 0.5", Shape::e_box, 0.5f, Shape::e_circle, 0.5f, nullptr},
    {"car on ground of friction exactly 0.5", Shape::e_box, 0.5f, Shape::e_box, 4.0f, nullptr},
    {"mass of exactly 0.4f is heavy", Shape::e_box, 0.8f, Shape::e_circle, 0.4f,
     &P::m_heavyHighFrictionContacts},
    {"mass just below 0.4f is not", Shape::e_box, 0.8f, Shape::e_circle, std::nextafter(0.4f, 0.0f),
     nullptr},
    {"mass of 3 is heavy, not the car", Shape::e_box, 0.25f, Shape::e_box, 3.0f,
     &P::m_heavyLowFrictionContacts},
};

TEST(ParticlesContacts, ClassificationFollowsCarMassAndGroundFrictionInBothOrientations)
{
    for (const ClassificationCase& c : k_classificationCases)
    {
        SCOPED_TRACE(c.name);
        b2Fixture* mover = nullptr;
        b2Fixture* ground = nullptr;
        // Captures by reference, because building the world is what fills in mover and ground;
        // both are read right after the probe is constructed.
        const auto build = [&](b2World* world)
        {
            b2BodyDef groundDef;
            // Centre at -5 and half size 5 put the top of the ground at y = 0 for both shapes. The
            // mover, centred at 0.5 with half size 0.5, therefore starts just touching it.
            groundDef.position.Set(0.0f, -5.0f);
            b2FixtureDef groundFixture;
            // Has to live until CreateFixture has returned; Box2D clones the shape there, so it
            // can be freed afterwards.
            const std::unique_ptr<b2Shape> groundShape = MakeShape(c.ground, 5.0f);
            groundFixture.shape = groundShape.get();
            groundFixture.friction = c.groundFriction;
            ground = world->CreateBody(&groundDef)->CreateFixture(&groundFixture);
            mover = AddDynamic(world, 0.0f, 0.5f, *MakeShape(c.mover, 0.5f), c.moverMass, 0.9f);
        };
        ParticlesProbe test(build);
        EXPECT_EQ(test.m_carFixture, c.moverMass > 3.0f ? mover : nullptr);

        Settings settings;
        for (int i = 0; i < 5; ++i)
        {
            test.Step(&settings);
        }
        // The build function creates only two fixtures, so the head of the list is the contact
        // between them.
        b2Contact* contact = test.World()->GetContactList();
        ASSERT_NE(contact, nullptr);
        // Box2D also lists contacts whose bounding boxes merely overlap, so being in the list does
        // not prove touching.
        ASSERT_TRUE(contact->IsTouching());
        // A polygon is always fixture A against a circle, so both orientations are covered.
        if (c.ground != c.mover)
        {
            EXPECT_EQ(contact->GetFixtureA(), c.ground == Shape::e_box ? ground : mover);
        }
        if (c.expected)
        {
            // The member pointer selects the set named by the table row; the parentheses are
            // needed because the call to count would otherwise bind first.
            EXPECT_EQ((test.*c.expected).count(contact), 1u);
        }
        // Summing all four sizes catches a contact that sits in a second set besides the expected
        // one, and for a null expectation a contact that sits in any set.
        const size_t held =
            test.m_carHighFrictionContacts.size() + test.m_heavyHighFrictionContacts.size() +
            test.m_carLowFrictionContacts.size() + test.m_heavyLowFrictionContacts.size();
        EXPECT_EQ(held, c.expected ? 1u : 0u);

        // Lifted off the ground, the contact leaves its set in the next world step.
        mover->GetBody()->SetTransform(b2Vec2(0.0f, 10.0f), 0.0f);
        // The mover's underside is now near y = 9.5, far above the ground, so Box2D drops the
        // contact in this step. A set that kept the pointer would be left with a dangling one.
        test.Step(&settings);
        EXPECT_TRUE(SetsOf(test) == ContactSets());
    }
}

TEST(ParticlesContacts, ContactBetweenTwoDynamicBodiesIsInNoSet)
{
    b2Fixture* lower = nullptr;
    const auto stack = [&](b2World* world)
    {
        AddStaticBox(world, 0.0f, -1.0f, 10.0f, 1.0f, 0.8f);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        // The lower box spans y = 0 to 1 and the next one 1 to 2, so they rest on each other. With
        // a mass of 1 both are heavy, and neither is the car.
        lower = AddDynamic(world, 0.0f, 0.5f, box, 1.0f, 0.9f);
        AddDynamic(world, 0.0f, 1.5f, box, 1.0f, 0.9f);
    };
    ParticlesProbe test(stack);
    Settings settings;
    for (int i = 0; i < 5; ++i)
    {
        test.Step(&settings);
    }
    int touching = 0;
    for (b2Contact* c = test.World()->GetContactList(); c; c = c->GetNext())
    {
        touching += c->IsTouching() ? 1 : 0;
    }
    // Ground with lower box, and lower box with upper box. This shows that the contact between the
    // two dynamic bodies really exists and was left out of the sets.
    EXPECT_EQ(touching, 2);
    // Must stop the test on failure, since the next line dereferences begin().
    ASSERT_EQ(test.m_heavyHighFrictionContacts.size(), 1u);
    b2Contact* held = *test.m_heavyHighFrictionContacts.begin();
    EXPECT_TRUE(held->GetFixtureA() == lower || held->GetFixtureB() == lower);
    EXPECT_TRUE(SetsOf(test) == ClassifyByBruteForce(test.World(), nullptr));
}

} // namespace
