// The control panel's controls, as tables walked every frame (spinners, check boxes, buttons),
// and the window callbacks' way into ImGui. Beside it: the input queue (PanelInput), the
// routing of events between panel and shell (PanelRouting) and the panel's picture cache
// (PanelPicture).

#include "Panel.h"

#include "Inspector.h"
#include "PanelInput.h"
#include "PanelPicture.h"
#include "PanelRouting.h"
#include "Recording.h"
#include "Shell.h"

#include <GL/freeglut.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdint>
#include <cstring>

namespace
{

struct IntSpinner
{
    const char* label;
    int32 Settings::*field;
    int32 min;
    int32 max;
};

const IntSpinner k_intSpinners[] = {
    {"Vel Iters", &Settings::velocityIters, 1, 500},
    {"Pos Iters", &Settings::positionIters, 0, 100},
};

const char* const k_hertzLabel = "Hertz";
constexpr float k_hertzMin = 5.0f;
constexpr float k_hertzMax = 200.0f;
constexpr float k_hertzStep = 1.0f;
constexpr float k_hertzFastStep = 10.0f;

struct CheckBox
{
    const char* label;
    int32 Settings::*field;
};

const CheckBox k_worldSwitches[] = {
    {"Sleep", &Settings::useSleep},
    {"Warm Starting", &Settings::useWarmStarting},
    {"Time of Impact", &Settings::useTimeOfImpact},
    {"Sub-Stepping", &Settings::useSubStepping},
};

const CheckBox k_drawSwitches[] = {
    {"Shapes", &Settings::showShapes},
    {"Joints", &Settings::showJoints},
    {"AABBs", &Settings::showAABBs},
    {"Contact Points", &Settings::showContactPoints},
    {"Contact Normals", &Settings::showContactNormals},
    {"Contact Impulses", &Settings::showContactImpulses},
    {"Friction Impulses", &Settings::showFrictionImpulses},
    {"Center of Masses", &Settings::showCentersOfMass},
    {"Statistics", &Settings::showStatistics},
    {"Profile", &Settings::showProfile},
};

/// Rows the test list shows at most before it scrolls.
constexpr int k_testListRows = 6;
/// With more rows than this, a filter field above the list narrows it to the rows whose label
/// holds its text.
constexpr int k_filterRows = 20;

const PanelButton* s_buttons = nullptr;
int s_buttonCount = 0;

PanelInputQueue s_input; ///< what the backend calls tell ImGui, replayed frame by frame
PanelRouting s_routing;  ///< which side keeps each event

bool PanelHasKeyboard()
{
    const ImGuiIO& io = ImGui::GetIO();
    return io.WantCaptureKeyboard || io.WantTextInput;
}

float ClampHertz(float hertz)
{
    // NaN fails the first comparison and becomes the minimum.
    return hertz > k_hertzMin ? std::min(hertz, k_hertzMax) : k_hertzMin;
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

char s_filter[128] = "";
int s_shownSelection = -1; ///< the selection the list last scrolled to

void DrawTestList()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const bool filtering = g_testCount > k_filterRows;
    if (filtering)
    {
        ImGui::InputTextWithHint("##Filter", "filter", s_filter, sizeof(s_filter));
    }
    const char* filter = filtering ? s_filter : "";
    const int rows = std::max(1, std::min(g_testCount, k_testListRows));
    const ImVec2 size(-FLT_MIN,
                      rows * ImGui::GetTextLineHeightWithSpacing() + 2.0f * style.FramePadding.y);
    if (ImGui::BeginListBox("##Tests", size))
    {
        // The selection when it moved, else a fresh save's row.
        const int reveal = TakeRowToReveal();
        const bool selectionMoved = s_shownSelection != g_testSelection;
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
        s_shownSelection = g_testSelection;
        ImGui::EndListBox();
    }
}

void DrawSpinners()
{
    for (const IntSpinner& spinner : k_intSpinners)
    {
        int& value = g_settings.*spinner.field;
        ImGui::InputInt(spinner.label, &value);
        value = std::clamp(value, spinner.min, spinner.max);
    }
    ImGui::InputFloat(k_hertzLabel, &g_panelHertz, k_hertzStep, k_hertzFastStep, "%.1f");
    g_panelHertz = ClampHertz(g_panelHertz);
}

void DrawCheckBoxes(const CheckBox* boxes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        ImGui::CheckboxFlags(boxes[i].label, &(g_settings.*boxes[i].field), 1);
    }
}

void DrawDrawGroup()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const int count = IM_ARRAYSIZE(k_drawSwitches);
    const float height = 2.0f * style.WindowPadding.y + ImGui::GetTextLineHeightWithSpacing() +
                         count * ImGui::GetFrameHeightWithSpacing() - style.ItemSpacing.y;
    if (ImGui::BeginChild("Draw", ImVec2(0.0f, height), true, ImGuiWindowFlags_NoScrollbar))
    {
        ImGui::TextUnformatted("Draw");
        DrawCheckBoxes(k_drawSwitches, count);
    }
    ImGui::EndChild();
}

/// Sets nearest filtering on the font atlas (once per texture), which a software renderer
/// samples at less cost than linear filtering, with the same colours: ImGui puts glyphs on
/// whole pixels at their texel size and its white pixel at a texel centre, so every fragment
/// samples at a texel centre, where linear filtering returns that texel alone.
void UseNearestFontFilter()
{
    static ImTextureID s_filteredTexture = nullptr;
    const ImTextureID texture = ImGui::GetIO().Fonts->TexID;
    if (texture == s_filteredTexture)
    {
        return;
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(texture)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    s_filteredTexture = texture;
}

PanelPicture s_picture;

void DrawButtons()
{
    for (int i = 0; i < s_buttonCount; ++i)
    {
        if (ImGui::Button(s_buttons[i].label, ImVec2(-FLT_MIN, 0.0f)))
        {
            s_buttons[i].callback(0);
        }
    }
}

void DrawSaveGroup()
{
    ImGui::Separator();
    // A live world is not the testbed's to save: the button takes a copy of it.
    const bool live = g_test != nullptr && g_test->ReadOnly();
    if (ImGui::Button(live ? "Take a copy" : "Save World", ImVec2(-FLT_MIN, 0.0f)))
    {
        RunPanelAction("Save World");
    }
    ImGui::Checkbox("Readable floats", &g_readableFloats);
    bool recording = IsRecording();
    if (ImGui::Checkbox("Record", &recording))
    {
        ToggleRecording();
    }
}

} // namespace

void PanelCreate(const PanelButton* buttons, int buttonCount)
{
    s_buttons = buttons;
    s_buttonCount = buttonCount;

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
    s_input.Start();
}

void PanelDraw()
{
    s_input.Replay();
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGLUT_NewFrame();
    UseNearestFontFilter(); // the first NewFrame made the texture

    const Viewport area = PanelArea(g_windowWidth, g_windowHeight);
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(area.x), 0.0f));
    ImGui::SetNextWindowSize(
        ImVec2(static_cast<float>(k_panelWidth), static_cast<float>(g_windowHeight)));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("Controls", nullptr, flags))
    {
        const ImGuiStyle& style = ImGui::GetStyle();
        ImGui::PushItemWidth(-(ImGui::CalcTextSize("Vel Iters").x + style.ItemInnerSpacing.x));
        ImGui::TextUnformatted("Tests");
        DrawTestList();
        ImGui::Separator();
        DrawSpinners();
        DrawCheckBoxes(k_worldSwitches, IM_ARRAYSIZE(k_worldSwitches));
        DrawDrawGroup();
        DrawButtons();
        DrawSaveGroup();
        DrawSelectedSection();
        ImGui::PopItemWidth();
    }
    ImGui::End();

    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    // The panel's region: right of the scene's area, which the frame's drawing before the
    // panel is scissored to (RunFrame), so that only the clear colour lies under the panel.
    s_picture.Draw(data, PixelRect{area.x, area.y, area.width, area.height}, g_windowHeight);
}

void PanelResize(int width, int height)
{
    ImGui_ImplGLUT_ReshapeFunc(width, height);
}

bool PanelKey(unsigned char key, int x, int y)
{
    s_input.Feed([&] { ImGui_ImplGLUT_KeyboardFunc(key, x, y); });
    return s_routing.KeepKey(key, PanelHasKeyboard());
}

bool PanelKeyUp(unsigned char key, int x, int y)
{
    s_input.Feed([&] { ImGui_ImplGLUT_KeyboardUpFunc(key, x, y); });
    return s_routing.KeepKeyUp(key, PanelHasKeyboard());
}

bool PanelSpecialKey(int key, int x, int y)
{
    s_input.Feed([&] { ImGui_ImplGLUT_SpecialFunc(key, x, y); });
    return s_routing.KeepSpecialKey(PanelHasKeyboard());
}

void PanelSpecialKeyUp(int key, int x, int y)
{
    s_input.Feed([&] { ImGui_ImplGLUT_SpecialUpFunc(key, x, y); });
}

bool PanelMouseButton(int button, int state, int x, int y)
{
    s_input.Feed([&] { ImGui_ImplGLUT_MouseFunc(button, state, x, y); });
    return s_routing.KeepMouseButton(button, state, x);
}

bool PanelMouseMotion(int x, int y)
{
    s_input.Feed([&] { ImGui_ImplGLUT_MotionFunc(x, y); });
    return s_routing.KeepMouseMotion();
}

void PanelPassiveMotion(int x, int y)
{
    s_input.Feed([&] { ImGui_ImplGLUT_MotionFunc(x, y); });
}

void PanelEntry(int state)
{
    if (state == GLUT_LEFT)
    {
        s_input.Feed([] { ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX); });
    }
}

bool PanelMouseWheel(int wheel, int direction, int x, int y)
{
    // GLUT reports no release of a modifier key, and the backend reads the modifiers only with
    // keys and buttons: after a Ctrl + click in the scene ImGui would still see Ctrl held, and
    // Ctrl + wheel does not scroll.
    ImGuiIO& io = ImGui::GetIO();
    const int modifiers = glutGetModifiers();
    io.KeyCtrl = (modifiers & GLUT_ACTIVE_CTRL) != 0;
    io.KeyShift = (modifiers & GLUT_ACTIVE_SHIFT) != 0;
    io.KeyAlt = (modifiers & GLUT_ACTIVE_ALT) != 0;
    s_input.Feed([&] { ImGui_ImplGLUT_MouseWheelFunc(wheel, direction, x, y); });
    return s_routing.KeepMouseWheel(x);
}
