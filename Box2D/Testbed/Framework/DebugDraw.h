// Debug drawing with OpenGL's fixed pipeline, and lines of text over the scene.

#ifndef DEBUG_DRAW_H
#define DEBUG_DRAW_H

#include <box2d/box2d.h>

#include <cstdarg>
#include <cstddef>

/// Vertices of a drawn circle; circles are regular polygons starting at angle 0.
constexpr int32 k_circleSegments = 16;
/// Length of each drawn transform axis, in world units.
constexpr float k_transformAxisScale = 0.4f;
/// Fill of a solid shape: its colour scaled by this factor, drawn with this alpha.
constexpr float k_fillColorFactor = 0.5f;
constexpr float k_fillAlpha = 0.5f;
/// Size in bytes of the buffer text is formatted into; longer text is cut at its end.
constexpr int k_textBufferSize = 256;
/// Screen text lies on a translucent black box, so that it reads over dense worlds: from
/// k_textBackdropAbove pixels above the baseline to k_textBackdropBelow below it (one line step
/// in all, so the boxes of lines drawn one under the other meet without overlapping), and
/// k_textBackdropSide pixels beyond the text's ends.
constexpr float k_textBackdropAlpha = 0.6f;
constexpr int k_textBackdropAbove = 11;
constexpr int k_textBackdropBelow = 4;
constexpr int k_textBackdropSide = 2;
/// The text font's closing brace, drawn from this bitmap instead of the window library's glyph
/// (which reads as a 3): 8 by 13 pixels, rows from the bottom, the leftmost pixel in the high bit,
/// the baseline 2 rows up, as the font's own glyphs.
constexpr int k_glyphWidth = 8;
constexpr int k_glyphHeight = 13;
constexpr int k_glyphBaseline = 2;
extern const unsigned char k_braceGlyph[k_glyphHeight];

/// Whether drawing reaches OpenGL. False while frames run without a window or GL (a headless
/// replay): then every DebugDraw call, the tests' own drawing and the shell's projection do
/// nothing, and only the simulation runs.
extern bool g_drawingEnabled;

/// Side of the square window cells in which a batch remembers where its outlines lie, pixels.
constexpr int k_batchCellSize = 2;
/// Pixels around a primitive's bounds within which it counts as in the view.
constexpr float k_batchPixelMargin = 2.0f;
/// Pixels around a segment's bounds that the centres of the pixels it draws may reach (half a
/// pixel across the line and past its ends, with room to spare), and around a fill's bounds
/// (the renderer's snapping of vertices to a fraction of a pixel).
constexpr float k_lineReach = 1.0f;
constexpr float k_fillReach = 0.1f;

/// Bodies in a row of the world's body list, none of them awake, whose shapes a batch keeps in
/// GPU buffers; shorter rows are gathered every frame like awake bodies.
constexpr int k_retainedMinBodies = 32;

/// Box2D's debug-draw interface on the current OpenGL window. Everything is drawn in world
/// coordinates under the projection in force, except screen text, which sets up its own pixel
/// projection over the whole window.
///
/// Outside a batch every call draws at once, one glBegin/glEnd pair per primitive. Between
/// BeginBatch and EndBatch the primitives are gathered into vertex arrays instead and drawn a
/// few calls at a time (the fills, then the outlines), which gives the very pixels of the calls
/// one by one: a batch is drawn out before a fill would land on pixels that an outline gathered
/// before it may cover, and primitives whose bounds lie wholly outside the viewport are left
/// out. Points and text draw the batch out and are drawn at once. Anything else that draws
/// with GL in a batch calls Flush first.
class DebugDraw : public b2Draw
{
public:
    DebugDraw();
    ~DebugDraw() override;
    DebugDraw(const DebugDraw&) = delete;
    DebugDraw& operator=(const DebugDraw&) = delete;

    /// Gathers the primitives of the following calls, drawn under the matrices and viewport in
    /// force now. A batch already open is flushed first. `overClearedViewport`: nothing has
    /// been drawn in the viewport since it was cleared, so what the batch draws before anything
    /// else is drawn (screen text before its first shape included) may come from a stored
    /// picture of a frame that drew exactly the same.
    void BeginBatch(bool overClearedViewport = false);
    /// Draws what the batch gathered, for drawing with GL from outside that follows; the batch
    /// stays open. GL is left as the calls one by one would have left it (blending off after a
    /// solid shape, the last colour). A run it ends is drawn, never stored or copied: reading
    /// the framebuffer back in the middle of a frame changes how software OpenGL (llvmpipe)
    /// blends the wide points drawn after it, by one colour level where faint ones overlap.
    void Flush();
    /// Flush, then draw at once again.
    void EndBatch();
    bool Batching() const { return m_batching; }
    /// Primitives left out of the batches as lying outside the view, and the draw calls the
    /// batches made, since the last ResetCounts.
    size_t CulledCount() const { return m_culled; }
    size_t BatchDrawCalls() const { return m_drawCalls; }
    /// Frames whose shapes came from the stored picture.
    size_t PictureCopies() const { return m_pictureCopies; }
    /// Rows of retained shapes built (gathered and handed to GL), and drawn from what was kept.
    size_t RetainedBuilds() const { return m_retainedBuilds; }
    size_t RetainedDraws() const { return m_retainedDraws; }
    void ResetCounts()
    {
        m_culled = m_drawCalls = m_pictureCopies = m_retainedBuilds = m_retainedDraws = 0;
    }

    /// Draws what `world->DebugDraw()` draws by the flag word (shapes, joints, bounding boxes,
    /// centres of mass, in that order); the world's debug draw must be this object or none (then
    /// nothing is drawn). The shapes
    /// are drawn here with the world's colours, body by body in the world's list. In a batch,
    /// each row of at least k_retainedMinBodies bodies that are not awake (static and sleeping
    /// bodies) is gathered once and kept in GPU buffers (OpenGL 1.5 vertex and index buffer
    /// objects; client arrays where GL is older), and while its bodies, their transforms and
    /// shapes stay the same it is drawn from there under the matrices in force: a pan or a
    /// zoom changes only the projection. The row's pieces are drawn in the order the calls one
    /// by one would need, and pieces outside the view are left out.
    void DrawWorld(b2World* world);

    /// Outline in the colour, alpha 1.
    void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    /// Blended fill at half colour and alpha 0.5, then the opaque outline; leaves blending off.
    void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
    /// As DrawSolidPolygon on the circle's vertices, then the radius along `axis` (unit).
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis,
                         const b2Color& color) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
    /// x axis in red, y axis in green, each k_transformAxisScale long.
    void DrawTransform(const b2Transform& xf) override;
    /// One point of `size` pixels; the point size is 1 again afterwards.
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;

    /// printf-formatted text in pink with its baseline at window pixel (x, y), y measured down
    /// from the top, over its translucent backdrop. The pixel projection spans the whole window as
    /// the window library reports it, so x is scaled by viewport width / window width. Matrix
    /// stacks are left as found, with model-view selected. A window without area draws nothing.
    void DrawScreenText(int x, int y, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    /// DrawScreenText with its arguments in a va_list, for callers that format text of their own.
    void DrawScreenTextV(int x, int y, const char* format, va_list args)
        __attribute__((format(printf, 4, 0)));
    // The two calls below belong to the drawing interface that tests draw through, though
    // neither the shell nor a registered test calls them (the world draws its bounding boxes
    // with DrawPolygon); only DebugDraw's unit tests do. They stay for tests that label a body
    // or outline a box.

    /// printf-formatted text in green at world point p under the current matrices.
    void DrawWorldText(const b2Vec2& p, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    /// Outline of a box, alpha 1.
    void DrawAABB(b2AABB* aabb, const b2Color& color);

private:
    struct Batch;
    struct Retained;
    struct RetainedRow;

    /// One body's shapes as the world draws them, through the calls below.
    void DrawBodyShapes(const b2Body* body);
    /// Draws (or, in a run, adds to the run) a kept row after what the batch gathered before.
    void DrawRetained(RetainedRow& row);
    /// Draws a kept row's pieces under the batch's view.
    void DrawRow(RetainedRow& row);

    /// The outline of a closed polygon as segments (batch) or a line loop.
    void Outline(const b2Vec2* vertices, int32 count, const b2Color& color);
    void FillAndOutline(const b2Vec2* vertices, int32 count, const b2Color& color);
    void Segment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color);
    /// Draws what was gathered since the last draw-out (a run keeps it for its end).
    void DrawOut();
    /// Draws fills [fillBegin, fillEnd) and then lines [lineBegin, lineEnd) of the batch.
    void DrawRange(size_t fillBegin, size_t fillEnd, size_t lineBegin, size_t lineEnd);
    /// Draws what the batch gathered; `outsideDrawingFollows` as for Flush.
    void Finish(bool outsideDrawingFollows);
    /// Ends a run: its picture copied or its parts drawn (and, unless `mayKeep` is false,
    /// stored when they repeated).
    void EndRun(bool mayKeep);

    /// Owned; made by the first batch and kept, with its arrays, for the next ones.
    Batch* m_batch = nullptr;
    bool m_batching = false;
    /// Owned; the kept rows, made by the first DrawWorld in a batch.
    Retained* m_retained = nullptr;
    /// The row being gathered, which the drawing calls fill instead of the batch.
    RetainedRow* m_building = nullptr;
    /// DrawWorld asks the world whether it draws through this object.
    bool m_probing = false;
    bool m_probed = false;
    size_t m_retainedBuilds = 0;
    size_t m_retainedDraws = 0;
    size_t m_culled = 0;
    size_t m_drawCalls = 0;
    size_t m_pictureCopies = 0;
};

#endif
