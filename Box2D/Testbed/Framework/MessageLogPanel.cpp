// The panel's "Messages" section, drawn from the session's log every frame.

#include "MessageLog.h"
#include "PanelLayout.h"

#include <imgui.h>

#include <string>

namespace
{

/// Rows of the log's box; more lines scroll.
constexpr int k_shownRows = 10;

/// The log's count of lines when the box last drew it: more now means new lines.
size_t s_linesSeen = 0;

} // namespace

void DrawMessageLogSection()
{
    const MessageLog& log = TheMessageLog();
    const std::string title = "Messages (" + std::to_string(log.Lines().size()) + ")";
    if (!PanelSection("Messages", title.c_str(), false))
    {
        return;
    }
    const float row = ImGui::GetTextLineHeightWithSpacing();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float height = k_shownRows * row + 2.0f * style.WindowPadding.y + style.ScrollbarSize;
    if (ImGui::BeginChild("##messages", ImVec2(0.0f, height), true,
                          ImGuiWindowFlags_HorizontalScrollbar))
    {
        // Following the newest line unless the user scrolled up to read older ones.
        const bool atEnd = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f;
        if (log.Dropped() > 0)
        {
            ImGui::TextDisabled("%zu older lines dropped (the log keeps %zu)", log.Dropped(),
                                k_messageLogLines);
        }
        ImGuiListClipper clipper;
        clipper.Begin(int(log.Lines().size()), row);
        while (clipper.Step())
        {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            {
                const LoggedMessage& message = log.Lines()[size_t(i)];
                const std::string line = MessageLine(message);
                ImGui::TextUnformatted(line.c_str());
                if (ImGui::IsItemHovered())
                {
                    ImGui::BeginTooltip();
                    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 40.0f);
                    if (!message.file.empty())
                    {
                        ImGui::TextDisabled("%s", message.file.c_str());
                    }
                    ImGui::TextUnformatted(message.text.c_str());
                    ImGui::PopTextWrapPos();
                    ImGui::EndTooltip();
                }
            }
        }
        if (log.Added() != s_linesSeen && atEnd)
        {
            ImGui::SetScrollHereY(1.0f);
        }
        s_linesSeen = log.Added();
    }
    ImGui::EndChild();
}
