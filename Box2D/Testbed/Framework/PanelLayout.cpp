#include "PanelLayout.h"

#include <imgui.h>

#include <cfloat>
#include <map>

namespace
{

/// The open state of each section that has been drawn, by id.
std::map<std::string, bool> s_sectionsOpen;

} // namespace

bool PanelSection(const char* id, const char* label, bool startOpen)
{
    bool& open = s_sectionsOpen.try_emplace(id, startOpen).first->second;
    // The state is ours, set before each frame's header: ImGui's own is kept by an ID that
    // depends on what is pushed around the call.
    ImGui::SetNextItemOpen(open, ImGuiCond_Always);
    const std::string text = std::string(label != nullptr ? label : id) + "###section " + id;
    open = ImGui::CollapsingHeader(text.c_str());
    return open;
}

bool PanelSectionOpen(const char* id)
{
    const auto found = s_sectionsOpen.find(id);
    return found != s_sectionsOpen.end() && found->second;
}

void SetPanelSectionOpen(const char* id, bool open)
{
    s_sectionsOpen[id] = open;
}

void ResetPanelSections()
{
    s_sectionsOpen.clear();
}

std::string PanelFieldLabel(const char* label)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float room = ImGui::GetContentRegionAvail().x;
    const float needed = ImGui::CalcItemWidth() + style.ItemInnerSpacing.x +
                         ImGui::CalcTextSize(label, nullptr, true).x;
    if (needed <= room)
    {
        return std::string(label) + "###" + label;
    }
    ImGui::TextUnformatted(label);
    ImGui::SetNextItemWidth(-FLT_MIN);
    return std::string("###") + label;
}
