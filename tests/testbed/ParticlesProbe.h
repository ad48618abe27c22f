// Helpers shared by the particles test's unit tests: a test object whose world is open to the
// test, small scenes built around one contact, and classification by brute force.

#ifndef PARTICLES_PROBE_H
#define PARTICLES_PROBE_H

#include "FakeGl.h"
#include "vantrel_PhysicsDrivenParticles.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

/// The particles test with its world and text line open to tests.
class ParticlesProbe : public vantrel_PhysicsDrivenParticles
{
public:
    using vantrel_PhysicsDrivenParticles::vantrel_PhysicsDrivenParticles;

    int32 TextY() const { return m_textY; }
};

/// One frame of `test`, recorded from scratch.
inline void ParticlesFrame(vantrel_PhysicsDrivenParticles& test, Settings& settings)
{
    fakegl::Reset();
    test.Step(&settings);
}

/// The particle points of the last recorded frame: the 8-pixel points.
inline std::vector<fakegl::Vertex> DrawnParticlePoints()
{
    std::vector<fakegl::Vertex> points;
    for (const fakegl::Primitive& primitive : fakegl::PrimitivesOf(GL_POINTS))
    {
        if (primitive.pointSize == 8.0f)
        {
            points.insert(points.end(), primitive.vertices.begin(), primitive.vertices.end());
        }
    }
    return points;
}

/// Applies key events written as "+a" (press a) and "-a" (release a), in order.
inline void Keys(vantrel_PhysicsDrivenParticles& test, const std::string& events)
{
    for (size_t i = 0; i + 1 < events.size(); i += 2)
    {
        const unsigned char key = static_cast<unsigned char>(events[i + 1]);
        if (events[i] == '+')
        {
            test.KeyPressed(key);
        }
        else
        {
            test.KeyReleased(key);
        }
    }
}

/// A static box of half-size (hx, hy) centred at (x, y) with the given friction.
inline b2Fixture* AddStaticBox(b2World* world, float x, float y, float hx, float hy, float friction)
{
    b2BodyDef bodyDef;
    bodyDef.position.Set(x, y);
    b2Body* body = world->CreateBody(&bodyDef);
    b2PolygonShape box;
    box.SetAsBox(hx, hy);
    b2FixtureDef fixtureDef;
    fixtureDef.shape = &box;
    fixtureDef.friction = friction;
    return body->CreateFixture(&fixtureDef);
}

/// A dynamic body at (x, y) that cannot rotate, with one fixture of `shape` and its mass set
/// to exactly `mass` kg.
inline b2Fixture* AddDynamic(b2World* world, float x, float y, const b2Shape& shape, float mass,
                             float friction)
{
    b2BodyDef bodyDef;
    bodyDef.type = b2_dynamicBody;
    bodyDef.position.Set(x, y);
    bodyDef.fixedRotation = true;
    b2Body* body = world->CreateBody(&bodyDef);
    b2FixtureDef fixtureDef;
    fixtureDef.shape = &shape;
    fixtureDef.friction = friction;
    fixtureDef.density = 1.0f;
    b2Fixture* fixture = body->CreateFixture(&fixtureDef);
    b2MassData massData;
    massData.mass = mass;
    massData.center.SetZero();
    massData.I = 0.0f;
    body->SetMassData(&massData);
    return fixture;
}

/// The four contact sets as the test names them, in its order.
struct ContactSets
{
    std::set<b2Contact*> carHigh;
    std::set<b2Contact*> heavyHigh;
    std::set<b2Contact*> carLow;
    std::set<b2Contact*> heavyLow;

    bool operator==(const ContactSets& other) const
    {
        return carHigh == other.carHigh && heavyHigh == other.heavyHigh && carLow == other.carLow &&
               heavyLow == other.heavyLow;
    }
};

inline ContactSets SetsOf(const vantrel_PhysicsDrivenParticles& test)
{
    const auto held = [](const ContactSet& contacts)
    { return std::set<b2Contact*>(contacts.begin(), contacts.end()); };
    return {held(test.m_carHighFrictionContacts), held(test.m_heavyHighFrictionContacts),
            held(test.m_carLowFrictionContacts), held(test.m_heavyLowFrictionContacts)};
}

/// Sorts every touching contact of the world afresh, straight from the definitions: the car
/// fixture or a heavy dynamic fixture (mass above 0.4 kg) against static ground of friction
/// above or below 0.5.
inline ContactSets ClassifyByBruteForce(b2World* world, const b2Fixture* carFixture)
{
    ContactSets sets;
    for (b2Contact* contact = world->GetContactList(); contact; contact = contact->GetNext())
    {
        if (!contact->IsTouching())
        {
            continue;
        }
        for (int side = 0; side < 2; ++side)
        {
            const b2Fixture* mover = side == 0 ? contact->GetFixtureA() : contact->GetFixtureB();
            const b2Fixture* ground = side == 0 ? contact->GetFixtureB() : contact->GetFixtureA();
            if (ground->GetBody()->GetType() != b2_staticBody)
            {
                continue;
            }
            const bool isCar = mover == carFixture;
            const bool isHeavy = !isCar && mover->GetBody()->GetType() == b2_dynamicBody &&
                                 double(mover->GetBody()->GetMass()) > 0.4;
            const float friction = ground->GetFriction();
            const bool high = friction > 0.5f;
            const bool low = friction < 0.5f;
            // Independent tests: a contact matching two conditions would land in two sets.
            const std::pair<bool, std::set<b2Contact*>*> conditions[] = {
                {isCar && high, &sets.carHigh},
                {isHeavy && high, &sets.heavyHigh},
                {isCar && low, &sets.carLow},
                {isHeavy && low, &sets.heavyLow},
            };
            for (const auto& [holds, target] : conditions)
            {
                if (holds)
                {
                    target->insert(contact);
                }
            }
        }
    }
    return sets;
}

#endif
