#include "DebugDraw.h"

#include "FramebufferPicture.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

bool g_drawingEnabled = true;

namespace
{

/// Angle between consecutive circle vertices, radians.
constexpr float k_circleIncrement = 2.0f * b2_pi / k_circleSegments;

const b2Color k_screenTextColor(0.9f, 0.6f, 0.6f);
const b2Color k_worldTextColor(0.5f, 0.9f, 0.5f);

void* const k_textFont = GLUT_BITMAP_8_BY_13;
/// Characters of the font, each compiled into a display list of its own.
constexpr int k_fontCharacters = 256;

void EmitVertices(GLenum mode, const b2Vec2* vertices, int32 count)
{
    glBegin(mode);
    for (int32 i = 0; i < count; ++i)
    {
        glVertex2f(vertices[i].x, vertices[i].y);
    }
    glEnd();
}

/// Counter-clockwise from angle 0, the angle advanced by a fixed float increment.
void CircleVertices(const b2Vec2& center, float radius, b2Vec2 (&vertices)[k_circleSegments])
{
    float theta = 0.0f;
    for (b2Vec2& v : vertices)
    {
        v = center + radius * b2Vec2(std::cos(theta), std::sin(theta));
        theta += k_circleIncrement;
    }
}

/// The first of the font's display lists (character c is list base + c), made on first use in
/// the current context; 0 when GL could not make them.
GLuint FontLists()
{
    static GLuint s_base = 0;
    static bool s_tried = false;
    if (!s_tried)
    {
        s_tried = true;
        s_base = glGenLists(k_fontCharacters);
        for (int c = 0; s_base != 0 && c < k_fontCharacters; ++c)
        {
            glNewList(s_base + GLuint(c), GL_COMPILE);
            glutBitmapCharacter(k_textFont, c);
            glEndList();
        }
    }
    return s_base;
}

/// Draws the text at the raster position, one character after the other in the bitmap font:
/// one call for the whole text where the font's display lists exist.
void DrawBitmapText(const char* text)
{
    const GLuint base = FontLists();
    if (base != 0)
    {
        glListBase(base);
        glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
        glListBase(0);
        return;
    }
    for (const char* c = text; *c != '\0'; ++c)
    {
        glutBitmapCharacter(k_textFont, static_cast<unsigned char>(*c));
    }
}

/// A growing array of plain values. Its memory comes from malloc and realloc, which move plain
/// data without constructing anything.
template <typename T> class PlainArray
{
public:
    PlainArray() = default;
    PlainArray(const PlainArray&) = delete;
    PlainArray& operator=(const PlainArray&) = delete;
    ~PlainArray() { std::free(m_data); }

    void Push(const T& value)
    {
        if (m_size == m_capacity)
        {
            Reserve(m_capacity == 0 ? 256 : 2 * m_capacity);
        }
        m_data[m_size++] = value;
    }
    /// `count` values, all `value`; keeps what is there.
    void Resize(size_t count, const T& value)
    {
        if (count > m_capacity)
        {
            Reserve(count);
        }
        for (size_t i = m_size; i < count; ++i)
        {
            m_data[i] = value;
        }
        m_size = count;
    }
    void Fill(const T& value) { std::fill(m_data, m_data + m_size, value); }
    void Clear() { m_size = 0; }
    bool Empty() const { return m_size == 0; }
    size_t Size() const { return m_size; }
    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    T& operator[](size_t i) { return m_data[i]; }
    void Swap(PlainArray& other)
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }
    /// The same values, byte for byte.
    bool operator==(const PlainArray& other) const
    {
        return m_size == other.m_size &&
               (m_size == 0 || std::memcmp(m_data, other.m_data, m_size * sizeof(T)) == 0);
    }

private:
    void Reserve(size_t capacity)
    {
        void* data = std::realloc(m_data, capacity * sizeof(T));
        if (data == nullptr)
        {
            throw std::bad_alloc();
        }
        m_data = static_cast<T*>(data);
        m_capacity = capacity;
    }

    T* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

/// One vertex of a batch's arrays: position in world units, then colour with alpha.
struct BatchVertex
{
    float x;
    float y;
    float r;
    float g;
    float b;
    float a;
};

/// A box in window pixels, x and y from the bottom-left corner.
struct PixelBox
{
    float left;
    float bottom;
    float right;
    float top;
};

} // namespace

/// The primitives gathered since the last flush, and the view they are drawn in.
/// What decides the pixels of a run besides its vertices: the matrices, the viewport, the
/// scissor box and the colour the viewport was cleared to.
struct RunView
{
    GLdouble projection[16];
    GLdouble modelview[16];
    GLint viewport[4];
    GLint scissor[4];
    GLfloat clearColor[4];

    bool operator==(const RunView& other) const
    {
        return std::memcmp(this, &other, sizeof(RunView)) == 0;
    }
};

struct DebugDraw::Batch
{
    PlainArray<BatchVertex> fills; ///< GL_TRIANGLES, blended
    PlainArray<BatchVertex> lines; ///< GL_LINES
    /// Where the part gathered since the last draw-out begins in `fills` and `lines`.
    size_t fillStart = 0;
    size_t lineStart = 0;

    /// A run: a batch begun over the cleared viewport gathers everything up to the first
    /// drawing of another kind (text, a point, a Flush from outside) before any of it reaches
    /// GL, in parts that are drawn one after the other (`parts`: the ends in `fills` and
    /// `lines` of each). A run that repeats the run of the frame before exactly draws the
    /// same pixels over the same cleared viewport: the second such frame stores them, the
    /// following ones copy them.
    bool running = false;
    PlainArray<size_t> parts;
    PlainArray<char> texts; ///< screen text drawn before the run's first shape: place and text
    RunView view;
    PlainArray<BatchVertex> lastFills;
    PlainArray<BatchVertex> lastLines;
    PlainArray<size_t> lastParts;
    PlainArray<char> lastTexts;
    RunView lastView;
    bool hasLast = false;
    FramebufferPicture picture;
    bool hasPicture = false;

    /// What the calls one by one would have left behind, applied at the flush.
    bool blendOff = false;
    bool colorSet = false;
    b2Color color;

    /// Window pixel of a world point: (ax x + bx, ay y + by). Without an axis-aligned view
    /// (a rotation in the matrices, a perspective) nothing is culled and the batch is drawn
    /// out whenever its order would change.
    bool axisAligned = false;
    float ax = 1.0f;
    float bx = 0.0f;
    float ay = 1.0f;
    float by = 0.0f;
    PixelBox viewport{0.0f, 0.0f, 0.0f, 0.0f};

    /// Per cell of the viewport, the stamp of the flush whose outlines reach it.
    int columns = 0;
    int rows = 0;
    PlainArray<uint32_t> lineCells;
    uint32_t stamp = 1;

    bool Empty() const { return fills.Size() == fillStart && lines.Size() == lineStart; }
    /// Outlines gathered since the last draw-out.
    bool PendingLines() const { return lines.Size() > lineStart; }

    void SetView()
    {
        GLdouble projection[16];
        GLdouble modelview[16];
        GLint view[4];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetIntegerv(GL_VIEWPORT, view);
        // The clip-space x and y of world (x, y) under projection × model-view.
        double m[16];
        for (int col = 0; col < 4; ++col)
        {
            for (int row = 0; row < 4; ++row)
            {
                double sum = 0.0;
                for (int k = 0; k < 4; ++k)
                {
                    sum += projection[k * 4 + row] * modelview[col * 4 + k];
                }
                m[col * 4 + row] = sum;
            }
        }
        axisAligned = m[1] == 0.0 && m[4] == 0.0 && m[3] == 0.0 && m[7] == 0.0 && m[15] == 1.0 &&
                      m[0] != 0.0 && m[5] != 0.0 && view[2] > 0 && view[3] > 0;
        if (!axisAligned)
        {
            columns = rows = 0;
            return;
        }
        ax = float(m[0] * 0.5 * view[2]);
        bx = float(view[0] + (m[12] + 1.0) * 0.5 * view[2]);
        ay = float(m[5] * 0.5 * view[3]);
        by = float(view[1] + (m[13] + 1.0) * 0.5 * view[3]);
        viewport = PixelBox{float(view[0]), float(view[1]), float(view[0] + view[2]),
                            float(view[1] + view[3])};
        columns = (view[2] + k_batchCellSize - 1) / k_batchCellSize;
        rows = (view[3] + k_batchCellSize - 1) / k_batchCellSize;
        const size_t cells = size_t(columns) * size_t(rows);
        if (lineCells.Size() != cells)
        {
            lineCells.Resize(cells, 0);
            lineCells.Fill(0);
        }
    }

    /// The window box of world bounds.
    PixelBox Pixels(float minX, float minY, float maxX, float maxY) const
    {
        const float x0 = ax * minX + bx;
        const float x1 = ax * maxX + bx;
        const float y0 = ay * minY + by;
        const float y1 = ay * maxY + by;
        return PixelBox{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    }

    bool OutsideView(const PixelBox& box) const
    {
        // NaN bounds compare false everywhere and are kept, as GL would get them.
        const float m = k_batchPixelMargin;
        return box.right + m < viewport.left || box.left - m > viewport.right ||
               box.top + m < viewport.bottom || box.bottom - m > viewport.top;
    }

    static PixelBox Grown(const PixelBox& box, float by)
    {
        return PixelBox{box.left - by, box.bottom - by, box.right + by, box.top + by};
    }

    /// Cell range of a box, clamped to the grid: cells at the edge stand for all beyond.
    void CellRange(const PixelBox& box, int* c0, int* r0, int* c1, int* r1) const
    {
        const auto cell = [](float pixel, float origin, int count)
        {
            const float c = std::floor((pixel - origin) / float(k_batchCellSize));
            return c < 0.0f ? 0 : c >= float(count) ? count - 1 : int(c);
        };
        *c0 = cell(box.left, viewport.left, columns);
        *c1 = cell(box.right, viewport.left, columns);
        *r0 = cell(box.bottom, viewport.bottom, rows);
        *r1 = cell(box.top, viewport.bottom, rows);
    }

    bool Marked(PlainArray<uint32_t>& cells, const PixelBox& box) const
    {
        int c0, r0, c1, r1;
        CellRange(box, &c0, &r0, &c1, &r1);
        for (int r = r0; r <= r1; ++r)
        {
            const uint32_t* row = cells.Data() + size_t(r) * size_t(columns);
            for (int c = c0; c <= c1; ++c)
            {
                if (row[c] == stamp)
                {
                    return true;
                }
            }
        }
        return false;
    }

    void Mark(PlainArray<uint32_t>& cells, const PixelBox& box)
    {
        int c0, r0, c1, r1;
        CellRange(box, &c0, &r0, &c1, &r1);
        for (int r = r0; r <= r1; ++r)
        {
            uint32_t* row = cells.Data() + size_t(r) * size_t(columns);
            std::fill(row + c0, row + c1 + 1, stamp);
        }
    }

    /// Forgets where the outlines gathered so far lie.
    void NewCells()
    {
        if (++stamp == 0)
        {
            lineCells.Fill(0);
            stamp = 1;
        }
    }

    void Clear()
    {
        fills.Clear();
        lines.Clear();
        parts.Clear();
        texts.Clear();
        fillStart = lineStart = 0;
        NewCells();
    }
};

namespace
{

/// World bounds of a set of points.
void Bounds(const b2Vec2* vertices, int32 count, float* minX, float* minY, float* maxX, float* maxY)
{
    *minX = *maxX = vertices[0].x;
    *minY = *maxY = vertices[0].y;
    for (int32 i = 1; i < count; ++i)
    {
        *minX = std::min(*minX, vertices[i].x);
        *maxX = std::max(*maxX, vertices[i].x);
        *minY = std::min(*minY, vertices[i].y);
        *maxY = std::max(*maxY, vertices[i].y);
    }
}

BatchVertex Vertex(const b2Vec2& p, float r, float g, float b, float a)
{
    return BatchVertex{p.x, p.y, r, g, b, a};
}

} // namespace

DebugDraw::DebugDraw() = default;

DebugDraw::~DebugDraw()
{
    if (m_batch != nullptr)
    {
        m_batch->~Batch();
        std::free(m_batch);
    }
}

void DebugDraw::BeginBatch(bool overClearedViewport)
{
    if (!g_drawingEnabled)
    {
        return;
    }
    if (m_batching)
    {
        Finish(false);
    }
    if (m_batch == nullptr)
    {
        // Kept off operator new like its arrays: the batch is plain drawing memory.
        void* memory = std::malloc(sizeof(Batch));
        if (memory == nullptr)
        {
            throw std::bad_alloc();
        }
        m_batch = new (memory) Batch();
    }
    Batch& batch = *m_batch;
    batch.SetView();
    batch.Clear();
    batch.running = overClearedViewport && batch.picture.Supported();
    if (batch.running)
    {
        RunView& view = batch.view;
        glGetDoublev(GL_PROJECTION_MATRIX, view.projection);
        glGetDoublev(GL_MODELVIEW_MATRIX, view.modelview);
        glGetIntegerv(GL_VIEWPORT, view.viewport);
        glGetIntegerv(GL_SCISSOR_BOX, view.scissor);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, view.clearColor);
    }
    m_batching = true;
}

void DebugDraw::EndBatch()
{
    if (m_batching)
    {
        Finish(false);
        m_batching = false;
    }
}

void DebugDraw::Flush()
{
    Finish(true);
}

void DebugDraw::Finish(bool outsideDrawingFollows)
{
    if (!m_batching)
    {
        return;
    }
    Batch& batch = *m_batch;
    if (batch.running)
    {
        EndRun(!outsideDrawingFollows);
    }
    else
    {
        DrawOut();
    }
    if (batch.blendOff)
    {
        glDisable(GL_BLEND);
    }
    if (batch.colorSet)
    {
        glColor4f(batch.color.r, batch.color.g, batch.color.b, 1.0f);
    }
    batch.blendOff = batch.colorSet = false;
}

void DebugDraw::DrawOut()
{
    Batch& batch = *m_batch;
    if (batch.running)
    {
        // A run draws its parts at its end.
        batch.parts.Push(batch.fills.Size());
        batch.parts.Push(batch.lines.Size());
        batch.fillStart = batch.fills.Size();
        batch.lineStart = batch.lines.Size();
        batch.NewCells();
        return;
    }
    DrawRange(batch.fillStart, batch.fills.Size(), batch.lineStart, batch.lines.Size());
    batch.Clear();
}

void DebugDraw::DrawRange(size_t fillBegin, size_t fillEnd, size_t lineBegin, size_t lineEnd)
{
    if (fillBegin == fillEnd && lineBegin == lineEnd)
    {
        return;
    }
    Batch& batch = *m_batch;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    const auto draw =
        [this](GLenum mode, PlainArray<BatchVertex>& vertices, size_t begin, size_t end)
    {
        if (begin == end)
        {
            return;
        }
        glVertexPointer(2, GL_FLOAT, sizeof(BatchVertex), &vertices[begin].x);
        glColorPointer(4, GL_FLOAT, sizeof(BatchVertex), &vertices[begin].r);
        glDrawArrays(mode, 0, GLsizei(end - begin));
        ++m_drawCalls;
    };
    if (fillBegin != fillEnd)
    {
        // Outlines have alpha 1, so blending leaves their pixels as they are.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    draw(GL_TRIANGLES, batch.fills, fillBegin, fillEnd);
    draw(GL_LINES, batch.lines, lineBegin, lineEnd);
    glPopClientAttrib();
}

void DebugDraw::EndRun(bool mayKeep)
{
    Batch& batch = *m_batch;
    batch.running = false;
    batch.parts.Push(batch.fills.Size());
    batch.parts.Push(batch.lines.Size());
    const bool empty = batch.fills.Empty() && batch.lines.Empty();
    const bool repeated = mayKeep && !empty && batch.hasLast && batch.view == batch.lastView &&
                          batch.parts == batch.lastParts && batch.texts == batch.lastTexts &&
                          batch.fills == batch.lastFills && batch.lines == batch.lastLines;
    const GLint* viewport = batch.view.viewport;
    if (repeated && batch.hasPicture)
    {
        batch.picture.Copy(viewport[0], viewport[1]);
        ++m_pictureCopies;
    }
    else
    {
        size_t fillBegin = 0;
        size_t lineBegin = 0;
        for (size_t i = 0; i + 1 < batch.parts.Size(); i += 2)
        {
            DrawRange(fillBegin, batch.parts[i], lineBegin, batch.parts[i + 1]);
            fillBegin = batch.parts[i];
            lineBegin = batch.parts[i + 1];
        }
        batch.hasPicture =
            repeated && batch.picture.Store(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    // This run is the next one's to repeat.
    batch.lastFills.Swap(batch.fills);
    batch.lastLines.Swap(batch.lines);
    batch.lastParts.Swap(batch.parts);
    batch.lastTexts.Swap(batch.texts);
    batch.lastView = batch.view;
    batch.hasLast = !empty;
    batch.Clear();
}

void DebugDraw::Outline(const b2Vec2* vertices, int32 count, const b2Color& color)
{
    if (!m_batching)
    {
        glColor3f(color.r, color.g, color.b);
        EmitVertices(GL_LINE_LOOP, vertices, count);
        return;
    }
    for (int32 i = 0; i < count; ++i)
    {
        Segment(vertices[i], vertices[i + 1 < count ? i + 1 : 0], color);
    }
    m_batch->colorSet = true;
    m_batch->color = color;
}

void DebugDraw::Segment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color)
{
    Batch& batch = *m_batch;
    batch.colorSet = true;
    batch.color = color;
    if (batch.axisAligned)
    {
        const PixelBox box = batch.Pixels(std::min(p1.x, p2.x), std::min(p1.y, p2.y),
                                          std::max(p1.x, p2.x), std::max(p1.y, p2.y));
        if (batch.OutsideView(box))
        {
            ++m_culled;
            return;
        }
        batch.Mark(batch.lineCells, Batch::Grown(box, k_lineReach));
    }
    batch.lines.Push(Vertex(p1, color.r, color.g, color.b, 1.0f));
    batch.lines.Push(Vertex(p2, color.r, color.g, color.b, 1.0f));
}

void DebugDraw::FillAndOutline(const b2Vec2* vertices, int32 count, const b2Color& color)
{
    const float r = k_fillColorFactor * color.r;
    const float g = k_fillColorFactor * color.g;
    const float b = k_fillColorFactor * color.b;
    if (!m_batching)
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(r, g, b, k_fillAlpha);
        EmitVertices(GL_TRIANGLE_FAN, vertices, count);
        glDisable(GL_BLEND);
        glColor4f(color.r, color.g, color.b, 1.0f);
        EmitVertices(GL_LINE_LOOP, vertices, count);
        return;
    }
    Batch& batch = *m_batch;
    bool visible = count > 0;
    if (visible && batch.axisAligned)
    {
        float minX, minY, maxX, maxY;
        Bounds(vertices, count, &minX, &minY, &maxX, &maxY);
        const PixelBox box = batch.Pixels(minX, minY, maxX, maxY);
        visible = !batch.OutsideView(box);
        if (visible && batch.PendingLines() &&
            batch.Marked(batch.lineCells, Batch::Grown(box, k_fillReach)))
        {
            DrawOut();
        }
    }
    else if (visible && batch.PendingLines())
    {
        DrawOut();
    }
    // Blending is off from here on, visible or not.
    batch.blendOff = true;
    if (count <= 0)
    {
        return;
    }
    if (visible)
    {
        // The fan's triangles (0, i, i + 1), each as it is.
        for (int32 i = 1; i + 1 < count; ++i)
        {
            batch.fills.Push(Vertex(vertices[0], r, g, b, k_fillAlpha));
            batch.fills.Push(Vertex(vertices[i], r, g, b, k_fillAlpha));
            batch.fills.Push(Vertex(vertices[i + 1], r, g, b, k_fillAlpha));
        }
    }
    else
    {
        ++m_culled;
    }
    Outline(vertices, count, color);
}

void DebugDraw::DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color)
{
    if (!g_drawingEnabled)
    {
        return;
    }
    Outline(vertices, vertexCount, color);
}

void DebugDraw::DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color)
{
    if (!g_drawingEnabled)
    {
        return;
    }
    FillAndOutline(vertices, vertexCount, color);
}

void DebugDraw::DrawCircle(const b2Vec2& center, float radius, const b2Color& color)
{
    if (!g_drawingEnabled)
    {
        return;
    }
    if (m_batching && m_batch->axisAligned)
    {
        // A circle wholly outside the view needs no vertices.
        const float extent = std::fabs(radius);
        const PixelBox box = m_batch->Pixels(center.x - extent, center.y - extent,
                                             center.x + extent, center.y + extent);
        if (m_batch->OutsideView(box))
        {
            m_batch->colorSet = true;
            m_batch->color = color;
            ++m_culled;
            return;
        }
    }
    b2Vec2 vertices[k_circleSegments];
    CircleVertices(center, radius, vertices);
    Outline(vertices, k_circleSegments, color);
}

void DebugDraw::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis,
                                const b2Color& color)
{
    if (!g_drawingEnabled)
    {
        return;
    }
    b2Vec2 vertices[k_circleSegments];
    CircleVertices(center, radius, vertices);
    FillAndOutline(vertices, k_circleSegments, color);
    const b2Vec2 end = center + radius * axis;
    if (m_batching)
    {
        Segment(center, end, color);
        return;
    }
    const b2Vec2 radiusLine[] = {center, end};
    EmitVertices(GL_LINES, radiusLine, 2);
}

void DebugDraw::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color)
{
    if (!g_drawingEnabled)
    {
        return;
    }
    if (m_batching)
    {
        Segment(p1, p2, color);
        return;
    }
    glColor3f(color.r, color.g, color.b);
    const b2Vec2 segment[] = {p1, p2};
    EmitVertices(GL_LINES, segment, 2);
}

void DebugDraw::DrawTransform(const b2Transform& xf)
{
    if (!g_drawingEnabled)
    {
        return;
    }
    const b2Vec2 xAxis = xf.p + k_transformAxisScale * xf.q.GetXAxis();
    const b2Vec2 yAxis = xf.p + k_transformAxisScale * xf.q.GetYAxis();
    if (m_batching)
    {
        Segment(xf.p, xAxis, b2Color(1.0f, 0.0f, 0.0f));
        Segment(xf.p, yAxis, b2Color(0.0f, 1.0f, 0.0f));
        return;
    }
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex2f(xf.p.x, xf.p.y);
    glVertex2f(xAxis.x, xAxis.y);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2f(xf.p.x, xf.p.y);
    glVertex2f(yAxis.x, yAxis.y);
    glEnd();
}

void DebugDraw::DrawPoint(const b2Vec2& p, float size, const b2Color& color)
{
    if (!g_drawingEnabled)
    {
        return;
    }
    // Wide points keep their pixels only drawn one by one: the batch goes first.
    Finish(false);
    glPointSize(size);
    glColor3f(color.r, color.g, color.b);
    EmitVertices(GL_POINTS, &p, 1);
    glPointSize(1.0f);
}

void DebugDraw::DrawScreenText(int x, int y, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    DrawScreenTextV(x, y, format, args);
    va_end(args);
}

void DebugDraw::DrawScreenTextV(int x, int y, const char* format, va_list args)
{
    if (!g_drawingEnabled)
    {
        return;
    }
    char buffer[k_textBufferSize];
    std::vsnprintf(buffer, sizeof(buffer), format, args);

    const int width = glutGet(GLUT_WINDOW_WIDTH);
    const int height = glutGet(GLUT_WINDOW_HEIGHT);
    if (width <= 0 || height <= 0)
    {
        return; // a minimised window shows nothing, and an empty projection is invalid
    }
    if (m_batching && m_batch->running && m_batch->fills.Empty() && m_batch->lines.Empty())
    {
        // Text before the run's first shape is part of what the run repeats: drawn now, and
        // counted in the comparison with the frame before.
        const int where[] = {x, y, width, height};
        const char* bytes = reinterpret_cast<const char*>(where);
        for (size_t i = 0; i < sizeof(where); ++i)
        {
            m_batch->texts.Push(bytes[i]);
        }
        for (const char* c = buffer; *c != '\0'; ++c)
        {
            m_batch->texts.Push(*c);
        }
        m_batch->texts.Push('\0');
    }
    else
    {
        Finish(false);
    }

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, width, height, 0.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glColor3f(k_screenTextColor.r, k_screenTextColor.g, k_screenTextColor.b);
    glRasterPos2i(x, y);
    DrawBitmapText(buffer);

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void DebugDraw::DrawWorldText(const b2Vec2& p, const char* format, ...)
{
    if (!g_drawingEnabled)
    {
        return;
    }
    char buffer[k_textBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    Finish(false);

    glColor3f(k_worldTextColor.r, k_worldTextColor.g, k_worldTextColor.b);
    glRasterPos2f(p.x, p.y);
    DrawBitmapText(buffer);
}

void DebugDraw::DrawAABB(b2AABB* aabb, const b2Color& color)
{
    if (!g_drawingEnabled)
    {
        return;
    }
    const b2Vec2 corners[] = {aabb->lowerBound, b2Vec2(aabb->upperBound.x, aabb->lowerBound.y),
                              aabb->upperBound, b2Vec2(aabb->lowerBound.x, aabb->upperBound.y)};
    DrawPolygon(corners, 4, color);
}
