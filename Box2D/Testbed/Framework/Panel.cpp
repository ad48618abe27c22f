#include "Panel.h"

#include "Shell.h"

#include <GL/freeglut.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <vector>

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

const PanelButton* s_buttons = nullptr;
int s_buttonCount = 0;

// ImGui 1.86 reads io.MouseDown and io.KeysDown once per frame, so a press and its release that
// arrive between the same two frames (a touchpad tap, a synthetic click) would cancel out
// unseen. Such a release is held back: the entry stays down until the next frame has begun,
// and that frame sees the press and the release.
constexpr int k_imguiKeyCount = sizeof(ImGuiIO::KeysDown) / sizeof(bool);
constexpr int k_imguiButtonCount = sizeof(ImGuiIO::MouseDown) / sizeof(bool);
bool s_keyPressedSinceFrame[k_imguiKeyCount];
bool s_buttonPressedSinceFrame[k_imguiButtonCount];
std::vector<bool*> s_heldDown;

template <int N> void NoteChanges(const bool (&before)[N], bool (&now)[N], bool (&pressed)[N])
{
    for (int i = 0; i < N; ++i)
    {
        if (!before[i] && now[i])
        {
            pressed[i] = true;
        }
        else if (before[i] && !now[i] && pressed[i])
        {
            now[i] = true;
            s_heldDown.push_back(&now[i]);
        }
    }
}

/// Runs one backend call and holds back the releases it makes of entries pressed since the
/// last frame began.
template <typename Call> void Feed(Call call)
{
    ImGuiIO& io = ImGui::GetIO();
    bool keys[k_imguiKeyCount];
    bool buttons[k_imguiButtonCount];
    std::memcpy(keys, io.KeysDown, sizeof(keys));
    std::memcpy(buttons, io.MouseDown, sizeof(buttons));
    call();
    NoteChanges(keys, io.KeysDown, s_keyPressedSinceFrame);
    NoteChanges(buttons, io.MouseDown, s_buttonPressedSinceFrame);
}

void ReleaseHeldInputs()
{
    for (bool* down : s_heldDown)
    {
        *down = false;
    }
    s_heldDown.clear();
    std::fill(std::begin(s_keyPressedSinceFrame), std::end(s_keyPressedSinceFrame), false);
    std::fill(std::begin(s_buttonPressedSinceFrame), std::end(s_buttonPressedSinceFrame), false);
}

/// Which side a key press went to, so that its release goes to the same side.
enum class KeyOwner : unsigned char
{
    e_none,
    e_shell,
    e_panel,
};
KeyOwner s_keyOwners[256];

/// Bit b: the press of GLUT mouse button b went to the shell, and the button is still held.
unsigned s_shellButtons = 0;

bool IsOverPanel(int x)
{
    const Viewport area = ViewportArea(g_windowWidth, g_windowHeight);
    return x >= area.x + area.width;
}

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

void DrawTestList()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const int rows = std::max(1, std::min(g_testCount, k_testListRows));
    const ImVec2 size(-FLT_MIN,
                      rows * ImGui::GetTextLineHeightWithSpacing() + 2.0f * style.FramePadding.y);
    if (ImGui::BeginListBox("##Tests", size))
    {
        for (int i = 0; i < g_testCount; ++i)
        {
            if (ImGui::Selectable(g_testRegistry[i].name, g_testSelection == i))
            {
                g_testSelection = i;
            }
        }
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
    ImGui_ImplGLUT_Init();
    ImGui_ImplOpenGL2_Init();
}

void PanelDraw()
{
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGLUT_NewFrame();
    ReleaseHeldInputs();

    const Viewport area = ViewportArea(g_windowWidth, g_windowHeight);
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(area.x + area.width), 0.0f));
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
        ImGui::PopItemWidth();
    }
    ImGui::End();

    ImGui::Render();
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
}

void PanelResize(int width, int height)
{
    ImGui_ImplGLUT_ReshapeFunc(width, height);
}

bool PanelKey(unsigned char key, int x, int y)
{
    Feed([&] { ImGui_ImplGLUT_KeyboardFunc(key, x, y); });
    const bool keep = PanelHasKeyboard();
    s_keyOwners[key] = keep ? KeyOwner::e_panel : KeyOwner::e_shell;
    return keep;
}

bool PanelKeyUp(unsigned char key, int x, int y)
{
    Feed([&] { ImGui_ImplGLUT_KeyboardUpFunc(key, x, y); });
    const KeyOwner owner = s_keyOwners[key];
    s_keyOwners[key] = KeyOwner::e_none;
    return owner == KeyOwner::e_none ? PanelHasKeyboard() : owner == KeyOwner::e_panel;
}

bool PanelSpecialKey(int key, int x, int y)
{
    Feed([&] { ImGui_ImplGLUT_SpecialFunc(key, x, y); });
    return PanelHasKeyboard();
}

void PanelSpecialKeyUp(int key, int x, int y)
{
    Feed([&] { ImGui_ImplGLUT_SpecialUpFunc(key, x, y); });
}

bool PanelMouseButton(int button, int state, int x, int y)
{
    Feed([&] { ImGui_ImplGLUT_MouseFunc(button, state, x, y); });
    if (button < 0 || button >= 32)
    {
        return true;
    }
    const unsigned bit = 1u << button;
    if (state == GLUT_DOWN)
    {
        if (IsOverPanel(x))
        {
            return true;
        }
        s_shellButtons |= bit;
        return false;
    }
    const bool shellOwned = (s_shellButtons & bit) != 0;
    s_shellButtons &= ~bit;
    return !shellOwned;
}

bool PanelMouseMotion(int x, int y)
{
    Feed([&] { ImGui_ImplGLUT_MotionFunc(x, y); });
    return s_shellButtons == 0;
}

void PanelPassiveMotion(int x, int y)
{
    Feed([&] { ImGui_ImplGLUT_MotionFunc(x, y); });
}

bool PanelMouseWheel(int wheel, int direction, int x, int y)
{
    Feed([&] { ImGui_ImplGLUT_MouseWheelFunc(wheel, direction, x, y); });
    return IsOverPanel(x);
}
