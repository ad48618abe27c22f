#include "PanelDrawing.h"
#include "FakeGl.h"
#include "TestProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const ImVec2 k_white(0.25f, 0.75f);
/// Texels that share one coordinate with the white one.
const ImVec2 k_glyphAbove(0.25f, 0.5f);
const ImVec2 k_glyphBeside(0.5f, 0.75f);

/// A command of the draw data as the test sees it: "draw <offset> <count>", "off" or "on"
/// (the callbacks that turn texturing off and on), "user" (a callback of the caller's).
std::string Describe(const ImDrawCmd& command)
{
    if (command.UserCallback == nullptr)
    {
        return "draw " + std::to_string(command.IdxOffset) + " " +
               std::to_string(command.ElemCount);
    }
    if (command.UserCallback == ImDrawCallback_ResetRenderState)
    {
        return "user";
    }
    // Run the callback and read what it did to texturing.
    fakegl::Reset();
    fakegl::Get().enabled[GL_TEXTURE_2D] = true;
    command.UserCallback(nullptr, &command);
    const bool on = fakegl::Get().enabled[GL_TEXTURE_2D];
    fakegl::Get().enabled[GL_TEXTURE_2D] = false;
    command.UserCallback(nullptr, &command);
    return on == fakegl::Get().enabled[GL_TEXTURE_2D] ? (on ? "on" : "off") : "toggles";
}

/// Commands given as one letter per index: W samples the white texel, G and H glyph texels in
/// its column and in its row; "u" stands for a callback of the caller's. Every index has a vertex
/// of its own.
std::vector<std::string> Split(const std::vector<std::string>& commands)
{
    ImDrawList list(nullptr);
    for (const std::string& indices : commands)
    {
        ImDrawCmd command;
        command.IdxOffset = static_cast<unsigned>(list.IdxBuffer.Size);
        if (indices == "u")
        {
            command.UserCallback = ImDrawCallback_ResetRenderState;
        }
        for (char kind : indices == "u" ? std::string() : indices)
        {
            ImDrawVert vertex{};
            vertex.uv = kind == 'W' ? k_white : kind == 'G' ? k_glyphAbove : k_glyphBeside;
            list.IdxBuffer.push_back(static_cast<ImDrawIdx>(list.VtxBuffer.Size));
            list.VtxBuffer.push_back(vertex);
        }
        command.ElemCount = static_cast<unsigned>(list.IdxBuffer.Size) - command.IdxOffset;
        list.CmdBuffer.push_back(command);
    }
    ImDrawList* lists[] = {&list};
    ImDrawData data;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    DrawLeadingSolidsUntextured(&data, k_white);

    std::vector<std::string> described;
    for (const ImDrawCmd& command : list.CmdBuffer)
    {
        described.push_back(Describe(command));
    }
    return described;
}

struct SplitCase
{
    const char* name;
    std::vector<std::string> commands;
    std::vector<std::string> expected;
};

class PanelDrawingTest : public FakeGlTest
{
};

TEST_F(PanelDrawingTest, LeadingSolidTrianglesAreDrawnUntexturedInTheirPlace)
{
    const SplitCase cases[] = {
        {"solid then textured", {"WWWWWWGGG"}, {"off", "draw 0 6", "on", "draw 6 3"}},
        {"a texel in the white one's row is no white",
         {"WWWHHH"},
         {"off", "draw 0 3", "on", "draw 3 3"}},
        {"textured first", {"GGGWWW"}, {"draw 0 6"}},
        {"all solid, no empty rest", {"WWWWWW"}, {"off", "draw 0 6", "on"}},
        {"a triangle only partly solid stays textured", {"WWGWWW"}, {"draw 0 6"}},
        {"the run ends at the last whole solid triangle",
         {"WWWWWG"},
         {"off", "draw 0 3", "on", "draw 3 3"}},
        {"each command on its own, callbacks kept",
         {"GGG", "u", "WWWGGG"},
         {"draw 0 3", "user", "off", "draw 3 3", "on", "draw 6 3"}},
    };
    for (const SplitCase& c : cases)
    {
        EXPECT_EQ(Split(c.commands), c.expected) << c.name;
    }
}

} // namespace
