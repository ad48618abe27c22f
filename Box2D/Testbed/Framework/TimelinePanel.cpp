// The panel's "Timeline" section: the frame on screen, a slider over the frames kept, the way
// back to the live frame, what the frames take of the budget, and the selected body as it was
// at a past frame.

#include "Inspector.h"
#include "PanelLayout.h"
#include "Shell.h"
#include "Timeline.h"

#include <imgui.h>

#include <cstdio>

namespace
{

constexpr double k_megabyte = 1024.0 * 1024.0;

/// The selected body at the past frame on screen, read-only.
void DrawKeptBody(const TimelineSpan& span)
{
    const b2Body* selected = g_inspector.Selected();
    if (span.live || selected == nullptr)
    {
        return;
    }
    KeptBodyState state;
    if (!KeptStateOf(span.shown, selected, state))
    {
        ImGui::TextDisabled("The selected body was not in this world.");
        return;
    }
    ImGui::TextDisabled("Selected body at this frame:");
    ImGui::Text("position %.4g, %.4g", state.position.x, state.position.y);
    ImGui::Text("angle %.4g rad", state.angle);
    ImGui::Text("velocity %.4g, %.4g", state.velocity.x, state.velocity.y);
    ImGui::Text("angular velocity %.4g", state.angularVelocity);
    ImGui::Text("%s", state.awake ? "awake" : "asleep");
}

} // namespace

void DrawTimelineSection()
{
    // Closed at start: a click on its header shows it.
    if (!PanelSection("Timeline", nullptr, false))
    {
        return;
    }
    const TimelineSpan span = GetTimelineSpan();
    ImGui::TextUnformatted(TimelineLine().c_str());
    if (span.last < 0)
    {
        return;
    }
    int frame = span.shown;
    if (ImGui::SliderInt("##timeline", &frame, span.first, span.last, "%d") && frame != span.shown)
    {
        SeekTimeline(frame);
    }
    if (!span.live && ImGui::Button("Back to live (l)"))
    {
        SeekTimeline(span.last);
    }
    ImGui::Text("kept: %d frames from %.1f s", span.last - span.first + 1,
                TimelineFrameTime(span.first));
    int budget = int(double(TimelineBudget()) / k_megabyte + 0.5);
    ImGui::Text("%.1f MB of", double(TimelineBytes() + TimelineListenersBytes()) / k_megabyte);
    ImGui::SameLine();
    if (ImGui::InputInt("MB##budget", &budget, 16, 64, ImGuiInputTextFlags_EnterReturnsTrue))
    {
        SetTimelineBudget(size_t(budget < 1 ? 1 : budget) << 20);
    }
    DrawKeptBody(span);
}
