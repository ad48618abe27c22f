#include "Simulation.h"

#include <cmath>

namespace tool
{

void StepOnce(b2World& world, const StepSettings& settings)
{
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
        const b2Vec2 p = body->GetPosition();
        const b2Vec2 v = body->GetLinearVelocity();
        const float values[] = {p.x, p.y, body->GetAngle(), v.x, v.y, body->GetAngularVelocity()};
        for (const float value : values)
        {
            if (!std::isfinite(value))
            {
                ++count;
                break;
            }
        }
    }
    return count;
}

} // namespace tool
