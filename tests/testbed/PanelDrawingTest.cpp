/*
 * Checks the steps that prepare a panel's ImGui draw data and its stored picture. Draw lists are
 * built by hand, changed in place by the function under test and turned into short strings, so a
 * case reads as commands in and commands out. The tests cover drawing leading solid triangles
 * without texture, cutting commands down to what lies outside a region, and deciding when a stored
 * picture can be reused. The last ones work on plain RGBA pixels: they find the parts that differ
 * from a background and pick the common colour.
 */
#include "PanelDrawing.h"
#include "FakeGl.h"
#include "TestProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

// Found by argument-dependent lookup, so at the rectangle's own (global) scope.
bool operator==(const PixelRect& a, const PixelRect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Lets googletest print a rectangle's numbers when a comparison fails.
std::ostream& operator<<(std::ostream& out, const PixelRect& r)
{
    return out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace
{

// The texture coordinate handed over as the white texel. Quarters are exact in float, so comparing
// them for equality is reliable.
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
    // ImGui defines this as a special marker value and not as a real function. It must be
    // recognised before the call below, since calling it would crash.
    if (command.UserCallback == ImDrawCallback_ResetRenderState)
    {
        return "user";
    }
    // Run the callback and read what it did to texturing.
    fakegl::Reset();
    // The callback runs once with texturing on and once with it off. One that sets a state leaves
    // the same result both times, on or off; one that merely flips the state leaves different
    // results and is reported as "toggles".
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
    // No shared ImGui data is needed, as the buffers are filled directly and no drawing method of
    // the list is called.
    ImDrawList list(nullptr);
    for (const std::string& indices : commands)
    {
        ImDrawCmd command;
        command.IdxOffset = static_cast<unsigned>(list.IdxBuffer.Size);
        if (indices == "u")
        {
            command.UserCallback = ImDrawCallback_ResetRenderState;
        }
        // A callback command gets an empty string here, so it adds no indices and its element
        // count becomes 0.
        for (char kind : indices == "u" ? std::string() : indices)
        {
            ImDrawVert vertex{};
            vertex.uv = kind == 'W' ? k_white : kind == 'G' ? k_glyphAbove : k_glyphBeside;
            // The index is the buffer's size before the vertex is added, hence that vertex's own
            // position.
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
    // Rewrites the list's command buffer in place, so the loop below sees the split commands and
    // not the ones built above.
    DrawLeadingSolidsUntextured(&data, k_white);

    std::vector<std::string> described;
    for (const ImDrawCmd& command : list.CmdBuffer)
    {
        described.push_back(Describe(command));
    }
    return described;
}

// Input commands in the letters of Split, and the descriptions expected after the split.
struct SplitCase
{
    const char* name;
    std::vector<std::string> commands;
    std::vector<std::string> expected;
};

// Describe changes and reads the fake GL state, hence the fixture. The other suites here don't
// touch GL and use plain TEST.
class PanelDrawingTest : public FakeGlTest
{
};

TEST_F(PanelDrawingTest, LeadingSolidTrianglesAreDrawnUntexturedInTheirPlace)
{
    // Solidity is judged by whole triangles from the start of a command. In WWWWWG the first
    // triangle is solid and the second is not, so indices 0 to 2 are drawn untextured and 3 to 5
    // textured. In WWGWWW the first triangle already fails, so the solid one after it doesn't
    // count and the command stays whole.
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

/// A command as the outside-part tests give it: its vertices' bounds (a quad, two triangles) and
/// its clip rectangle, or a callback.
struct QuadCommand
{
    ImVec4 quad; ///< left, top, right, bottom
    ImVec4 clip;
    bool callback;
};

/// A draw list of quads, each its own command.
struct QuadList
{
    // The data points to the lists member, and that to the list in the same object. A copy would
    // still point into the original, so a QuadList is used where it was built.
    explicit QuadList(const std::vector<QuadCommand>& commands) : list(nullptr)
    {
        for (const QuadCommand& c : commands)
        {
            ImDrawCmd command;
            command.ClipRect = c.clip;
            command.IdxOffset = static_cast<unsigned>(list.IdxBuffer.Size);
            if (c.callback)
            {
                // A callback has no geometry: its element count stays 0 and its quad is ignored.
                command.UserCallback = ImDrawCallback_ResetRenderState;
            }
            else
            {
                const ImVec2 corners[] = {{c.quad.x, c.quad.y},
                                          {c.quad.z, c.quad.y},
                                          {c.quad.z, c.quad.w},
                                          {c.quad.x, c.quad.w}};
                const ImDrawIdx first = static_cast<ImDrawIdx>(list.VtxBuffer.Size);
                for (const ImVec2& corner : corners)
                {
                    ImDrawVert vertex{};
                    vertex.pos = corner;
                    list.VtxBuffer.push_back(vertex);
                }
                // Two triangles sharing the diagonal from the left top to the right bottom corner.
                for (int i : {0, 1, 2, 0, 2, 3})
                {
                    list.IdxBuffer.push_back(static_cast<ImDrawIdx>(first + i));
                }
                command.ElemCount = 6;
            }
            list.CmdBuffer.push_back(command);
        }
        lists[0] = &list;
        data.CmdLists = lists;
        data.CmdListsCount = 1;
        // Display and framebuffer have the same scale, so one unit of a clip rectangle is one
        // pixel.
        data.DisplaySize = ImVec2(400.0f, 200.0f);
        data.FramebufferScale = ImVec2(1.0f, 1.0f);
    }

    /// "clip l t r b" for each command left, "callback" for a callback.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> described;
        for (const ImDrawCmd& command : list.CmdBuffer)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "clip %g %g %g %g", command.ClipRect.x,
                          command.ClipRect.y, command.ClipRect.z, command.ClipRect.w);
            // The clip rectangle of a callback is left out, as the cases check just its place
            // among the commands.
            described.push_back(command.UserCallback != nullptr ? "callback" : text);
        }
        return described;
    }

    ImDrawList list;
    // Backs the pointer in data.CmdLists, so it has to live as long as data does.
    ImDrawList* lists[1];
    ImDrawData data;
};

/// The panel's region in these tests: x 300 to 400, y 0 to 200, in a 400x200 display.
const PixelRect k_region{300, 0, 100, 200};
const ImVec4 k_display(0.0f, 0.0f, 400.0f, 200.0f);

struct OutsideCase
{
    const char* name;
    std::vector<QuadCommand> commands;
    std::vector<std::string> kept;
    // Most cases leave this out and get the shared region; the case with a region in the middle of
    // the display sets its own.
    PixelRect region = k_region;
};

TEST(PanelOutsideParts, EachCommandKeepsOnlyThePixelsItDrawsOutsideTheRegion)
{
    // A command's pixels are its bounds rounded outwards and cut by its clip: 299.5 becomes 299,
    // leaving the strip 299 to 300. Up to four parts remain, above and below at full width, then
    // left and right between them. In the case around the region, 140 x 130 = 18200 pixels less
    // the 10000 inside leave 8200, which is 1400 + 2800 + 1000 + 3000. The parts must not overlap,
    // or translucent pixels would be blended twice.
    const OutsideCase cases[] = {
        {"inside: gone", {{{300, 0, 400, 200}, k_display, false}}, {}},
        {"a fringe left of the region, vertices rounded out to whole pixels",
         {{{299.5f, 0, 400, 200}, k_display, false}},
         {"clip 299 0 300 200"}},
        {"the clip rectangle cuts it first",
         {{{250, 0, 400, 200}, {280, 10, 400, 190}, false}},
         {"clip 280 10 300 190"}},
        {"beside and past the region: one disjoint part each",
         {{{290, -5, 400, 200}, {0, -10, 400, 200}, false}},
         {"clip 290 -5 400 0", "clip 290 0 300 200"}},
        {"around a region inside the display: above, below, left and right",
         {{{90, 40, 230, 170}, k_display, false}},
         {"clip 90 40 230 50", "clip 90 150 230 170", "clip 90 50 100 150", "clip 200 50 230 150"},
         PixelRect{100, 50, 100, 100}},
        {"clipped away or empty: gone",
         {{{0, 0, 100, 100}, {300, 0, 400, 200}, false}, {{0, 0, 0, 0}, k_display, false}},
         {}},
        {"callbacks stay in their place",
         {{{0, 0, 10, 10}, k_display, false},
          {{}, k_display, true},
          {{300, 0, 310, 10}, k_display, false}},
         {"clip 0 0 10 10", "callback"}},
    };
    for (const OutsideCase& c : cases)
    {
        QuadList quads(c.commands);
        // KeepOnlyOutside is meant for data that passes this check, so a case that fails it ends
        // the test before the cut.
        ASSERT_TRUE(CanKeepOnlyOutside(quads.data, c.region)) << c.name;
        KeepOnlyOutside(&quads.data, c.region);
        EXPECT_EQ(quads.Commands(), c.kept) << c.name;
    }
}

TEST(PanelOutsideParts, OnlyWholePixelClipsAtScaleOneCanBeCutExactly)
{
    // The left edge falls in the middle of a pixel, so this clip can't be expressed in whole
    // pixels.
    const ImVec4 fractional(0.5f, 0.0f, 400.0f, 200.0f);
    EXPECT_FALSE(CanKeepOnlyOutside(QuadList({{{0, 0, 10, 10}, fractional, false}}).data, k_region))
        << "a fractional clip on a command that draws outside";
    // This command lies wholly inside the region and would be dropped anyway, so its fractional
    // clip does no harm.
    EXPECT_TRUE(
        CanKeepOnlyOutside(QuadList({{{300, 0, 310, 10}, fractional, false}}).data, k_region))
        << "a fractional clip on a command that draws only inside";
    // The same quad with a whole-pixel clip. The scale alone must make the answer false, even
    // though nothing is drawn outside.
    QuadList scaled({{{300, 0, 310, 10}, k_display, false}});
    scaled.data.FramebufferScale = ImVec2(2.0f, 2.0f);
    EXPECT_FALSE(CanKeepOnlyOutside(scaled.data, k_region));
}

TEST(PanelPictureReuseTest, ThePictureStandsInOnlyForTheDataAndRegionThatStoredIt)
{
    // Two separate lists with equal geometry. Since b differs from a in a single colour, its frame
    // shows that vertex contents are compared, not just counts or positions.
    QuadList a({{{300, 0, 400, 200}, k_display, false}});
    QuadList b({{{300, 0, 400, 200}, k_display, false}});
    b.list.VtxBuffer[2].col = 0xff00ff00; // one vertex's colour differs
    // Draws outside the region with a fractional clip, so it can't be cut exactly and has to be
    // drawn in full.
    QuadList fractional({{{0, 0, 10, 10}, {0.5f, 0, 400, 200}, false}});
    const PixelRect moved{299, 0, 101, 200};

    struct Frame
    {
        const ImDrawData* data;
        PixelRect region;
        PanelPictureReuse::Choice choice;
    };
    // The order matters, as each choice depends on the frame before. Going from a to b and back
    // stores again each time, so one picture is kept, not one per content. A frame that is just
    // drawn, for its fractional clip or its region of zero width, also drops the picture: the next
    // frame with a and moved stores again, although that pair was stored before.
    const Frame frames[] = {
        {&a.data, k_region, PanelPictureReuse::e_drawAndStore},
        {&a.data, k_region, PanelPictureReuse::e_reuse},
        {&a.data, k_region, PanelPictureReuse::e_reuse},
        {&b.data, k_region, PanelPictureReuse::e_drawAndStore},
        {&a.data, k_region, PanelPictureReuse::e_drawAndStore},
        {&a.data, moved, PanelPictureReuse::e_drawAndStore},
        {&a.data, moved, PanelPictureReuse::e_reuse},
        {&fractional.data, moved, PanelPictureReuse::e_draw},
        {&a.data, moved, PanelPictureReuse::e_drawAndStore},
        {&a.data, PixelRect{300, 0, 0, 200}, PanelPictureReuse::e_draw},
        {&a.data, moved, PanelPictureReuse::e_drawAndStore},
    };
    PanelPictureReuse reuse;
    int index = 0;
    for (const Frame& frame : frames)
    {
        EXPECT_EQ(reuse.Decide(*frame.data, frame.region), frame.choice) << "frame " << index;
        ++index;
    }
    // The last frame stored a with moved, so without this call the same pair would be answered
    // with e_reuse.
    reuse.Forget();
    EXPECT_EQ(reuse.Decide(a.data, moved), PanelPictureReuse::e_drawAndStore);
}

/// A picture of `width` x `height` pixels of the colour `background`, with `marks` (x, y) in
/// another.
struct Picture
{
    // Four bytes a pixel, row by row without padding; every pixel starts as the background.
    Picture(int width, int height) : width(width), height(height), rgba(4u * width * height)
    {
        for (int i = 0; i < width * height; ++i)
        {
            std::copy(std::begin(k_background), std::end(k_background), &rgba[4 * i]);
        }
    }

    // Changes the red byte alone, so one differing channel is enough to make a pixel unlike the
    // background. The caller must keep x and y inside the picture.
    void Mark(int x, int y, unsigned char red = 200) { rgba[4 * (y * width + x)] = red; }

    bool Unlike(int x, int y) const
    {
        return !std::equal(std::begin(k_background), std::end(k_background),
                           &rgba[4 * (y * width + x)]);
    }

    std::vector<PixelRect> Parts(int block) const
    {
        // The list starts with a rectangle that no test expects, so a function that appended to it
        // would be caught.
        std::vector<PixelRect> parts{{9, 9, 9, 9}}; // replaced, not added to
        PartsUnlike(rgba.data(), width, height, k_background, block, parts);
        return parts;
    }

    static constexpr unsigned char k_background[4] = {15, 15, 15, 255};
    int width;
    int height;
    std::vector<unsigned char> rgba;
};

TEST(PanelPictureParts, BlocksUnlikeTheBackgroundAreJoinedAcrossThenDown)
{
    Picture picture(16, 10); // blocks of 4: four across, the last row of blocks 2 high
    picture.Mark(0, 0);
    picture.Mark(7, 1); // the block beside: joined across
    picture.Mark(15, 3);
    picture.Mark(13, 5); // under the last one, same columns: joined down
    picture.Mark(15, 9); // the short last row, same columns again
    picture.Mark(1, 9);
    // Parts come ordered by top edge, then from left to right. The mark at (1, 9) stays a part of
    // its own: a row of blocks without marks on the left separates it from the first part, which
    // is also wider. The last row is cut at the picture's edge, so the parts end at 10 and not at
    // 12.
    EXPECT_EQ(picture.Parts(4),
              (std::vector<PixelRect>{{0, 0, 8, 4}, {12, 0, 4, 10}, {0, 8, 4, 2}}));
    EXPECT_EQ(Picture(16, 10).Parts(4), std::vector<PixelRect>{}) << "nothing unlike";
}

TEST(PanelPictureParts, EveryPixelUnlikeTheBackgroundIsInExactlyOnePart)
{
    // A fixed start value makes every run use the same sequence; the multiplication wraps modulo 2
    // to the power of 32, which is defined for unsigned numbers.
    uint32_t state = 12345;
    const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int round = 0; round < 200; ++round)
    {
        Picture picture(1 + next() % 40, 1 + next() % 30);
        const int marks = next() % 30;
        for (int i = 0; i < marks; ++i)
        {
            picture.Mark(next() % picture.width, next() % picture.height);
        }
        // Block sizes from 1 to 9 against pictures from 1 x 1 to 40 x 30, so blocks often don't
        // divide the picture and can be larger than it.
        const int block = 1 + next() % 9;
        std::vector<int> cover(picture.width * picture.height, 0);
        for (const PixelRect& part : picture.Parts(block))
        {
            // Has to hold before the loops below, which use the part's coordinates as indices into
            // cover.
            ASSERT_TRUE(part.x >= 0 && part.y >= 0 && part.width > 0 && part.height > 0 &&
                        part.x + part.width <= picture.width &&
                        part.y + part.height <= picture.height)
                << part;
            for (int y = part.y; y < part.y + part.height; ++y)
            {
                for (int x = part.x; x < part.x + part.width; ++x)
                {
                    ++cover[y * picture.width + x];
                }
            }
        }
        for (int y = 0; y < picture.height; ++y)
        {
            for (int x = 0; x < picture.width; ++x)
            {
                // No pixel may be in two parts. An unmarked pixel may be in one, since parts
                // consist of whole blocks; a marked pixel must be in exactly one.
                ASSERT_LE(cover[y * picture.width + x], 1) << "round " << round;
                ASSERT_TRUE(!picture.Unlike(x, y) || cover[y * picture.width + x] == 1)
                    << "round " << round << ": (" << x << ", " << y << ") left out";
            }
        }
    }
}

TEST(PanelPictureParts, TheCommonColourIsTheMajorityOfTheSample)
{
    Picture picture(20, 10);
    // Marks 8 of 20 columns, 80 of 200 pixels, in two nearly equal reds of 40 pixels each, which
    // leaves the background a majority of 120. The top left pixel is marked, so taking the first
    // pixel's colour would give a wrong answer.
    for (int x = 0; x < 8; ++x)
    {
        for (int y = 0; y < 10; ++y)
        {
            picture.Mark(x, y, static_cast<unsigned char>(x % 2 == 0 ? 90 : 91));
        }
    }
    // Starts unlike the background, so a call that wrote nothing would fail the comparison.
    unsigned char colour[4] = {};
    CommonColour(picture.rgba.data(), picture.width, picture.height, colour);
    EXPECT_TRUE(std::equal(colour, colour + 4, Picture::k_background));
}

} // namespace
