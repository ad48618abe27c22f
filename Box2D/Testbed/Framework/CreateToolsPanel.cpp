// The panel's "Create" section: the tools' buttons, the new bodies' type, the joint tool's kind,
// the grid, and "New World" with its name field. Every control edits a row of the settings
// table (or, for "New World", adds a list row as an input event), so that a recording holds it.

#include "CreateTools.h"

#include "PanelLayout.h"
#include "Shell.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>

namespace
{

/// The name field of "New World".
char s_newWorldName[k_saveAsNameSize] = "";

const char* const k_bodyTypeNames[] = {"static", "kinematic", "dynamic"};

void DrawToolButtons()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    constexpr int k_perRow = 2;
    const float width =
        (ImGui::GetContentRegionAvail().x - (k_perRow - 1) * style.ItemSpacing.x) / k_perRow;
    int column = 0;
    for (const CreateToolRow& row : CreateTools())
    {
        if (column++ % k_perRow != 0)
        {
            ImGui::SameLine();
        }
        const bool active = ActiveCreateTool() == row.tool;
        if (active)
        {
            ImGui::PushStyleColor(ImGuiCol_Button, style.Colors[ImGuiCol_ButtonActive]);
        }
        const std::string label = std::string(row.name) + " (" + row.keyText + ")";
        if (ImGui::Button(label.c_str(), ImVec2(width, 0.0f)))
        {
            g_settings.createTool = active ? 0 : int(row.tool);
        }
        if (active)
        {
            ImGui::PopStyleColor();
        }
    }
}

} // namespace

void DrawCreateSection()
{
    if (!PanelSection("Create", nullptr, false))
    {
        return;
    }
    DrawToolButtons();
    ImGui::Combo(PanelFieldLabel("Body type").c_str(), &g_settings.createBodyType, k_bodyTypeNames,
                 int(std::size(k_bodyTypeNames)));
    ImGui::Combo(
        PanelFieldLabel("Joint kind").c_str(), &g_settings.createJointKind,
        [](void*, int index, const char** text)
        {
            *text = CreateJointKinds()[size_t(index)].name;
            return true;
        },
        nullptr, int(CreateJointKinds().size()));
    ImGui::CheckboxFlags("Snap to grid", &g_settings.createGrid, 1);
    float& grid = CreateGridSize();
    ImGui::InputFloat(PanelFieldLabel("Grid (m)").c_str(), &grid, 0.05f, 0.25f, "%.2f");
    grid = grid > k_createGridMin ? std::min(grid, k_createGridMax) : k_createGridMin;

    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x * 0.55f);
    const bool entered =
        ImGui::InputTextWithHint("##newWorld", "name.json", s_newWorldName, sizeof s_newWorldName,
                                 ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    if (ImGui::Button("New World", ImVec2(-FLT_MIN, 0.0f)) || entered)
    {
        if (AddNewWorld(s_newWorldName))
        {
            s_newWorldName[0] = '\0';
        }
    }
}
