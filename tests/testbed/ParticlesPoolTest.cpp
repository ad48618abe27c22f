// The particle pool of the particles test: slots, starting alpha, fading, the ground ray, the
// kinds' physics, the spawn threshold and the drawing of the points.

#include "FakeGl.h"
#include "ParticlesProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

/// A flat static ground whose top is y = 0, from x = -20 to 20.
void FlatGround(b2World* world)
{
    // The centre at y -1 plus the half-height of 1 puts the top at 0. Friction 0.8 is above 0.5,
    // the value that parts high from low friction, so a contact with this ground counts as high
    // friction.
    AddStaticBox(world, 0.0f, -1.0f, 20.0f, 1.0f, 0.8f);
}

const b2Vec2 k_still(0.0f, 0.0f);

// The first 100 spawns each add a particle and a body. Later spawns move an existing particle
// instead, so the pool size and the world's body count must stay put however many follow.
TEST(ParticlesPool, FillsToAHundredThenReusesSlotsOldestFirst)
{
    ParticlesProbe test(FlatGround);
    const int32 bodiesBefore = test.World()->GetBodyCount();
    for (int i = 0; i < 100; ++i)
    {
        test.SpawnParticle(e_floatingParticle, b2Vec2(0.1f * i - 5.0f, 0.0f), k_still, k_still,
                           5.0f);
        // The index runs one past the slot just used and is not wrapped at once: after the
        // hundredth spawn it stands at 100, not 0. The wrap shows in the next spawn, which fills
        // slot 0 and leaves 1.
        EXPECT_EQ(test.m_nextParticle, i + 1);
    }
    ASSERT_EQ(test.m_particles.size(), 100u);
    EXPECT_EQ(test.World()->GetBodyCount(), bodiesBefore + 100);
    // Taken once the pool is full, so that the later pointer comparison proves slot 0 still holds
    // the same object and was not given a new one.
    Particle* first = test.m_particles[0].get();
    Particle* second = test.m_particles[1].get();

    // Spawn 101 changes kind and place together. An x of 7 lies outside the -5 to 4.9 used while
    // filling, so finding it on the old body proves the body was moved.
    test.SpawnParticle(e_fallingParticle, b2Vec2(7.0f, 0.0f), k_still, k_still, 5.0f);
    EXPECT_EQ(test.m_nextParticle, 1);
    EXPECT_EQ(test.m_particles[0].get(), first);
    EXPECT_EQ(first->body->GetPosition().x, 7.0f);
    test.SpawnParticle(e_fallingParticle, b2Vec2(8.0f, 0.0f), k_still, k_still, 5.0f);
    EXPECT_EQ(test.m_nextParticle, 2);
    EXPECT_EQ(second->body->GetPosition().x, 8.0f);

    // Two and a half rounds through the pool, starting from index 2: 252 modulo 100 leaves 52.
    // Ending inside the pool keeps the check clear of the border, where the index reads 100
    // instead of 0.
    for (int i = 0; i < 250; ++i)
    {
        test.SpawnParticle(e_bouncingParticle, b2Vec2(1.0f, 0.0f), k_still, k_still, 5.0f);
    }
    EXPECT_EQ(test.m_particles.size(), 100u);
    EXPECT_EQ(test.m_nextParticle, (2 + 250) % 100);
    EXPECT_EQ(test.World()->GetBodyCount(), bodiesBefore + 100);
}

// Four calls put NaN or infinity in the point, in the first velocity and in the second, one bad
// value at a time. A rejected spawn must not use up a slot, so the index is checked as well as the
// pool.
TEST(ParticlesPool, SpawnAtAPointOrVelocityThatIsNotFiniteChangesNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ParticlesProbe test(FlatGround);
    test.SpawnParticle(e_floatingParticle, b2Vec2(nan, 0.0f), k_still, k_still, 5.0f);
    test.SpawnParticle(e_fallingParticle, b2Vec2(inf, 0.0f), k_still, k_still, 5.0f);
    test.SpawnParticle(e_fallingParticle, b2Vec2(0.0f, 0.0f), b2Vec2(inf, 0.0f), k_still, 5.0f);
    test.SpawnParticle(e_floatingParticle, b2Vec2(0.0f, 0.0f), k_still, b2Vec2(0.0f, nan), 5.0f);
    EXPECT_TRUE(test.m_particles.empty());
    EXPECT_EQ(test.m_nextParticle, 0);

    // The step and the valid spawn after it show that the rejected calls left the world and the
    // pool usable.
    Settings settings;
    test.Step(&settings);
    test.SpawnParticle(e_floatingParticle, b2Vec2(0.0f, 0.0f), k_still, k_still, 5.0f);
    EXPECT_EQ(test.m_particles.size(), 1u);
}

// The alpha is 0.3 times the strength, held between 0 and 1: strength 5 gives 1.5 and is cut to 1,
// 2 gives 0.6, and -1 gives -0.3 and is raised to 0.
TEST(ParticlesPool, StartingAlphaIsThreeTenthsOfTheStrengthClampedToOne)
{
    struct Case
    {
        float strength;
        float alpha;
    };
    const Case cases[] = {
        {5.0f, 1.0f},
        {2.0f, 0.6f},
        // 0.3 in double precision, then rounded: differs from 0.3f * 1.5f in the last bit.
        {1.5f, static_cast<float>(0.3 * 1.5f)},
        {10.0f / 3.0f, 1.0f},
        {-1.0f, 0.0f},
    };
    // Guards the table itself: if double and float products rounded alike for 1.5, that row could
    // no longer tell which precision the spawn uses.
    ASSERT_NE(static_cast<float>(0.3 * 1.5f), 0.3f * 1.5f);
    ParticlesProbe test(FlatGround);
    // The pool grows by one per case and stays far below 100, so back() is the newest particle. In
    // a full pool it would be slot 99 whatever was spawned last.
    for (const Case& c : cases)
    {
        test.SpawnParticle(e_floatingParticle, b2Vec2(0.0f, 0.0f), k_still, k_still, c.strength);
        EXPECT_EQ(test.m_particles.back()->alpha, c.alpha) << "strength " << c.strength;
    }
}

// The boundary is tested from both sides: the particle is still drawn after the last visible fade
// and gone one frame later. The falling kind loses 0.005 a frame, so exact arithmetic would reach
// 0 at frame 200; the test expects a small positive rest there, which makes the repeated float
// subtraction part of the expected result.
TEST(ParticlesPool, ParticleFromAlphaOneIsDrawnUntilItsKindsLastVisibleFade)
{
    struct Case
    {
        ParticleKind kind;
        int lastVisibleFade;
        b2Color color;
    };
    const Case cases[] = {
        {e_floatingParticle, 100, b2Color(0.5f, 0.5f, 0.5f)},
        {e_bouncingParticle, 66, b2Color(0.9f, 1.0f, 0.1f)},
        {e_fallingParticle, 200, b2Color(1.0f, 0.6f, 0.4f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        ParticlesProbe test(FlatGround);
        Settings settings;
        // Strength 5 is clamped to alpha 1, the starting value on which the fade counts in the
        // table depend.
        test.SpawnParticle(c.kind, b2Vec2(0.0f, 0.0f), k_still, k_still, 5.0f);
        for (int fade = 1; fade <= c.lastVisibleFade; ++fade)
        {
            ParticlesFrame(test, settings);
        }
        // ParticlesFrame clears the recording before it steps, so these points come from the last
        // visible frame alone, not from the whole loop.
        const std::vector<fakegl::Vertex> last = DrawnParticlePoints();
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(last[0].color.r, c.color.r);
        EXPECT_EQ(last[0].color.g, c.color.g);
        EXPECT_EQ(last[0].color.b, c.color.b);
        EXPECT_GT(last[0].color.a, 0.0f);
        // The drawn alpha must equal the one stored after the frame, so the point shows the value
        // already faded, not the one from the frame before.
        EXPECT_EQ(last[0].color.a, test.m_particles[0]->alpha);

        ParticlesFrame(test, settings);
        EXPECT_TRUE(DrawnParticlePoints().empty());
        EXPECT_LE(test.m_particles[0]->alpha, 0.0f);
        // The three bodies are the world's empty anchor body, the flat ground and the faded
        // particle.
        EXPECT_EQ(test.World()->GetBodyCount(), 3); // it stays in the world
    }
}

TEST(ParticlesPool, PausedAndSingleStepsChangeNoAlpha)
{
    ParticlesProbe test(FlatGround);
    Settings settings;
    // Strength 2 starts the alpha at 0.6, below the clamp, so a single wrong fade would be visible
    // in the exact comparisons.
    test.SpawnParticle(e_fallingParticle, b2Vec2(0.0f, 3.0f), k_still, k_still, 2.0f);
    b2Body* body = test.m_particles[0]->body;
    body->SetTransform(b2Vec2(0.0f, 3.0f), 0.0f); // in the air, so that it moves freely

    settings.paused = 1;
    for (int i = 0; i < 5; ++i)
    {
        ParticlesFrame(test, settings);
    }
    EXPECT_EQ(test.m_particles[0]->alpha, 0.6f);
    EXPECT_EQ(DrawnParticlePoints().size(), 1u); // still drawn while paused

    // With both flags set the frame moves the world but must not fade. The changed position proves
    // that a physics step really ran, without which the alpha check would pass for nothing.
    const b2Vec2 before = body->GetPosition();
    settings.stepOnce = 1;
    ParticlesFrame(test, settings);
    EXPECT_NE(body->GetPosition(), before);
    EXPECT_EQ(test.m_particles[0]->alpha, 0.6f);

    settings.paused = 0;
    ParticlesFrame(test, settings);
    // One fade from the starting 0.6 after seven frames: the five paused ones and the single step
    // took nothing away.
    EXPECT_EQ(test.m_particles[0]->alpha, 0.6f - 0.005f);
}

TEST(ParticlesPool, KindSetsPhysicsAndSetMembershipAtEverySpawn)
{
    struct Case
    {
        ParticleKind kind;
        float gravityScale;
        float linearDamping;
        float restitution;
        // A pointer to member lets a table row name the set its kind belongs in, to be applied to
        // the test object later.
        std::set<Particle*> vantrel_PhysicsDrivenParticles::*set;
        float contactFactor; ///< velocity = factor x (vA + vB) + [-2, 2]; 0: within [-3, 3]
    };
    using P = vantrel_PhysicsDrivenParticles;
    // Floating stands first and last. The second time it follows a falling particle, so any
    // setting or set membership left over from the earlier kind would show.
    const Case cases[] = {
        {e_floatingParticle, 0.0f, 4.0f, 0.1f, &P::m_floatingParticles, 0.1f},
        {e_bouncingParticle, 0.5f, 1.0f, 0.8f, &P::m_bouncingParticles, 0.0f},
        {e_fallingParticle, 1.0f, 0.1f, 0.2f, &P::m_fallingParticles, 0.3f},
        {e_floatingParticle, 0.0f, 4.0f, 0.1f, &P::m_floatingParticles, 0.1f},
    };
    ParticlesProbe test(FlatGround);
    const b2Vec2 velocityA(30.0f, -10.0f);
    const b2Vec2 velocityB(10.0f, 50.0f);
    // The sum is (40, 40). Floating particles thus get 4 plus or minus 2 on each axis and falling
    // ones 12 plus or minus 2, while a bouncing particle must stay within 3 of zero, which it
    // could not if the contact's velocities were passed on.
    const b2Vec2 sum = velocityA + velocityB;
    test.SpawnParticle(e_floatingParticle, b2Vec2(0.0f, 0.0f), k_still, k_still, 5.0f);
    Particle* particle = test.m_particles[0].get();
    b2Body* body = particle->body;
    b2Fixture* fixture = body->GetFixtureList();
    EXPECT_TRUE(body->IsFixedRotation());
    EXPECT_EQ(fixture->GetShape()->m_radius, 0.01f);
    EXPECT_EQ(fixture->GetDensity(), 1.0f);
    // Particles carry category 0x0002 and accept 0x0001. The two share no bit, so particles do not
    // collide with one another, but they do meet fixtures of Box2D's default category that accept
    // them.
    EXPECT_EQ(fixture->GetFilterData().categoryBits, 0x0002);
    EXPECT_EQ(fixture->GetFilterData().maskBits, 0x0001);

    // The one particle is respawned as each kind in turn: slot 0 every time once the pool has
    // been filled.
    for (int i = 1; i < 100; ++i)
    {
        test.SpawnParticle(e_floatingParticle, b2Vec2(0.0f, 0.0f), k_still, k_still, 5.0f);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Winding the index back sends the spawn to slot 0, so the body and fixture pointers
        // fetched before the loop still belong to the particle under test.
        test.m_nextParticle = 0;
        test.SpawnParticle(c.kind, b2Vec2(2.0f, 0.0f), velocityA, velocityB, 5.0f);
        EXPECT_EQ(body->GetGravityScale(), c.gravityScale);
        EXPECT_EQ(body->GetLinearDamping(), c.linearDamping);
        EXPECT_EQ(fixture->GetRestitution(), c.restitution);
        EXPECT_EQ(fixture->GetFriction(), 2.0f);
        EXPECT_EQ((test.*c.set).count(particle), 1u);
        // A sum of one over the three sets shows that the particle left its former set when it
        // joined the new one; the check before it would miss a leftover entry.
        EXPECT_EQ(test.m_floatingParticles.count(particle) +
                      test.m_bouncingParticles.count(particle) +
                      test.m_fallingParticles.count(particle),
                  1u);
        const b2Vec2 v = body->GetLinearVelocity();
        const b2Vec2 offset = v - c.contactFactor * sum;
        const float bound = c.contactFactor > 0.0f ? 2.0f : 3.0f;
        EXPECT_LE(std::fabs(offset.x), bound);
        EXPECT_LE(std::fabs(offset.y), bound);
        EXPECT_TRUE(body->IsAwake());
    }
    // The other 99 particles must still be in exactly the sets they were, so a respawn neither
    // drops nor doubles anybody's entry.
    EXPECT_EQ(test.m_floatingParticles.size() + test.m_bouncingParticles.size() +
                  test.m_fallingParticles.size(),
              100u);
}

TEST(ParticlesPool, RayPutsTheParticleOnTheHighestStaticSurfaceBelowThePoint)
{
    struct Case
    {
        const char* where;
        float x;
        float y;
    };
    // Surface heights are the shape's local y plus the ground body's y: 20.5 - 20.579199 is about
    // -0.0792, and the wall top is about 7.9123. A particle is placed 0.05 above the surface, so
    // about -0.0292 and 7.9623 are expected. Where the ray meets no ground, its lower end at -1000
    // takes the surface's place.
    const float groundTop = 20.5f + -20.579199f;
    const float wallTop = 28.49147f + -20.579199f;
    const Case cases[] = {
        {"on the left wall", -58.2f, static_cast<float>(wallTop + 0.05)},
        {"under the car, not on its roof", -52.56f, static_cast<float>(groundTop + 0.05)},
        {"beyond the ground", 1000.0f, static_cast<float>(-1000.0f + 0.05)},
    };
    ParticlesProbe test;
    for (const Case& c : cases)
    {
        // The contact's own height does not matter: only its x does.
        test.SpawnParticle(e_fallingParticle, b2Vec2(c.x, -3.0f), k_still, k_still, 5.0f);
        const b2Vec2 p = test.m_particles.back()->body->GetPosition();
        EXPECT_EQ(p.x, c.x) << c.where;
        EXPECT_NEAR(p.y, c.y, 2e-4f) << c.where; // the ray is 2 km long
    }
}

// A body resting on flat ground is given a sliding velocity just before a frame; the frame's
// particle update then measures strength = speed x both frictions.
TEST(ParticlesPool, SlidingContactSpawnsOnlyAboveStrengthOne)
{
    struct Case
    {
        const char* name;
        float groundFriction;
        float moverFriction;
        float moverMass;  ///< kg; above 3 it is the car
        float speed;      ///< m/s
        int expectedKind; ///< -1: no particle
    };
    // Rows come in pairs around strength 1, which itself spawns nothing. On high friction a wheel
    // at 1.38 m/s gives 1.38 * 0.9 * 0.8 = 0.994 and at 1.40 gives 1.008; the car gives 0.996 at
    // 2.49 and 1.004 at 2.51. The last row reaches 36 but spawns nothing, because its 0.3 kg is
    // not above the 0.4 kg that makes a body heavy.
    const Case cases[] = {
        {"strength exactly 1", 1.0f, 1.0f, 0.5f, 1.0f, -1},
        {"strength just above 1", 1.0f, 1.0f, 0.5f, std::nextafter(1.0f, 2.0f), e_floatingParticle},
        {"wheel on high friction below 1/(0.9*0.8)", 0.8f, 0.9f, 0.5f, 1.38f, -1},
        {"wheel on high friction above 1/(0.9*0.8)", 0.8f, 0.9f, 0.5f, 1.40f, e_floatingParticle},
        {"wheel on low friction below 1/(0.9*0.25)", 0.25f, 0.9f, 0.5f, 4.40f, -1},
        {"wheel on low friction above 1/(0.9*0.25)", 0.25f, 0.9f, 0.5f, 4.50f, e_fallingParticle},
        {"car on high friction below 1/(0.5*0.8)", 0.8f, 0.5f, 4.0f, 2.49f, -1},
        {"car on high friction above 1/(0.5*0.8)", 0.8f, 0.5f, 4.0f, 2.51f, e_bouncingParticle},
        {"car on low friction above 1/(0.5*0.25)", 0.25f, 0.5f, 4.0f, 8.1f, e_fallingParticle},
        {"light body fast on high friction", 0.8f, 0.9f, 0.3f, 50.0f, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The builder fills this in through its reference capture while the test object is being
        // constructed, so it may be used only after that.
        b2Body* mover = nullptr;
        const auto build = [&](b2World* world)
        {
            AddStaticBox(world, 0.0f, -1.0f, 20.0f, 1.0f, c.groundFriction);
            b2CircleShape circle;
            circle.m_radius = 0.4f;
            mover = AddDynamic(world, 0.0f, 0.4f, circle, c.moverMass, c.moverFriction)->GetBody();
        };
        ParticlesProbe test(build);
        Settings settings;
        // A few frames at rest let the contact begin and be sorted into its set before the slide.
        // The empty pool afterwards shows that settling alone spawns nothing.
        for (int i = 0; i < 3; ++i)
        {
            ParticlesFrame(test, settings);
        }
        ASSERT_TRUE(test.m_particles.empty());

        // Set directly before the frame, because a world step in between would let friction slow
        // the body and spoil speeds chosen within a few hundredths of the threshold.
        mover->SetLinearVelocity(b2Vec2(c.speed, 0.0f));
        const float x = mover->GetPosition().x;
        ParticlesFrame(test, settings);
        if (c.expectedKind < 0)
        {
            EXPECT_TRUE(test.m_particles.empty());
            continue;
        }
        ASSERT_EQ(test.m_particles.size(), 1u);
        Particle* particle = test.m_particles[0].get();
        // The expected kind is used as an index here, so the order of this array must agree with
        // the values of ParticleKind.
        const std::set<Particle*>* kinds[] = {&test.m_floatingParticles, &test.m_bouncingParticles,
                                              &test.m_fallingParticles};
        EXPECT_EQ(kinds[c.expectedKind]->count(particle), 1u);
        EXPECT_EQ(DrawnParticlePoints().size(), 1u);
        // Spawned under the contact before the world step moved it by one step.
        const b2Vec2 p = particle->body->GetPosition();
        EXPECT_NEAR(p.x, x, 0.1f);
        EXPECT_NEAR(p.y, 0.05f, 0.1f);
    }
}

// The slide would have strength 10 * 0.9 * 0.8 = 7.2 in a running frame, well above 1, so an empty
// pool can be put down to the pause. The single step is requested too, since it moves the world
// and must still spawn nothing.
TEST(ParticlesPool, PausedFramesSpawnNothing)
{
    b2Body* mover = nullptr;
    const auto build = [&](b2World* world)
    {
        FlatGround(world);
        b2CircleShape circle;
        circle.m_radius = 0.4f;
        mover = AddDynamic(world, 0.0f, 0.4f, circle, 0.5f, 0.9f)->GetBody();
    };
    ParticlesProbe test(build);
    Settings settings;
    for (int i = 0; i < 3; ++i)
    {
        ParticlesFrame(test, settings);
    }
    settings.paused = 1;
    settings.stepOnce = 1;
    mover->SetLinearVelocity(b2Vec2(10.0f, 0.0f));
    ParticlesFrame(test, settings);
    ParticlesFrame(test, settings);
    EXPECT_TRUE(test.m_particles.empty());
}

TEST(ParticlesPool, HoldingAOnHighFrictionGroundThrowsGreyParticlesAtTheWheels)
{
    ParticlesProbe test;
    Settings settings;
    // Pressed once and not released, so the key counts as held through the whole loop.
    test.KeyPressed('a');
    for (int i = 0; i < 60; ++i)
    {
        // A changed index means that this frame spawned something, and the newest particle sits
        // one slot before the index. With 5 particles and index 5 that is (5 + 5 - 1) % 5 = 4; in
        // a full pool with index 1 it is (1 + 100 - 1) % 100 = 0.
        const int32 next = test.m_nextParticle;
        ParticlesFrame(test, settings);
        ASSERT_LE(test.m_particles.size(), 100u);
        if (test.m_nextParticle == next)
        {
            continue;
        }
        // The newest particle was put under a wheel before this frame's world step.
        const size_t newest =
            (test.m_nextParticle + test.m_particles.size() - 1) % test.m_particles.size();
        const float x = test.m_particles[newest]->body->GetPosition().x;
        const float front = test.m_frontWheelJoint->GetBodyB()->GetPosition().x;
        const float rear = test.m_rearWheelJoint->GetBodyB()->GetPosition().x;
        EXPECT_LT(std::min(std::fabs(x - front), std::fabs(x - rear)), 0.5f);
    }
    // The lower bound keeps the next check from passing on an empty pool. Equal sizes then mean
    // that no bouncing or falling particle was made.
    EXPECT_GT(test.m_floatingParticles.size(), 10u);
    EXPECT_EQ(test.m_floatingParticles.size(), test.m_particles.size());
    const std::vector<fakegl::Vertex> points = DrawnParticlePoints();
    ASSERT_FALSE(points.empty());
    for (const fakegl::Vertex& point : points)
    {
        EXPECT_EQ(point.color.r, 0.5f);
        EXPECT_EQ(point.color.g, 0.5f);
        EXPECT_EQ(point.color.b, 0.5f);
    }
}

} // namespace
