/*
 * Fills the tables that pair display names with a test's factory or switch; null entries end both
 * arrays.
 */
#include "WorldFileTest.h"
#include "vantrel_PhysicsDrivenParticles.h"

TestEntry g_testRegistry[] = {
    {"Physics-driven particles", vantrel_PhysicsDrivenParticles::Create},
    {nullptr, nullptr},
};

const WorldFileCreateFcn g_worldFileFactory = WorldFileTest::Open;

const TestSwitch g_testSwitches[] = {
    {"followCar", vantrel_PhysicsDrivenParticles::FollowCarSwitch()},
    {nullptr, nullptr},
};
