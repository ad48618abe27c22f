// The shell around a recording test, with the control panel's ImGui context made once for the
// whole program and no panel field holding the keyboard at the start of each test.

#ifndef PANEL_FIXTURE_H
#define PANEL_FIXTURE_H

#include "Panel.h"
#include "ShellFixture.h"

#include <imgui.h>
#include <imgui_internal.h>

/// The panel's keyboard focus as the last frame left it.
inline void SetPanelHasKeyboard(bool has)
{
    ImGuiIO& io = ImGui::GetIO();
    io.WantCaptureKeyboard = has;
    io.WantTextInput = has;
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
        SettlePanel();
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

    /// A left click at window pixel (x, y), a frame for the press and one for the release.
    void ClickAt(int x, int y)
    {
        PanelPassiveMotion(x, y);
        PanelMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
        PanelFrame();
        PanelMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, x, y);
        PanelFrame();
    }

    /// The first window y at x where the pointer hovers the panel's item `label` (an ID as
    /// ImGui makes it from a label in the panel's window: "###id" for a section), or -1.
    int FindItemY(int x, const char* label)
    {
        const ImGuiID id = ImGui::FindWindowByName("Controls")->GetID(label);
        for (int y = 0; y < g_windowHeight; y += 2)
        {
            PanelPassiveMotion(x, y);
            PanelFrame();
            if (GImGui->HoveredId == id)
            {
                return y;
            }
        }
        return -1;
    }

    /// Lets the panel forget what earlier tests left: wheel turns not yet applied (they would
    /// scroll it), queued events, a field holding the keyboard. A click on the scene ends any
    /// edit; the panel's and the shell's state are then reset whole, on a new recording test.
    void SettlePanel()
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MouseWheel = 0.0f;
        io.MouseWheelH = 0.0f;
        PanelPassiveMotion(10, 10);
        PanelMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 10, 10);
        PanelFrame();
        PanelMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 10, 10);
        for (int i = 0; i < 3; ++i)
        {
            PanelFrame();
        }
        SetPanelHasKeyboard(false);
        ResetPanelState();
        ResetShellState();
        RunRecordingTest();
    }

    static inline int s_elapsedMs = 0;
};

#endif
