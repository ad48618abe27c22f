#include "vantrel_PhysicsDrivenParticles.h"

TestEntry g_testRegistry[] = {
    {"Physics-driven particles", vantrel_PhysicsDrivenParticles::Create},
    {nullptr, nullptr},
};
