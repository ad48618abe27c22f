// Stepping a world headless, and what the commands report about a world's state.

#ifndef WORLDJSON_TOOL_SIMULATION_H
#define WORLDJSON_TOOL_SIMULATION_H

#include <box2d/box2d.h>

namespace tool
{

/// How each step advances the world: 1/hz seconds with these solver iteration counts.
struct StepSettings
{
    double hz = 60.0;
    int velocityIterations = 8;
    int positionIterations = 3;
};

void StepOnce(b2World& world, const StepSettings& settings);

int CountFixtures(const b2World& world);
int CountAwakeBodies(const b2World& world);
/// Contacts whose fixtures touch (the world also keeps contacts of overlapping boxes).
int CountTouchingContacts(const b2World& world);
/// Bodies whose position, angle or velocities are no longer finite numbers.
int CountNonFiniteBodies(const b2World& world);

} // namespace tool

#endif
