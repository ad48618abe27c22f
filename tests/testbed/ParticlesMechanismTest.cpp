// The particle update as one frame runs it: what a sliding contact measures, where its particle
// goes, and the alpha the particle is drawn with in the frame that spawned it.

#include "FakeGl.h"
#include "ParticlesProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{

constexpr float k_wheelRadius = 0.4f;
constexpr float k_groundFriction = 0.8f;
constexpr float k_wheelFriction = 0.9f;

/// A free (rotating) dynamic circle of `k_wheelRadius` resting on static ground whose top is
/// y = 0: a wheel of mass about 0.5 kg, heavy, on high-friction ground.
b2Body* AddWheelOnGround(b2World* world)
{
    AddStaticBox(world, 0.0f, -1.0f, 20.0f, 1.0f, k_groundFriction);
    b2BodyDef bodyDef;
    bodyDef.type = b2_dynamicBody;
    bodyDef.position.Set(0.0f, k_wheelRadius);
    b2Body* body = world->CreateBody(&bodyDef);
    b2CircleShape circle;
    circle.m_radius = k_wheelRadius;
    b2FixtureDef fixtureDef;
    fixtureDef.shape = &circle;
    fixtureDef.density = 1.0f;
    fixtureDef.friction = k_wheelFriction;
    body->CreateFixture(&fixtureDef);
    return body;
}

/// Three frames: the body comes to rest on the ground and its contact enters its set.
void Settle(vantrel_PhysicsDrivenParticles& test, Settings& settings)
{
    for (int i = 0; i < 3; ++i)
    {
        ParticlesFrame(test, settings);
    }
    ASSERT_EQ(test.m_heavyHighFrictionContacts.size(), 1u);
    ASSERT_TRUE(test.m_particles.empty());
}

/// A wheel settled on the ground, then given velocities just before each frame.
class SlidingWheel
{
public:
    SlidingWheel() : m_test([this](b2World* world) { m_wheel = AddWheelOnGround(world); }) {}

    void Frame(float speed, float angularVelocity)
    {
        m_wheel->SetLinearVelocity(b2Vec2(speed, 0.0f));
        m_wheel->SetAngularVelocity(angularVelocity);
        ParticlesFrame(m_test, m_settings);
    }

    b2Body* m_wheel = nullptr;
    ParticlesProbe m_test;
    Settings m_settings;
};

// What slides is the material at the contact point: a wheel spinning on the spot slides although
// its centre is still, and a wheel rolling without slipping does not although its centre moves.
TEST(ParticlesMechanism, StrengthIsTheSlidingSpeedAtTheContactPointNotAtTheCentres)
{
    struct Case
    {
        const char* name;
        float speed;           ///< m/s along +x
        float angularVelocity; ///< rad/s
        bool spawns;
    };
    // Surface speed 4 m/s: strength 4 x 0.9 x 0.8 = 2.88.
    const Case cases[] = {
        {"spinning on the spot", 0.0f, 10.0f, true},
        {"rolling without slipping", 5.0f, -5.0f / k_wheelRadius, false},
        {"sliding without turning", 4.0f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SlidingWheel wheel;
        Settle(wheel.m_test, wheel.m_settings);
        wheel.Frame(c.speed, c.angularVelocity);
        EXPECT_EQ(wheel.m_test.m_particles.size(), c.spawns ? 1u : 0u);
    }
}

// The fade runs before the spawn: the particle a frame spawns is drawn in that frame with its
// starting alpha, and loses its first 0.01 only in the next frame.
TEST(ParticlesMechanism, ParticleSpawnedInAFrameIsDrawnWithItsStartingAlpha)
{
    struct Case
    {
        float surfaceSpeed; ///< m/s; strength = speed x 0.72
        float alpha;
    };
    const Case cases[] = {
        {10.0f, 1.0f},
        {2.0f, static_cast<float>(0.3 * (2.0f * k_wheelFriction * k_groundFriction))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.surfaceSpeed);
        SlidingWheel wheel;
        Settle(wheel.m_test, wheel.m_settings);
        wheel.Frame(c.surfaceSpeed, 0.0f);
        ASSERT_EQ(wheel.m_test.m_particles.size(), 1u);
        Particle* particle = wheel.m_test.m_particles[0].get();
        EXPECT_NEAR(particle->alpha, c.alpha, 1e-5f);
        const std::vector<fakegl::Vertex> points = DrawnParticlePoints();
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].color.a, particle->alpha);

        // Still, the next frame fades without spawning again.
        const float start = particle->alpha;
        wheel.Frame(0.0f, 0.0f);
        ASSERT_EQ(wheel.m_test.m_particles.size(), 1u);
        EXPECT_EQ(particle->alpha, start - 0.01f);
    }
}

// A box sliding flat on the ground touches it at two manifold points, one under each bottom
// corner; the particle is put under the first.
TEST(ParticlesMechanism, ParticleGoesUnderTheFirstManifoldPoint)
{
    constexpr float k_halfWidth = 0.5f;
    b2Body* box = nullptr;
    const auto build = [&](b2World* world)
    {
        AddStaticBox(world, 0.0f, -1.0f, 20.0f, 1.0f, k_groundFriction);
        b2BodyDef bodyDef;
        bodyDef.type = b2_dynamicBody;
        bodyDef.position.Set(0.0f, k_halfWidth);
        box = world->CreateBody(&bodyDef);
        b2PolygonShape shape;
        shape.SetAsBox(k_halfWidth, k_halfWidth);
        b2FixtureDef fixtureDef;
        fixtureDef.shape = &shape;
        fixtureDef.density = 1.0f;
        fixtureDef.friction = k_wheelFriction;
        box->CreateFixture(&fixtureDef);
    };
    ParticlesProbe test(build);
    Settings settings;
    Settle(test, settings);

    b2Contact* contact = *test.m_heavyHighFrictionContacts.begin();
    ASSERT_EQ(contact->GetManifold()->pointCount, 2);
    box->SetLinearVelocity(b2Vec2(5.0f, 0.0f));
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    const b2Vec2 first = manifold.points[0];
    const b2Vec2 second = manifold.points[1];
    ASSERT_GT(std::fabs(first.x - second.x), k_halfWidth);

    ParticlesFrame(test, settings);
    ASSERT_EQ(test.m_particles.size(), 1u);
    // Put at first.x, then moved by one world step at under 3 m/s.
    const b2Vec2 p = test.m_particles[0]->body->GetPosition();
    EXPECT_NEAR(p.x, first.x, 0.1f);
    EXPECT_NEAR(p.y, 0.05f, 0.1f);
}

/// What RandomInRange(lo, hi) gives for the draw r of rand().
float FromDraw(int r, float lo, float hi)
{
    return (hi - lo) * (static_cast<float>(r & 32767) / 32767.0f) + lo;
}

// The random part of a spawn velocity: x from the first draw of rand(), y from the second.
TEST(ParticlesMechanism, SpawnVelocityTakesXFromTheFirstDrawAndYFromTheSecond)
{
    struct Case
    {
        ParticleKind kind;
        float contactFactor; ///< times the sum of the two contact velocities
        float range;         ///< the random part lies in [-range, range]
    };
    const Case cases[] = {
        {e_floatingParticle, 0.1f, 2.0f},
        {e_bouncingParticle, 0.0f, 3.0f},
        {e_fallingParticle, 0.3f, 2.0f},
    };
    const b2Vec2 velocityA(3.0f, -1.0f);
    const b2Vec2 velocityB(1.0f, 5.0f);
    const b2Vec2 sum = velocityA + velocityB;
    ParticlesProbe test([](b2World* world)
                        { AddStaticBox(world, 0.0f, -1.0f, 20.0f, 1.0f, 0.8f); });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        std::srand(12345u + static_cast<unsigned>(c.kind));
        const int first = std::rand();
        const int second = std::rand();
        std::srand(12345u + static_cast<unsigned>(c.kind));
        test.SpawnParticle(c.kind, b2Vec2(0.0f, 0.0f), velocityA, velocityB, 5.0f);
        const b2Vec2 v = test.m_particles.back()->body->GetLinearVelocity();
        EXPECT_NEAR(v.x, c.contactFactor * sum.x + FromDraw(first, -c.range, c.range), 1e-5f);
        EXPECT_NEAR(v.y, c.contactFactor * sum.y + FromDraw(second, -c.range, c.range), 1e-5f);
    }
}

// A starting alpha clamped to 0 hides the particle at once: only an alpha above 0 is drawn.
TEST(ParticlesMechanism, ParticleAtAlphaZeroIsNotDrawn)
{
    ParticlesProbe test([](b2World* world)
                        { AddStaticBox(world, 0.0f, -1.0f, 20.0f, 1.0f, 0.8f); });
    test.SpawnParticle(e_fallingParticle, b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f),
                       b2Vec2(0.0f, 0.0f), 0.0f);
    test.SpawnParticle(e_fallingParticle, b2Vec2(1.0f, 0.0f), b2Vec2(0.0f, 0.0f),
                       b2Vec2(0.0f, 0.0f), 0.1f);
    ASSERT_EQ(test.m_particles[0]->alpha, 0.0f);
    Settings settings;
    settings.paused = 1; // no fade
    ParticlesFrame(test, settings);
    const std::vector<fakegl::Vertex> points = DrawnParticlePoints();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].x, 1.0f);
}

} // namespace
