// The "Tests" list as it grows: it keeps the selected row in sight, and a long list gets a
// filter field; and the panel forgets the pointer when it leaves the window.

#include "PanelFixture.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>

namespace
{

class PanelList : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        ForgetWorldFiles();
    }
    void TearDown() override
    {
        g_testSelection = 0;
        ClearFilter();
        ForgetWorldFiles();
        g_testCount = 1;
        PanelTest::TearDown();
    }

    /// Rows named level-00.json, level-01.json, ... after the registry's; none of the files
    /// needs to exist for the list.
    static void AddRows(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof name, "/nowhere/level-%02d.json", i);
            AddWorldFileRow(name);
        }
    }

    /// The list's child window.
    static ImGuiWindow* ListWindow()
    {
        // The list box is the panel's child window that is not the "Draw" group.
        for (ImGuiWindow* window : GImGui->Windows)
        {
            if (std::strncmp(window->Name, "Controls/", 9) == 0 &&
                std::strstr(window->Name, "Draw") == nullptr)
            {
                return window;
            }
        }
        return nullptr;
    }

    /// Rows the list holds (shown or scrolled out of sight).
    static int ListedRows()
    {
        const ImGuiWindow* list = ListWindow();
        const float row = ImGui::GetTextLineHeightWithSpacing();
        return list == nullptr ? -1 : int(list->ContentSize.y / row + 0.5f);
    }

    /// Whether the row shown at `shownIndex` lies within the list's visible part.
    static bool SelectionInSight(int shownIndex)
    {
        const ImGuiWindow* list = ListWindow();
        const float row = ImGui::GetTextLineHeightWithSpacing();
        const float top = shownIndex * row;
        return top >= list->Scroll.y && top + ImGui::GetTextLineHeight() <=
                                            list->Scroll.y + list->InnerRect.GetHeight() + 1.0f;
    }

    void Type(const char* text)
    {
        for (const char* c = text; *c != '\0'; ++c)
        {
            PressKey(static_cast<unsigned char>(*c));
        }
    }

    /// A key pressed and released over the panel; the panel sees one change of a key a frame.
    void PressKey(unsigned char key)
    {
        PanelKey(key, 1100, 34);
        PanelFrame();
        PanelKeyUp(key, 1100, 34);
        PanelFrame();
    }

    void ClearFilter()
    {
        if (ListWindow() != nullptr && g_testCount > 20)
        {
            ClickAt(1100, 34);
            for (int i = 0; i < 40; ++i)
            {
                PressKey(8); // backspace
            }
            ClickAt(10, 10);
        }
    }
};

TEST_F(PanelList, TheSelectedRowIsScrolledIntoSightWhenTheSelectionMoves)
{
    AddRows(11);
    for (int i = 0; i < 3; ++i)
    {
        PanelFrame();
    }
    ASSERT_EQ(ListedRows(), 12);
    for (const int row : {8, 11, 0, 6})
    {
        SCOPED_TRACE(row);
        g_testSelection = row;
        PanelFrame();
        PanelFrame();
        EXPECT_TRUE(SelectionInSight(row)) << "scrolled to " << ListWindow()->Scroll.y;
    }
}

TEST_F(PanelList, AFreshSavesRowIsScrolledIntoSight)
{
    const TempFolder folder("panel-list");
    OpenWorldPaths({folder.Path()});
    AddRows(11);
    for (int i = 0; i < 3; ++i)
    {
        PanelFrame();
    }
    ASSERT_TRUE(SelectionInSight(0));
    SaveRunningWorld();
    ASSERT_EQ(g_testCount, 13) << StatusLine();
    PanelFrame();
    PanelFrame();
    EXPECT_TRUE(SelectionInSight(12)) << "scrolled to " << ListWindow()->Scroll.y;
    EXPECT_EQ(g_testSelection, 0) << "the save does not switch tests";
}

TEST_F(PanelList, MoreThanTwentyRowsGetAFilterFieldThatNarrowsTheListAsYouType)
{
    AddRows(20);
    PanelFrame();
    PanelFrame();
    EXPECT_EQ(ListedRows(), 21) << "no filter at 21 rows";
    AddWorldFileRow("/elsewhere/Crate.json");
    PanelFrame();
    PanelFrame();
    ASSERT_EQ(ListedRows(), 22);

    ClickAt(1100, 34);
    Type("cRAT");
    PanelFrame();
    EXPECT_EQ(ListedRows(), 2) << "the matching row (any case) and the running one";
    ClearFilter();
    PanelFrame();
    PanelFrame();
    EXPECT_EQ(ListedRows(), 22);
}

TEST_F(PanelList, NoControlStaysHoveredOnceThePointerLeavesTheWindow)
{
    bool hovered = false;
    for (int y = 40; y < 300 && !hovered; y += 4)
    {
        PanelPassiveMotion(1045, y);
        PanelFrame();
        hovered = GImGui->HoveredId != 0;
    }
    ASSERT_TRUE(hovered) << "no control under the pointer down the panel";
    PanelEntry(GLUT_LEFT);
    PanelFrame();
    PanelFrame();
    EXPECT_EQ(GImGui->HoveredId, 0u);
    EXPECT_FALSE(ImGui::IsMousePosValid());
}

TEST_F(PanelList, TheHertzInForceStaysWithinItsLimitsWhileTheFieldIsEdited)
{
    // The field's box, found by hovering down the panel: the spinner's text field has the ID
    // of its label.
    const int fieldY = FindItemY(1060, "Hertz") + 6;
    ASSERT_GT(fieldY, 6);
    ClickAt(1060, fieldY);
    for (int i = 0; i < 8; ++i)
    {
        PressKey(8);
    }
    Type("300");
    EXPECT_TRUE(ImGui::GetIO().WantTextInput) << "still editing";
    EXPECT_EQ(g_panelHertz, 200.0f) << "clamped as typed";
    Type("\b\b\b1");
    EXPECT_EQ(g_panelHertz, 5.0f);
    PressKey(27);
    ClickAt(10, 10);
}

} // namespace
