/*
 * Rewrites ImGui draw data before the backend draws it, compares it from frame to frame, and sorts
 * a picture's pixels into background and the rest. Both rewrites build a new command list for each
 * draw list and swap it in; vertices and indices stay untouched, so a command is split or repeated
 * through its offset, count and clip rectangle alone. PanelPictureReuse::Decide first asks
 * CanKeepOnlyOutside and then compares byte signatures. It has to see a frame's data before
 * KeepOnlyOutside does, because that rewrite changes the commands the signature covers.
 */
#include "PanelDrawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{

// Installed as a command's UserCallback, so the switch happens when the backend reaches that
// command, in order with the drawing around it, and not while the list is being rewritten.
void DisableTexture(const ImDrawList*, const ImDrawCmd*)
{
    glDisable(GL_TEXTURE_2D);
}

void EnableTexture(const ImDrawList*, const ImDrawCmd*)
{
    glEnable(GL_TEXTURE_2D);
}

/// A rectangle in display coordinates, as ImGui's clip rectangles: left, top, right, bottom.
struct Box
{
    float left;
    float top;
    float right;
    float bottom;

    // Boxes that merely share an edge have no pixel in common and count as empty, and so do boxes
    // with crossed edges.
    bool Empty() const { return left >= right || top >= bottom; }
};

// Disjoint inputs give crossed edges: x from 0 to 10 against 20 to 30 yields left 20 and right 10.
// Intersecting such a box further only raises left and lowers right, so it stays empty and callers
// need to test just the final result.
Box Intersect(const Box& a, const Box& b)
{
    return Box{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

/// The pixels `command` may draw on: its clip rectangle cut to the whole pixels its vertices
/// reach.
Box DrawnBox(const ImDrawList& list, const ImDrawCmd& command, ImVec2 displayPos)
{
    // Starts inside out so that the first vertex sets all four edges; a command without indices
    // keeps this box and ends up empty.
    Box vertices{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (unsigned i = 0; i < command.ElemCount; ++i)
    {
        const ImVec2 p =
            list.VtxBuffer[command.VtxOffset + list.IdxBuffer[command.IdxOffset + i]].pos;
        vertices = Box{std::min(vertices.left, p.x), std::min(vertices.top, p.y),
                       std::max(vertices.right, p.x), std::max(vertices.bottom, p.y)};
    }
    // Rounds outward so that partly covered pixels count: vertices from 10.3 to 20.6 reach from 10
    // to 21.
    const Box reach{
        std::floor(vertices.left) - displayPos.x, std::floor(vertices.top) - displayPos.y,
        std::ceil(vertices.right) - displayPos.x, std::ceil(vertices.bottom) - displayPos.y};
    const Box clip{command.ClipRect.x - displayPos.x, command.ClipRect.y - displayPos.y,
                   command.ClipRect.z - displayPos.x, command.ClipRect.w - displayPos.y};
    return Intersect(reach, clip);
}

/// The four disjoint parts of the plane around `region`: above and below it at every x, left and
/// right of it beside it.
void PartsAround(const PixelRect& region, Box parts[4])
{
    const float left = static_cast<float>(region.x);
    const float top = static_cast<float>(region.y);
    const float right = static_cast<float>(region.x + region.width);
    const float bottom = static_cast<float>(region.y + region.height);
    // The first two parts take the corners, and the side parts span only the region's own rows. An
    // overlap would draw some pixels twice, which shows wherever the colours are translucent.
    parts[0] = Box{-FLT_MAX, -FLT_MAX, FLT_MAX, top};
    parts[1] = Box{-FLT_MAX, bottom, FLT_MAX, FLT_MAX};
    parts[2] = Box{-FLT_MAX, top, left, bottom};
    parts[3] = Box{right, top, FLT_MAX, bottom};
}

bool Whole(float value)
{
    return std::floor(value) == value;
}

// Copies the raw bytes of the values, so T must be trivially copyable and free of padding; stray
// padding bytes would make equal data compare as different.
template <typename T>
void AppendBytes(std::vector<unsigned char>& out, const T* values, size_t count)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(values);
    out.insert(out.end(), bytes, bytes + count * sizeof(T));
}

template <typename T> void AppendValue(std::vector<unsigned char>& out, const T& value)
{
    AppendBytes(out, &value, 1);
}

} // namespace

unsigned LeadingSolidIndices(const ImDrawList& list, const ImDrawCmd& command, ImVec2 whitePixel)
{
    unsigned count = 0;
    while (count < command.ElemCount)
    {
        const ImDrawVert& vertex =
            list.VtxBuffer[command.VtxOffset + list.IdxBuffer[command.IdxOffset + count]];
        // Exact comparison is intended: a coordinate merely near the white texel may sample
        // something else and must keep its texture.
        if (vertex.uv.x != whitePixel.x || vertex.uv.y != whitePixel.y)
        {
            break;
        }
        ++count;
    }
    // Drops a triangle that is only partly solid: if the run stops at index 8, the result is 6 and
    // the third triangle stays textured.
    return count - count % 3;
}

void DrawLeadingSolidsUntextured(ImDrawData* data, ImVec2 whitePixel)
{
    DrawCommands buffer;
    DrawLeadingSolidsUntextured(data, whitePixel, buffer);
}

void DrawLeadingSolidsUntextured(ImDrawData* data, ImVec2 whitePixel, DrawCommands& commands)
{
    for (int n = 0; n < data->CmdListsCount; ++n)
    {
        ImDrawList* list = data->CmdLists[n];
        // ImVector keeps its capacity here, so the buffer swapped out of the previous list is
        // reused for this one.
        commands.resize(0);
        for (const ImDrawCmd& command : list->CmdBuffer)
        {
            const unsigned solid = command.UserCallback == nullptr
                                       ? LeadingSolidIndices(*list, command, whitePixel)
                                       : 0;
            if (solid == 0)
            {
                commands.push_back(command);
                continue;
            }
            // With 6 solid indices out of 30, the command becomes four: texture off, the 6
            // indices, texture on, and the other 24 starting at IdxOffset + 6. The copies inherit
            // the clip rectangle, texture and vertex offset.
            ImDrawCmd part = command;
            part.ElemCount = 0;
            part.UserCallback = DisableTexture;
            commands.push_back(part);
            part = command;
            part.ElemCount = solid;
            commands.push_back(part);
            part.ElemCount = 0;
            part.UserCallback = EnableTexture;
            commands.push_back(part);
            if (solid < command.ElemCount)
            {
                part = command;
                part.IdxOffset += solid;
                part.ElemCount -= solid;
                commands.push_back(part);
            }
        }
        list->CmdBuffer.swap(commands);
    }
}

bool CanKeepOnlyOutside(const ImDrawData& data, const PixelRect& region)
{
    // At another scale, whole display coordinates need not fall on whole framebuffer pixels.
    if (data.FramebufferScale.x != 1.0f || data.FramebufferScale.y != 1.0f)
    {
        return false;
    }
    Box parts[4];
    PartsAround(region, parts);
    for (int n = 0; n < data.CmdListsCount; ++n)
    {
        const ImDrawList& list = *data.CmdLists[n];
        for (const ImDrawCmd& command : list.CmdBuffer)
        {
            if (command.UserCallback != nullptr)
            {
                continue;
            }
            const Box drawn = DrawnBox(list, command, data.DisplayPos);
            bool outside = false;
            for (const Box& part : parts)
            {
                outside = outside || !Intersect(drawn, part).Empty();
            }
            const ImVec4& clip = command.ClipRect;
            // A fractional clip edge matters only for a command that reaches outside; one wholly
            // inside the region is dropped by KeepOnlyOutside anyway.
            if (outside &&
                !(Whole(clip.x - data.DisplayPos.x) && Whole(clip.y - data.DisplayPos.y) &&
                  Whole(clip.z - data.DisplayPos.x) && Whole(clip.w - data.DisplayPos.y)))
            {
                return false;
            }
        }
    }
    return true;
}

void KeepOnlyOutside(ImDrawData* data, const PixelRect& region)
{
    DrawCommands buffer;
    KeepOnlyOutside(data, region, buffer);
}

void KeepOnlyOutside(ImDrawData* data, const PixelRect& region, DrawCommands& commands)
{
    Box parts[4];
    PartsAround(region, parts);
    for (int n = 0; n < data->CmdListsCount; ++n)
    {
        ImDrawList* list = data->CmdLists[n];
        commands.resize(0);
        for (const ImDrawCmd& command : list->CmdBuffer)
        {
            // Callbacks change state for the commands after them, so they stay even if all the
            // drawing between them goes; losing the one that turns texturing on would spoil later
            // text.
            if (command.UserCallback != nullptr)
            {
                commands.push_back(command);
                continue;
            }
            const Box drawn = DrawnBox(*list, command, data->DisplayPos);
            for (const Box& part : parts)
            {
                const Box kept = Intersect(drawn, part);
                if (kept.Empty())
                {
                    continue;
                }
                ImDrawCmd copy = command;
                // Clip rectangles are stored in display coordinates, so the offset that DrawnBox
                // subtracted is added back. For a region starting at x = 600, a command covering
                // 590 to 700 within its rows keeps a copy clipped to 590 to 600.
                copy.ClipRect =
                    ImVec4(kept.left + data->DisplayPos.x, kept.top + data->DisplayPos.y,
                           kept.right + data->DisplayPos.x, kept.bottom + data->DisplayPos.y);
                commands.push_back(copy);
            }
        }
        list->CmdBuffer.swap(commands);
    }
}

void AppendDrawSignature(const ImDrawData& data, std::vector<unsigned char>& out)
{
    AppendValue(out, data.DisplayPos);
    AppendValue(out, data.DisplaySize);
    AppendValue(out, data.FramebufferScale);
    AppendValue(out, data.CmdListsCount);
    for (int n = 0; n < data.CmdListsCount; ++n)
    {
        const ImDrawList& list = *data.CmdLists[n];
        // Each array's size precedes its contents, so that differently divided data cannot run
        // together into the same bytes.
        AppendValue(out, list.VtxBuffer.Size);
        AppendBytes(out, list.VtxBuffer.Data, static_cast<size_t>(list.VtxBuffer.Size));
        AppendValue(out, list.IdxBuffer.Size);
        AppendBytes(out, list.IdxBuffer.Data, static_cast<size_t>(list.IdxBuffer.Size));
        AppendValue(out, list.CmdBuffer.Size);
        for (const ImDrawCmd& command : list.CmdBuffer)
        {
            // Fields are appended one by one, which keeps any padding in ImDrawCmd out of the
            // comparison.
            AppendValue(out, command.ClipRect);
            AppendValue(out, command.TextureId);
            AppendValue(out, command.VtxOffset);
            AppendValue(out, command.IdxOffset);
            AppendValue(out, command.ElemCount);
            AppendValue(out, command.UserCallback);
            AppendValue(out, command.UserCallbackData);
        }
    }
}

void CommonColour(const unsigned char* rgba, int width, int height, unsigned char colour[4])
{
    // Boyer and Moore's majority vote on a sample: the colour of more than half the sample wins;
    // without such a colour the result is merely one of the picture's.
    constexpr size_t k_sampleStep = 7; // prime, so that a sample does not follow one column
    // Negative sizes count as zero; with no pixels the loop is skipped and the colour comes out as
    // four zero bytes.
    const size_t pixels = static_cast<size_t>(std::max(width, 0)) * std::max(height, 0);
    uint32_t candidate = 0;
    size_t lead = 0;
    for (size_t i = 0; i < pixels; i += k_sampleStep)
    {
        uint32_t value;
        std::memcpy(&value, rgba + 4 * i, 4);
        if (lead == 0)
        {
            candidate = value;
        }
        // A lead of zero has just adopted this value as candidate, so the subtraction never goes
        // below zero. For samples A, B, B the lead runs 1, 0, 1 and B wins.
        lead = value == candidate ? lead + 1 : lead - 1;
    }
    std::memcpy(colour, &candidate, 4);
}

void PartsUnlike(const unsigned char* rgba, int width, int height,
                 const unsigned char background[4], int block, std::vector<PixelRect>& parts)
{
    PartsUnlikeBuffers buffers;
    PartsUnlike(rgba, width, height, background, block, parts, buffers);
}

void PartsUnlike(const unsigned char* rgba, int width, int height,
                 const unsigned char background[4], int block, std::vector<PixelRect>& parts,
                 PartsUnlikeBuffers& buffers)
{
    std::vector<size_t>& open = buffers.open;
    std::vector<size_t>& nextOpen = buffers.nextOpen;
    std::vector<PixelRect>& band = buffers.band;
    parts.clear();
    open.clear();
    // The block size must be positive or the loops would not advance. A width of 20 with blocks of
    // 8 gives columns 8, 8 and 4 wide.
    for (int y = 0; y < height; y += block)
    {
        const int h = std::min(block, height - y);
        band.clear();
        for (int x = 0; x < width; x += block)
        {
            const int w = std::min(block, width - x);
            bool unlike = false;
            for (int row = y; row < y + h && !unlike; ++row)
            {
                const unsigned char* pixel = rgba + 4 * (static_cast<size_t>(row) * width + x);
                for (int i = 0; i < w && !unlike; ++i, pixel += 4)
                {
                    unlike = std::memcmp(pixel, background, 4) != 0;
                }
            }
            if (!unlike)
            {
                continue;
            }
            // Only a block that starts exactly where the last run ends extends it; a background
            // block in between starts a new run.
            if (!band.empty() && band.back().x + band.back().width == x)
            {
                band.back().width += w;
            }
            else
            {
                band.push_back(PixelRect{x, y, w, h});
            }
        }
        // A part of the band under one that ends here, over the same columns, makes that one
        // taller instead.
        nextOpen.clear();
        // The band and the open parts are both ordered by x, so one forward pass over the open
        // parts serves the whole band.
        size_t k = 0;
        for (const PixelRect& part : band)
        {
            while (k < open.size() && parts[open[k]].x < part.x)
            {
                ++k;
            }
            // Both x and width must match, since growing a part of another width would break the
            // rectangle or cover the wrong blocks.
            if (k < open.size() && parts[open[k]].x == part.x && parts[open[k]].width == part.width)
            {
                parts[open[k]].height += h;
                nextOpen.push_back(open[k]);
                continue;
            }
            // Stores the index the part is about to get. Indices stay valid when parts
            // reallocates, where pointers would not.
            nextOpen.push_back(parts.size());
            parts.push_back(part);
        }
        // Open parts that nothing continued drop out here and can no longer grow, so a band of
        // pure background closes them all.
        open.swap(nextOpen);
    }
}

PanelPictureReuse::Choice PanelPictureReuse::Decide(const ImDrawData& data, const PixelRect& region)
{
    if (region.width <= 0 || region.height <= 0 || !CanKeepOnlyOutside(data, region))
    {
        Forget();
        return e_draw;
    }
    m_next.clear();
    // The region belongs to the key because the same draw data cut to another rectangle gives
    // another picture.
    AppendValue(m_next, region);
    AppendDrawSignature(data, m_next);
    // The flag is tested as well because Forget leaves the old signature in m_stored.
    if (m_hasPicture && m_next == m_stored)
    {
        return e_reuse;
    }
    // The new signature is recorded before the caller has stored any pixels, so a caller that
    // fails to store them must call Forget, or an equal next frame would reuse a picture that was
    // never made.
    m_stored.swap(m_next);
    m_hasPicture = true;
    return e_drawAndStore;
}

void PanelPictureReuse::Forget()
{
    m_hasPicture = false;
}
