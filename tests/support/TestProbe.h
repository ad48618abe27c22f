// A Test whose protected state the unit tests read, with helpers that build small scenes.

#ifndef TEST_PROBE_H
#define TEST_PROBE_H

#include "FakeGl.h"
#include "Test.h"

#include <gtest/gtest.h>

#include <vector>

class TestProbe : public Test
{
public:
    using Test::m_anchorBody;
    using Test::m_bombAiming;
    using Test::m_bombAimStart;
    using Test::m_bombBody;
    using Test::m_contactPointCount;
    using Test::m_contactPoints;
    using Test::m_debugDraw;
    using Test::m_mouseJoint;
    using Test::m_mouseWorldPos;
    using Test::m_profileMax;
    using Test::m_profileTotal;
    using Test::m_stepsTaken;
    using Test::m_textY;
    using Test::m_world;

    void JointDestroyed(b2Joint* joint) override { m_destroyedJoints.push_back(joint); }

    /// A box of half-size `halfSize` (m) centred at `position`.
    b2Body* AddBox(const b2Vec2& position, float halfSize, b2BodyType type = b2_dynamicBody,
                   float density = 1.0f)
    {
        b2BodyDef def;
        def.type = type;
        def.position = position;
        b2Body* body = m_world->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(halfSize, halfSize);
        body->CreateFixture(&box, density);
        return body;
    }

    /// A static slab whose top face is y = 0, from x = -halfWidth to halfWidth.
    b2Body* AddGround(float halfWidth = 50.0f)
    {
        b2BodyDef def;
        def.position.Set(0.0f, -1.0f);
        b2Body* body = m_world->CreateBody(&def);
        b2PolygonShape slab;
        slab.SetAsBox(halfWidth, 1.0f);
        body->CreateFixture(&slab, 0.0f);
        return body;
    }

    int BodyCount() const { return m_world->GetBodyCount(); }

    std::vector<b2Joint*> m_destroyedJoints;
};

/// Each test starts from a clean recording and must end without GL misuse.
class FakeGlTest : public ::testing::Test
{
protected:
    void SetUp() override { fakegl::Reset(); }
    void TearDown() override
    {
        EXPECT_EQ(fakegl::Get().errors, 0)
            << (fakegl::Get().errorLog.empty() ? "" : fakegl::Get().errorLog.front());
    }
};

/// Settings that draw nothing of the world itself, so every primitive comes from an overlay.
inline Settings QuietSettings()
{
    Settings settings;
    settings.showShapes = 0;
    settings.showJoints = 0;
    return settings;
}

#endif
