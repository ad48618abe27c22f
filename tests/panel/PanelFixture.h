// The shell around a recording test, with the control panel's ImGui context made once for the
// whole program and no panel field holding the keyboard at the start of each test.

#ifndef PANEL_FIXTURE_H
#define PANEL_FIXTURE_H

#include "Panel.h"
#include "ShellFixture.h"

#include <imgui.h>

/// The panel's keyboard focus as the last frame left it.
inline void SetPanelHasKeyboard(bool has)
{
    ImGui::GetIO().WantCaptureKeyboard = has;
}

class PanelTest : public ShellTest
{
protected:
    static void SetUpTestSuite()
    {
        if (ImGui::GetCurrentContext() == nullptr)
        {
            PanelCreate(nullptr, 0);
        }
    }

    void SetUp() override
    {
        ShellTest::SetUp();
        fakegl::SetWindowSize(1280, 720);
        SetPanelHasKeyboard(false);
    }

    void TearDown() override
    {
        SetPanelHasKeyboard(false);
        ShellTest::TearDown();
    }

    /// Draws one frame of the panel, 16 ms after the last.
    void PanelFrame()
    {
        s_elapsedMs += k_framePeriodMs;
        fakegl::Get().glutAnswers[GLUT_ELAPSED_TIME] = s_elapsedMs;
        PanelDraw();
    }

    static inline int s_elapsedMs = 0;
};

#endif
