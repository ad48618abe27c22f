#include "BoxesTest.h"

TestEntry g_testRegistry[] = {
    {"Boxes", BoxesTest::Create},
    {nullptr, nullptr},
};
