/*
 * Advances a Box2D world by one fixed time step and counts parts of its state by walking the
 * world's linked lists of bodies, fixtures and contacts; the counts change nothing and are worked
 * out afresh on each call.
 */
#include "Simulation.h"

#include "WorldJsonSerializer.h"

#include <cmath>

namespace tool
{

void StepOnce(b2World& world, const StepSettings& settings)
{
    // The quotient is computed in double and then narrowed to the float that Box2D takes: 60 Hz
    // gives about 0.016667 s. hz must not be 0.
    world.Step(float(1.0 / settings.hz), settings.velocityIterations, settings.positionIterations);
}

int CountFixtures(const b2World& world)
{
    int count = 0;
    for (const b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            ++count;
        }
    }
    return count;
}

int CountAwakeBodies(const b2World& world)
{
    int count = 0;
    for (const b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        count += body->IsAwake() ? 1 : 0;
    }
    return count;
}

int CountTouchingContacts(const b2World& world)
{
    int count = 0;
    for (const b2Contact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
    {
        count += c->IsTouching() ? 1 : 0;
    }
    return count;
}

int CountNonFiniteBodies(const b2World& world)
{
    int count = 0;
    for (const b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        count += worldjson::StateOf(body) == worldjson::BodyState::e_notFinite ? 1 : 0;
    }
    return count;
}

} // namespace tool
