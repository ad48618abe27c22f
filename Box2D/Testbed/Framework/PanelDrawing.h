// What the control panel does to ImGui's draw data before ImGui's OpenGL2 backend draws it,
// kept apart from the panel so that it can be tested without a window.
//
// A software renderer spends most of the panel's cost on texture fetches: ImGui draws
// everything with its font texture bound, its solid shapes included, which sample the atlas's
// white texel. The step below spares fetches without changing a pixel.
//
// Most frames draw exactly the panel of the frame before: nothing in it changes unless the
// pointer or a key does. PanelPictureReuse tells those frames apart, so that the panel can copy
// its stored picture into its region instead of rasterising the same triangles again; what the
// panel draws outside its region (the fringe of its border, over the scene) is still drawn,
// with KeepOnlyOutside.

#ifndef PANEL_DRAWING_H
#define PANEL_DRAWING_H

#include <imgui.h>

#include <vector>

/// Number of leading indices of `command` whose triangles sample only `whitePixel` (the
/// atlas's white texel, ImGui::GetFontTexUvWhitePixel()); whole triangles only.
unsigned LeadingSolidIndices(const ImDrawList& list, const ImDrawCmd& command, ImVec2 whitePixel);

/// A list of draw commands that a rewrite of draw data builds and then swaps with each draw
/// list's own, so that the buffers of both are reused frame after frame. The caller that
/// rewrites every frame keeps one (PanelPicture); the calls without one make their own.
using DrawCommands = ImVector<ImDrawCmd>;

/// Splits off the solid triangles at the start of each draw command of `data` (a window's
/// background comes first in its list) and has them drawn with texturing off, between two
/// callback commands that turn GL_TEXTURE_2D off and on again. Texturing multiplies by the
/// white texel's 1.0, so the colours stay exact; the triangles keep their order.
void DrawLeadingSolidsUntextured(ImDrawData* data, ImVec2 whitePixel, DrawCommands& buffer);
void DrawLeadingSolidsUntextured(ImDrawData* data, ImVec2 whitePixel);

/// A rectangle of the framebuffer in whole pixels, origin at the top left (ImGui's display
/// coordinates at a framebuffer scale of 1).
struct PixelRect
{
    int x;
    int y;
    int width;
    int height;
};

/// True when KeepOnlyOutside can keep exactly the pixels `data` draws outside `region`: the
/// framebuffer scale is 1 and every command that may draw there has a clip rectangle of whole
/// pixels, which a scissor box reproduces exactly when it is cut smaller.
bool CanKeepOnlyOutside(const ImDrawData& data, const PixelRect& region);

/// Rewrites the commands of `data` (for which CanKeepOnlyOutside holds) so that they draw only
/// what they drew outside `region`: each command becomes one copy per part of the plane around
/// the region (above, below, left, right; disjoint) that it may draw on, clipped to that part,
/// in its place. Callbacks stay; commands that draw only inside the region go.
void KeepOnlyOutside(ImDrawData* data, const PixelRect& region, DrawCommands& buffer);
void KeepOnlyOutside(ImDrawData* data, const PixelRect& region);

/// Appends to `out` everything of `data` that decides the pixels it draws: the display
/// rectangle and scale, and for each list in order its vertices, its indices and each command's
/// clip rectangle, texture, offsets, count and callback. Over the same background, two draw data
/// with equal signatures draw the same pixels.
void AppendDrawSignature(const ImDrawData& data, std::vector<unsigned char>& out);

/// The colour of most of the `width` x `height` picture `rgba` (four bytes a pixel), judged on
/// a sample of its pixels; where no colour covers half of it, one of its colours.
void CommonColour(const unsigned char* rgba, int width, int height, unsigned char colour[4]);

/// The working lists of PartsUnlike, kept by its caller from call to call (as `parts` is), so
/// that a call allocates only to grow them.
struct PartsUnlikeBuffers
{
    std::vector<size_t> open; ///< parts that end where the band begins, left to right
    std::vector<size_t> nextOpen;
    std::vector<PixelRect> band;
};

/// Puts in `parts` the parts of the `width` x `height` picture `rgba` (four bytes a pixel, rows
/// one after the other) that are not all `background`: the picture is cut into blocks of `block` x
/// `block` pixels (smaller at its far edges), and the blocks holding a pixel of another colour,
/// joined side by side and then row on row, give disjoint rectangles. Filling the picture with
/// `background` and copying these rectangles from it gives back every pixel; a software
/// renderer fills at a fraction of the cost of sampling a texture.
void PartsUnlike(const unsigned char* rgba, int width, int height,
                 const unsigned char background[4], int block, std::vector<PixelRect>& parts,
                 PartsUnlikeBuffers& buffers);
void PartsUnlike(const unsigned char* rgba, int width, int height,
                 const unsigned char background[4], int block, std::vector<PixelRect>& parts);

/// Decides for each frame whether the panel's stored picture of its region shows exactly what
/// the frame's draw data would draw there. It does when the data equals that of the frame that
/// stored the picture and the region is the same: under the region there is only the cleared
/// framebuffer (the scene is scissored to its viewport), so the region's pixels depend on the
/// data alone.
class PanelPictureReuse
{
public:
    enum Choice
    {
        e_draw,         ///< draw the data; no picture can stand in for it
        e_drawAndStore, ///< draw the data, then store the region's pixels as the picture
        e_reuse,        ///< copy the stored picture into the region and draw KeepOnlyOutside's part
    };

    /// The choice for a frame whose final draw data `data` is drawn with `region` as the
    /// panel's region. The caller does what it says; after e_drawAndStore the picture is this
    /// frame's.
    Choice Decide(const ImDrawData& data, const PixelRect& region);

    /// Drops the stored picture (it could not be made), so that the next frame draws again.
    void Forget();

private:
    std::vector<unsigned char> m_stored; ///< signature of the frame that stored the picture
    std::vector<unsigned char> m_next;   ///< this frame's signature; its buffer is kept
    bool m_hasPicture = false;
};

#endif
