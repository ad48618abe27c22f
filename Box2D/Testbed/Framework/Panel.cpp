// The control panel's controls, as tables walked every frame (the settings table's spinners and
// check boxes, the buttons), and the window callbacks' way into ImGui. Beside it: the input queue
// (PanelInput), the routing of events between panel and shell (PanelRouting) and the panel's
// picture cache (PanelPicture).

#include "Panel.h"

#include "CreateTools.h"
#include "Inspector.h"
#include "MessageLog.h"
#include "PanelInput.h"
#include "PanelLayout.h"
#include "PanelPicture.h"
#include "PanelRouting.h"
#include "Plots.h"
#include "Recording.h"
#include "SettingsTable.h"
#include "Shell.h"
#include "Timeline.h"

#include <GL/freeglut.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdint>
#include <cstring>

namespace
{

constexpr float k_floatStep = 1.0f;
constexpr float k_floatFastStep = 10.0f;

/// Rows the test list shows at least; it grows to show every row while the panel has room.
constexpr int k_testListRows = 6;
/// Pixels right of the panel's left edge that a drag takes to set the panel's width.
constexpr float k_edgeGripWidth = 6.0f;

/// With more rows than this, a filter field above the list narrows it to the rows whose label
/// holds its text.
constexpr int k_filterRows = 20;

/// What the panel's input and edits leave from frame to frame.
struct PanelSession
{
    PanelInputQueue input; ///< what the backend calls tell ImGui, replayed frame by frame
    PanelRouting routing;  ///< which side keeps each event
    char filter[128] = "";
    int shownSelection = -1; ///< the selection the list last scrolled to
    /// Pixels of the panel's content other than the test list's box, as the last frame laid
    /// it out: what the list leaves room for.
    float besideList = 0.0f;
    /// While the panel's left edge is dragged: window x of the pointer less the edge's.
    float edgeGrab = 0.0f;
};

/// The panel's state beside ImGui's own context.
struct PanelState
{
    // What PanelCreate sets up for the program's life, with the GL objects the panel owns.
    const PanelButton* buttons = nullptr;
    int buttonCount = 0;
    PanelPicture picture;
    ImTextureID filteredTexture = nullptr; ///< the font atlas whose filtering is set

    PanelSession session;
};

PanelState s_panel;

bool PanelHasKeyboard()
{
    const ImGuiIO& io = ImGui::GetIO();
    return io.WantCaptureKeyboard || io.WantTextInput;
}

float ClampFloat(float value, const SettingRow& row)
{
    // NaN fails the first comparison and becomes the minimum.
    const float min = float(row.min);
    return value > min ? std::min(value, float(row.max)) : min;
}

/// Whether row label `name` holds `filter`, letters compared without case.
bool MatchesFilter(const char* name, const char* filter)
{
    const auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
    const size_t length = std::strlen(filter);
    for (const char* start = name; *start != '\0' || length == 0; ++start)
    {
        size_t i = 0;
        while (i < length && start[i] != '\0' && lower(start[i]) == lower(filter[i]))
        {
            ++i;
        }
        if (i == length)
        {
            return true;
        }
    }
    return false;
}

void DrawTestList()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const bool filtering = g_testCount > k_filterRows;
    if (filtering)
    {
        ImGui::InputTextWithHint("##Filter", "filter", s_panel.session.filter,
                                 sizeof(s_panel.session.filter));
    }
    const char* filter = filtering ? s_panel.session.filter : "";
    const float rowHeight = ImGui::GetTextLineHeightWithSpacing();
    const float room = float(g_windowHeight) - s_panel.session.besideList;
    const int fitting = int((room - 2.0f * style.FramePadding.y) / rowHeight);
    const int rows = std::max(1, std::min(g_testCount, std::max(fitting, k_testListRows)));
    const ImVec2 size(-FLT_MIN, rows * rowHeight + 2.0f * style.FramePadding.y);
    if (ImGui::BeginListBox("##Tests", size))
    {
        // The selection when it moved, else a fresh save's row.
        const int reveal = TakeRowToReveal();
        const bool selectionMoved = s_panel.session.shownSelection != g_testSelection;
        const int follow = selectionMoved ? g_testSelection : reveal;
        for (int i = 0; i < g_testCount; ++i)
        {
            const char* name = TestRowName(i);
            if (i != g_testSelection && !MatchesFilter(name, filter))
            {
                continue; // the running row stays, so that the list never hides it
            }
            const float top = ImGui::GetCursorPosY();
            if (ImGui::Selectable(name, g_testSelection == i))
            {
                g_testSelection = i;
            }
            if (i == follow)
            {
                const float bottom = top + ImGui::GetTextLineHeight();
                const float scroll = ImGui::GetScrollY();
                if (top < scroll ||
                    bottom > scroll + ImGui::GetWindowHeight() - style.FramePadding.y)
                {
                    ImGui::SetScrollHereY(0.5f);
                }
            }
        }
        s_panel.session.shownSelection = g_testSelection;
        ImGui::EndListBox();
    }
}

/// The check box or spinner of one row, its value held within the row's limits.
void DrawSetting(const SettingRow& row)
{
    switch (row.kind)
    {
    case SettingKind::e_int:
    {
        int& value = g_settings.*row.field;
        ImGui::InputInt(row.label, &value);
        value = std::clamp(value, int(row.min), int(row.max));
        return;
    }
    case SettingKind::e_flag:
        ImGui::CheckboxFlags(row.label, &(g_settings.*row.field), 1);
        return;
    case SettingKind::e_float:
    {
        float& value = *static_cast<float*>(row.variable());
        ImGui::InputFloat(row.label, &value, k_floatStep, k_floatFastStep, "%.1f");
        value = ClampFloat(value, row);
        return;
    }
    case SettingKind::e_bool:
        ImGui::Checkbox(row.label, static_cast<bool*>(row.variable()));
        return;
    case SettingKind::e_row:
    case SettingKind::e_size:
        return; // the test list's, the panel's width (a drag on its edge)
    }
}

/// The group's check boxes in the table's order, two to a row (left, right) where the row has
/// room for the widest of each column, else one to a row.
void DrawSwitchPairs(SettingGroup group)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    float widest[2] = {0.0f, 0.0f};
    int index = 0;
    for (const SettingRow& row : SettingRows())
    {
        if (row.group == group)
        {
            widest[index % 2] = std::max(widest[index % 2], ImGui::CalcTextSize(row.label).x);
            ++index;
        }
    }
    const float box = ImGui::GetFrameHeight() + style.ItemInnerSpacing.x;
    const float right = box + widest[0] + style.ItemSpacing.x;
    const bool pairs = right + box + widest[1] <= ImGui::GetContentRegionAvail().x;
    index = 0;
    for (const SettingRow& row : SettingRows())
    {
        if (row.group == group)
        {
            if (pairs && index % 2 == 1)
            {
                ImGui::SameLine(style.WindowPadding.x + right);
            }
            DrawSetting(row);
            ++index;
        }
    }
}

/// The group's controls, in the table's order.
void DrawSettings(SettingGroup group)
{
    for (const SettingRow& row : SettingRows())
    {
        if (row.group == group)
        {
            DrawSetting(row);
        }
    }
}

/// The widest label among the spinners: the spinners' fields end before it.
float SpinnerLabelWidth()
{
    float width = 0.0f;
    for (const SettingRow& row : SettingRows())
    {
        if (row.group == SettingGroup::e_spinner)
        {
            width = std::max(width, ImGui::CalcTextSize(row.label).x);
        }
    }
    return width;
}

/// Sets nearest filtering on the font atlas (once per texture), which a software renderer
/// samples at less cost than linear filtering, with the same colours: ImGui puts glyphs on
/// whole pixels at their texel size and its white pixel at a texel centre, so every fragment
/// samples at a texel centre, where linear filtering returns that texel alone.
void UseNearestFontFilter()
{
    const ImTextureID texture = ImGui::GetIO().Fonts->TexID;
    if (texture == s_panel.filteredTexture)
    {
        return;
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(texture)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    s_panel.filteredTexture = texture;
}

/// The grip along the panel's left edge (`area`'s): a drag on it sets g_panelWidth, within the
/// setting's limits; the scene takes the rest of the window once the frame ends (FinishFrame).
/// The grip is lit while the pointer is on it; it takes no room from the controls.
void DragPanelEdge(const Viewport& area)
{
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float left = float(area.x);
    const ImRect grip(ImVec2(left, window->Pos.y),
                      ImVec2(left + k_edgeGripWidth, window->Pos.y + window->Size.y));
    const ImGuiID id = window->GetID("##panel edge");
    ImGui::PushClipRect(grip.Min, grip.Max, false); // over the window's padding
    ImGui::ItemAdd(grip, id);
    bool hovered = false;
    bool held = false;
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::ButtonBehavior(grip, id, &hovered, &held);
    if (ImGui::IsItemActivated())
    {
        s_panel.session.edgeGrab = io.MousePos.x - left;
    }
    if (held)
    {
        const SettingRow& row = *FindSetting("panelWidth");
        const int width = g_windowWidth - int(io.MousePos.x - s_panel.session.edgeGrab);
        g_panelWidth = std::clamp(width, int(row.min), int(row.max));
    }
    if (hovered || held)
    {
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
        window->DrawList->AddRectFilled(
            grip.Min, grip.Max,
            ImGui::GetColorU32(held ? ImGuiCol_SeparatorActive : ImGuiCol_SeparatorHovered));
    }
    ImGui::PopClipRect();
}

/// The buttons two to a row, each half the row wide.
void DrawButtons()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = 0.5f * (ImGui::GetContentRegionAvail().x - style.ItemSpacing.x);
    for (int i = 0; i < s_panel.buttonCount; ++i)
    {
        if (i % 2 == 1)
        {
            ImGui::SameLine();
        }
        if (ImGui::Button(s_panel.buttons[i].label, ImVec2(width, 0.0f)))
        {
            s_panel.buttons[i].callback(0);
        }
    }
}

/// Whether the save-as name field was drawn in the last frame.
bool s_saveAsShown = false;

void DrawSaveGroup()
{
    // A live world is not the testbed's to save: the button takes a copy of it.
    const bool live = g_test != nullptr && g_test->ReadOnly();
    if (!SaveAsOpen())
    {
        s_saveAsShown = false;
        if (ImGui::Button(live ? "Take a copy" : "Save World", ImVec2(-FLT_MIN, 0.0f)))
        {
            BeginSaveAs();
        }
    }
    else
    {
        // The name of the new file, prefilled with a timestamped one; Enter or "Save" saves.
        ImGui::SetNextItemWidth(-FLT_MIN);
        if (!s_saveAsShown)
        {
            ImGui::SetKeyboardFocusHere(); // typing goes to the name at once
        }
        s_saveAsShown = true;
        const bool entered = ImGui::InputText("##saveAs", SaveAsNameField(), k_saveAsNameSize,
                                              ImGuiInputTextFlags_EnterReturnsTrue |
                                                  ImGuiInputTextFlags_AutoSelectAll);
        if (ImGui::Button("Save", ImVec2(ImGui::GetContentRegionAvail().x * 0.5f, 0.0f)) || entered)
        {
            RunPanelAction("Save World");
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(-FLT_MIN, 0.0f)))
        {
            CloseSaveAs();
        }
    }
    DrawSettings(SettingGroup::e_saveSwitch);
    ImGui::SameLine();
    bool recording = IsRecording();
    if (ImGui::Checkbox("Record", &recording))
    {
        ToggleRecording();
    }
}

/// Gives ImGui the modifier keys of the event being handled. GLUT reports no press or release
/// of a modifier key, and the backend reads the modifiers with keys only: without this a click
/// or a wheel notch would see the modifiers of the last key (Ctrl + click on a field would not
/// type a value, and after a Ctrl + click in the scene Ctrl + wheel would still be seen held).
void TakeModifiers()
{
    ImGuiIO& io = ImGui::GetIO();
    const int modifiers = glutGetModifiers();
    io.KeyCtrl = (modifiers & GLUT_ACTIVE_CTRL) != 0;
    io.KeyShift = (modifiers & GLUT_ACTIVE_SHIFT) != 0;
    io.KeyAlt = (modifiers & GLUT_ACTIVE_ALT) != 0;
}

} // namespace

void PanelCreate(const PanelButton* buttons, int buttonCount)
{
    s_panel.buttons = buttons;
    s_panel.buttonCount = buttonCount;

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // the program reads and writes no configuration file
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(static_cast<float>(g_windowWidth), static_cast<float>(g_windowHeight));
    ImGui::StyleColorsDark();
    // Nothing of the scene (text that runs on past the viewport) shows through the panel.
    ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w = 1.0f;
    ImGui_ImplGLUT_Init();
    ImGui_ImplOpenGL2_Init();
    s_panel.session.input.Start();
}

void ResetPanelState()
{
    s_panel.session = PanelSession();
    s_panel.session.input.Start();
    ResetPanelSections();
}

void PanelDraw()
{
    s_panel.session.input.Replay();
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGLUT_NewFrame();
    UseNearestFontFilter(); // the first NewFrame made the texture

    const Viewport area = PanelArea(g_windowWidth, g_windowHeight);
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(area.x), 0.0f));
    ImGui::SetNextWindowSize(
        ImVec2(static_cast<float>(g_panelWidth), static_cast<float>(g_windowHeight)));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("Controls", nullptr, flags))
    {
        DragPanelEdge(area);
        const ImGuiStyle& style = ImGui::GetStyle();
        ImGui::PushItemWidth(-(SpinnerLabelWidth() + style.ItemInnerSpacing.x));
        float listHeight = 0.0f;
        if (PanelSection("Tests"))
        {
            const float top = ImGui::GetCursorPosY();
            DrawTestList();
            listHeight = ImGui::GetCursorPosY() - top;
        }
        DrawButtons();
        if (PanelSection("Simulation"))
        {
            DrawSettings(SettingGroup::e_spinner);
            DrawSwitchPairs(SettingGroup::e_worldSwitch);
        }
        if (PanelSection("Draw"))
        {
            DrawSettings(SettingGroup::e_drawSwitch);
        }
        if (PanelSection("Save"))
        {
            DrawSaveGroup();
        }
        DrawCreateSection();
        DrawSelectedSection();
        DrawTimelineSection();
        DrawPlotsSection();
        DrawMessageLogSection();
        ImGui::PopItemWidth();
        s_panel.session.besideList = ImGui::GetCursorPosY() + style.WindowPadding.y - listHeight;
    }
    ImGui::End();

    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    // The panel's region: right of the scene's area, which the frame's drawing before the
    // panel is scissored to (RunFrame), so that only the clear colour lies under the panel.
    s_panel.picture.Draw(data, PixelRect{area.x, area.y, area.width, area.height}, g_windowHeight);
}

void PanelResize(int width, int height)
{
    ImGui_ImplGLUT_ReshapeFunc(width, height);
}

bool PanelKey(unsigned char key, int x, int y)
{
    s_panel.session.input.Feed([&] { ImGui_ImplGLUT_KeyboardFunc(key, x, y); });
    return s_panel.session.routing.KeepKey(key, PanelHasKeyboard());
}

bool PanelKeyUp(unsigned char key, int x, int y)
{
    s_panel.session.input.Feed([&] { ImGui_ImplGLUT_KeyboardUpFunc(key, x, y); });
    return s_panel.session.routing.KeepKeyUp(key, PanelHasKeyboard());
}

bool PanelSpecialKey(int key, int x, int y)
{
    s_panel.session.input.Feed([&] { ImGui_ImplGLUT_SpecialFunc(key, x, y); });
    return s_panel.session.routing.KeepSpecialKey(PanelHasKeyboard());
}

void PanelSpecialKeyUp(int key, int x, int y)
{
    s_panel.session.input.Feed([&] { ImGui_ImplGLUT_SpecialUpFunc(key, x, y); });
}

bool PanelMouseButton(int button, int state, int x, int y)
{
    s_panel.session.input.Feed(
        [&]
        {
            TakeModifiers(); // Ctrl + click on a number field types a value
            ImGui_ImplGLUT_MouseFunc(button, state, x, y);
        });
    return s_panel.session.routing.KeepMouseButton(button, state, x);
}

bool PanelMouseMotion(int x, int y)
{
    s_panel.session.input.Feed([&] { ImGui_ImplGLUT_MotionFunc(x, y); });
    return s_panel.session.routing.KeepMouseMotion();
}

void PanelPassiveMotion(int x, int y)
{
    s_panel.session.input.Feed([&] { ImGui_ImplGLUT_MotionFunc(x, y); });
}

void PanelEntry(int state)
{
    if (state == GLUT_LEFT)
    {
        s_panel.session.input.Feed([] { ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX); });
    }
}

bool PanelMouseWheel(int wheel, int direction, int x, int y)
{
    s_panel.session.input.Feed(
        [&]
        {
            TakeModifiers();
            ImGui_ImplGLUT_MouseWheelFunc(wheel, direction, x, y);
        });
    return s_panel.session.routing.KeepMouseWheel(x);
}
