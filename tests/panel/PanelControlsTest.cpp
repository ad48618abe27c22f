// The panel's controls and the live variables they edit: each field holds its own variable
// within its limits, and each check box, top to bottom, toggles its own switch.

#include "PanelFixture.h"
#include "PanelLayout.h"
#include "SettingsTable.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

/// The check boxes of the settings record from the top of the panel down: the world switches,
/// then the "Draw" box's.
std::vector<const SettingRow*> CheckBoxes()
{
    std::vector<const SettingRow*> boxes;
    for (const SettingGroup group : {SettingGroup::e_worldSwitch, SettingGroup::e_drawSwitch})
    {
        for (const SettingRow& row : SettingRows())
        {
            if (row.group == group && row.kind == SettingKind::e_flag)
            {
                boxes.push_back(&row);
            }
        }
    }
    return boxes;
}

using PanelControls = PanelTest;

TEST_F(PanelControls, EachFieldClampsItsOwnVariableToItsLimits)
{
    struct Case
    {
        int32 velocityIters;
        int32 positionIters;
        float hertz;
        int32 expectedVelocityIters;
        int32 expectedPositionIters;
        float expectedHertz;
    };
    const Case cases[] = {
        {0, -1, 1.0f, 1, 0, 5.0f},  {501, 101, 300.0f, 500, 100, 200.0f},
        {1, 0, 5.0f, 1, 0, 5.0f},   {500, 100, 200.0f, 500, 100, 200.0f},
        {8, 3, 60.0f, 8, 3, 60.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << c.velocityIters << " " << c.positionIters << " " << c.hertz);
        g_settings.velocityIters = c.velocityIters;
        g_settings.positionIters = c.positionIters;
        g_panelHertz = c.hertz;
        g_settings.hertz = 42.0f;
        PanelFrame();
        EXPECT_EQ(g_settings.velocityIters, c.expectedVelocityIters);
        EXPECT_EQ(g_settings.positionIters, c.expectedPositionIters);
        EXPECT_EQ(g_panelHertz, c.expectedHertz);
        // "Hertz" edits the panel's own variable; the frame copies it into the settings.
        EXPECT_EQ(g_settings.hertz, 42.0f);
    }
}

// Clicking down the panel's two columns, row after row (left, then right): each click that
// changes the settings must toggle exactly one switch, and the switches must come in the panel's
// order. A click on a section's header closes it: every section is opened again after a click.
TEST_F(PanelControls, CheckBoxesFromTopToBottomToggleTheirOwnSwitches)
{
    // Clicks below the check boxes may land on a button that saves the running world into the
    // working directory: run in a folder of its own, and stop once the last box is found.
    const TempFolder folder("panel-test");
    const std::filesystem::path workingDirectory = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());

    // Inside the check box squares of either column.
    const int left = ViewportArea(1280, 720).width;
    const std::vector<const SettingRow*> boxes = CheckBoxes();
    std::vector<std::string> toggled;
    for (int step = 0; step < 2 * 720 / 3 && toggled.size() < boxes.size(); ++step)
    {
        const int x = left + (step % 2 == 0 ? 18 : 140);
        const int y = step / 2 * 3;
        const Settings before = g_settings;
        PanelPassiveMotion(x, y);
        PanelMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
        PanelFrame();
        PanelMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, x, y);
        PanelFrame();
        std::vector<std::string> changed;
        for (const SettingRow* box : boxes)
        {
            if (g_settings.*box->field != before.*box->field)
            {
                changed.push_back(box->label);
                EXPECT_EQ(g_settings.*box->field, 1 - before.*box->field) << box->label;
            }
        }
        EXPECT_LE(changed.size(), 1u) << "y " << y;
        if (changed.size() == 1 &&
            std::find(toggled.begin(), toggled.end(), changed[0]) == toggled.end())
        {
            toggled.push_back(changed[0]);
        }
        g_settings = before;
        ResetPanelSections();
    }
    std::filesystem::current_path(workingDirectory);
    std::vector<std::string> expected;
    for (const SettingRow* box : boxes)
    {
        expected.push_back(box->label);
    }
    EXPECT_EQ(toggled, expected);
}

} // namespace
