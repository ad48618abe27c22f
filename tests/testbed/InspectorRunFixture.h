// A started program whose recorded runs exercise the inspector: the inspector forgets its
// selection and history after each test, and the recordings go to a folder of their own.

#ifndef INSPECTOR_RUN_FIXTURE_H
#define INSPECTOR_RUN_FIXTURE_H

#include "Inspector.h"
#include "ShellFixture.h"
#include "TempFolder.h"

class InspectorRunTest : public ProgramStartTest
{
protected:
    void TearDown() override
    {
        g_inspector.Reset();
        ProgramStartTest::TearDown();
    }
    TempFolder m_folder{"inspector-run"};
};

#endif
