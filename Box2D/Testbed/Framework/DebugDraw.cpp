// Sections: the font's display lists; plain arrays; the batch (its view, cells and runs); rows of
// retained shapes (kept in GPU buffers); the drawing calls; text.

#define GL_GLEXT_PROTOTYPES 1
#include "DebugDraw.h"

#include "FramebufferPicture.h"

#include <GL/freeglut.h>
#include <GL/glext.h>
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

// A brace: thin hooks at the top and bottom on the left, long stems, the point on the right at
// mid-height, reaching from the font's lowest row to its highest.
const unsigned char k_braceGlyph[k_glyphHeight] = {
    0x60, // .##.....  (2 rows below the baseline)
    0x10, // ...#....
    0x10, // ...#....  (the baseline)
    0x10, // ...#....
    0x10, // ...#....
    0x08, // ....#...
    0x06, // .....##.
    0x08, // ....#...
    0x10, // ...#....
    0x10, // ...#....
    0x10, // ...#....
    0x10, // ...#....
    0x60, // .##.....
};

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

/// One character of the text font at the raster position, which it advances.
void DrawCharacter(unsigned char c)
{
    if (c != '}')
    {
        glutBitmapCharacter(k_textFont, c);
        return;
    }
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glBitmap(k_glyphWidth, k_glyphHeight, 0.0f, float(k_glyphBaseline), float(k_glyphWidth), 0.0f,
             k_braceGlyph);
    glPopClientAttrib();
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
            DrawCharacter(static_cast<unsigned char>(c));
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
        DrawCharacter(static_cast<unsigned char>(*c));
    }
}

/// Memory from malloc, or std::bad_alloc.
void* PlainMemory(size_t bytes)
{
    void* memory = std::malloc(bytes);
    if (memory == nullptr)
    {
        throw std::bad_alloc();
    }
    return memory;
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
    /// Empty, its memory given back.
    void Release()
    {
        std::free(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
    }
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
    /// `lines` of each, then the stamp of the kept row drawn after them, or 0). A run that repeats
    /// the run of the frame before exactly draws the same pixels over the same cleared viewport:
    /// the second such frame stores them, the following ones copy them.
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
    /// Nothing drawn or added to the run since the batch began or the run ended.
    bool NothingYet() const { return fills.Empty() && lines.Empty() && parts.Empty(); }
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

// ---------------------------------------------------------------------------------------------
// Rows of retained shapes: the shapes of static and sleeping bodies, kept in GPU buffers.

namespace
{

/// Triangles or segments of a row whose bounds decide together whether they are in the view.
constexpr uint32_t k_rowChunk = 256;
/// Most cells a row's order is worked out in; larger rows (in pixels) take larger cells.
constexpr size_t k_rowCellsMax = size_t(1) << 21;
constexpr uint64_t k_hashSeed = 0x6a09e667f3bcc909ull;
/// Relative change of the view's scale under which a row's parts stay as they were worked out.
constexpr float k_rowScaleDrift = 1e-5f;

struct WorldBox
{
    float minX;
    float minY;
    float maxX;
    float maxY;
};

uint64_t Mix(uint64_t hash, uint64_t value)
{
    hash = (hash ^ value) * 0x9e3779b97f4a7c15ull;
    return hash ^ (hash >> 29);
}

uint64_t Bits(float a, float b = 0.0f)
{
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof(x));
    std::memcpy(&y, &b, sizeof(y));
    return uint64_t(x) << 32 | y;
}

uint64_t Address(const void* p)
{
    return uint64_t(reinterpret_cast<uintptr_t>(p));
}

uint64_t MixPoints(uint64_t hash, const b2Vec2* points, int32 count)
{
    hash = Mix(hash, uint64_t(count));
    for (int32 i = 0; i < count; ++i)
    {
        hash = Mix(hash, Bits(points[i].x, points[i].y));
    }
    return hash;
}

/// Adds what the body's drawing depends on to `hash`, and tells whether its shapes may be kept:
/// the body is not awake and draws no points (a two-sided edge does). `hash` is left as it was
/// for a body that may not be kept.
bool HashBody(const b2Body* body, uint64_t* hash)
{
    if (body->IsAwake())
    {
        return false;
    }
    uint64_t h = Mix(*hash, Address(body));
    h = Mix(h, uint64_t(body->GetType()) | uint64_t(body->IsEnabled()) << 8);
    const b2Transform& xf = body->GetTransform();
    h = Mix(h, Bits(xf.p.x, xf.p.y));
    h = Mix(h, Bits(xf.q.s, xf.q.c));
    for (const b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
         fixture = fixture->GetNext())
    {
        const b2Shape* shape = fixture->GetShape();
        h = Mix(h, Address(fixture));
        h = Mix(h, Address(shape));
        h = Mix(h, uint64_t(shape->GetType()));
        switch (shape->GetType())
        {
        case b2Shape::e_circle:
        {
            const auto* circle = static_cast<const b2CircleShape*>(shape);
            h = Mix(h, Bits(circle->m_p.x, circle->m_p.y));
            h = Mix(h, Bits(circle->m_radius));
            break;
        }
        case b2Shape::e_edge:
        {
            const auto* edge = static_cast<const b2EdgeShape*>(shape);
            if (!edge->m_oneSided)
            {
                return false;
            }
            h = Mix(h, Bits(edge->m_vertex1.x, edge->m_vertex1.y));
            h = Mix(h, Bits(edge->m_vertex2.x, edge->m_vertex2.y));
            break;
        }
        case b2Shape::e_polygon:
        {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            h = MixPoints(h, polygon->m_vertices, polygon->m_count);
            break;
        }
        case b2Shape::e_chain:
        {
            const auto* chain = static_cast<const b2ChainShape*>(shape);
            h = Mix(h, Address(chain->m_vertices));
            h = MixPoints(h, chain->m_vertices, chain->m_count);
            break;
        }
        case b2Shape::e_typeCount:
            break;
        }
    }
    *hash = h;
    return true;
}

/// Whether the context has OpenGL 1.5's buffer objects.
bool HasBufferObjects()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    int minor = 0;
    return version != nullptr && std::sscanf(version, "%d.%d", &major, &minor) == 2 &&
           (major > 1 || (major == 1 && minor >= 5));
}

/// Cells in window pixels anchored to the world (the view's scale without its offset), so
/// that which pieces share a cell does not change when the view pans.
class CellGrid
{
public:
    /// A grid over `box` (pixels) with cells of `cell` pixels or larger; false when the box is
    /// not finite.
    bool Cover(const PixelBox& box, float cell)
    {
        if (!(std::isfinite(box.left) && std::isfinite(box.right) && std::isfinite(box.bottom) &&
              std::isfinite(box.top)))
        {
            return false;
        }
        m_left = box.left;
        m_bottom = box.bottom;
        m_cell = cell;
        for (;;)
        {
            m_columns = size_t((box.right - box.left) / m_cell) + 1;
            m_rows = size_t((box.top - box.bottom) / m_cell) + 1;
            if (m_columns * m_rows <= k_rowCellsMax)
            {
                break;
            }
            m_cell *= 2.0f;
        }
        m_cells.Resize(m_columns * m_rows, 0);
        m_cells.Fill(0);
        m_stamp = 1;
        return true;
    }
    void NewStamp() { ++m_stamp; }
    bool Marked(const PixelBox& box) const
    {
        size_t c0, r0, c1, r1;
        Range(box, &c0, &r0, &c1, &r1);
        for (size_t r = r0; r <= r1; ++r)
        {
            for (size_t c = c0; c <= c1; ++c)
            {
                if (m_cells.Data()[r * m_columns + c] == m_stamp)
                {
                    return true;
                }
            }
        }
        return false;
    }
    void Mark(const PixelBox& box)
    {
        size_t c0, r0, c1, r1;
        Range(box, &c0, &r0, &c1, &r1);
        for (size_t r = r0; r <= r1; ++r)
        {
            std::fill(m_cells.Data() + r * m_columns + c0, m_cells.Data() + r * m_columns + c1 + 1,
                      m_stamp);
        }
    }

private:
    void Range(const PixelBox& box, size_t* c0, size_t* r0, size_t* c1, size_t* r1) const
    {
        const auto cell = [this](float pixel, float origin, size_t count)
        {
            const float c = std::floor((pixel - origin) / m_cell);
            return !(c >= 0.0f) ? 0 : c >= float(count) ? count - 1 : size_t(c);
        };
        *c0 = cell(box.left, m_left, m_columns);
        *c1 = cell(box.right, m_left, m_columns);
        *r0 = cell(box.bottom, m_bottom, m_rows);
        *r1 = cell(box.top, m_bottom, m_rows);
    }

    float m_left = 0.0f;
    float m_bottom = 0.0f;
    float m_cell = 1.0f;
    size_t m_columns = 0;
    size_t m_rows = 0;
    PlainArray<uint32_t> m_cells;
    uint32_t m_stamp = 1;
};

} // namespace

/// The shapes of a row of bodies, none awake, in the world's body list, gathered once: the fills'
/// and the outlines' vertices and indices (in GPU buffers where GL has them), and each call's
/// piece in call order, from which the order the pieces must be drawn in is worked out for
/// each scale of the view.
struct DebugDraw::RetainedRow
{
    /// A fill (a fan's triangles) or one segment: where it begins in the index arrays, and its
    /// world bounds.
    struct Piece
    {
        WorldBox bounds;
        uint32_t fillBegin;
        uint32_t lineBegin;
        bool fill;
    };

    const b2Body* first = nullptr;
    size_t bodies = 0;
    uint64_t signature = 0;
    /// Unique to this gathering; names the row among a run's parts.
    uint64_t stamp = 0;
    /// The last DrawWorld that drew it.
    uint64_t frame = 0;

    PlainArray<BatchVertex> fillVertices;
    PlainArray<BatchVertex> lineVertices;
    PlainArray<uint32_t> fillIndices; ///< GL_TRIANGLES
    PlainArray<uint32_t> lineIndices; ///< GL_LINES
    size_t fillIndexCount = 0;
    size_t lineIndexCount = 0;
    PlainArray<Piece> pieces;
    /// World bounds of each k_rowChunk triangles of the fills and segments of the outlines.
    PlainArray<WorldBox> fillChunks;
    PlainArray<WorldBox> lineChunks;
    /// fill vertices, line vertices, fill indices, line indices; 0 where client arrays serve.
    GLuint buffers[4] = {0, 0, 0, 0};

    /// The parts the pieces are drawn in (ends in the fill and line indices, in pairs), and the
    /// view they were worked out for.
    PlainArray<uint32_t> parts;
    bool hasParts = false;
    bool partsAxisAligned = false;
    float partsAx = 0.0f;
    float partsAy = 0.0f;

    /// What the calls one by one leave behind.
    bool blendOff = false;
    bool setsColor = false;
    b2Color lastColor;

    ~RetainedRow()
    {
        if (buffers[0] != 0)
        {
            glDeleteBuffers(4, buffers);
        }
    }

    void AddFill(const b2Vec2* vertices, int32 count, float r, float g, float b)
    {
        blendOff = true;
        if (count < 3)
        {
            return; // a fan without triangles
        }
        const uint32_t base = uint32_t(fillVertices.Size());
        for (int32 i = 0; i < count; ++i)
        {
            fillVertices.Push(Vertex(vertices[i], r, g, b, k_fillAlpha));
        }
        Piece piece{{}, uint32_t(fillIndices.Size()), uint32_t(lineIndices.Size()), true};
        Bounds(vertices, count, &piece.bounds.minX, &piece.bounds.minY, &piece.bounds.maxX,
               &piece.bounds.maxY);
        pieces.Push(piece);
        for (int32 i = 1; i + 1 < count; ++i)
        {
            fillIndices.Push(base);
            fillIndices.Push(base + uint32_t(i));
            fillIndices.Push(base + uint32_t(i) + 1);
        }
    }

    /// The closed outline's segments (i, i + 1), each a piece, over shared vertices.
    void AddOutline(const b2Vec2* vertices, int32 count, const b2Color& color)
    {
        setsColor = true;
        lastColor = color;
        const uint32_t base = uint32_t(lineVertices.Size());
        for (int32 i = 0; i < count; ++i)
        {
            lineVertices.Push(Vertex(vertices[i], color.r, color.g, color.b, 1.0f));
        }
        for (int32 i = 0; i < count; ++i)
        {
            const int32 next = i + 1 < count ? i + 1 : 0;
            AddSegmentPiece(vertices[i], vertices[next], base + uint32_t(i), base + uint32_t(next));
        }
    }

    void AddSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color)
    {
        setsColor = true;
        lastColor = color;
        const uint32_t base = uint32_t(lineVertices.Size());
        lineVertices.Push(Vertex(p1, color.r, color.g, color.b, 1.0f));
        lineVertices.Push(Vertex(p2, color.r, color.g, color.b, 1.0f));
        AddSegmentPiece(p1, p2, base, base + 1);
    }

    void AddSegmentPiece(const b2Vec2& p1, const b2Vec2& p2, uint32_t i1, uint32_t i2)
    {
        pieces.Push(Piece{{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x),
                           std::max(p1.y, p2.y)},
                          uint32_t(fillIndices.Size()),
                          uint32_t(lineIndices.Size()),
                          false});
        lineIndices.Push(i1);
        lineIndices.Push(i2);
    }

    /// Bounds of the chunks, and the arrays handed to GL's buffers when it has them.
    void Finish(bool bufferObjects)
    {
        fillIndexCount = fillIndices.Size();
        lineIndexCount = lineIndices.Size();
        ChunkBounds(fillVertices, fillIndices, 3, &fillChunks);
        ChunkBounds(lineVertices, lineIndices, 2, &lineChunks);
        if (!bufferObjects)
        {
            return;
        }
        while (glGetError() != GL_NO_ERROR)
        {
        }
        glGenBuffers(4, buffers);
        const auto upload = [](GLenum target, GLuint buffer, const void* data, size_t bytes)
        {
            glBindBuffer(target, buffer);
            glBufferData(target, GLsizeiptr(bytes), data, GL_STATIC_DRAW);
        };
        upload(GL_ARRAY_BUFFER, buffers[0], fillVertices.Data(),
               fillVertices.Size() * sizeof(BatchVertex));
        upload(GL_ARRAY_BUFFER, buffers[1], lineVertices.Data(),
               lineVertices.Size() * sizeof(BatchVertex));
        upload(GL_ELEMENT_ARRAY_BUFFER, buffers[2], fillIndices.Data(),
               fillIndices.Size() * sizeof(uint32_t));
        upload(GL_ELEMENT_ARRAY_BUFFER, buffers[3], lineIndices.Data(),
               lineIndices.Size() * sizeof(uint32_t));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        if (glGetError() != GL_NO_ERROR)
        {
            // Out of GPU memory: the arrays stay in client memory.
            glDeleteBuffers(4, buffers);
            std::fill(buffers, buffers + 4, 0);
            return;
        }
        fillVertices.Release();
        lineVertices.Release();
        fillIndices.Release();
        lineIndices.Release();
    }

    static void ChunkBounds(const PlainArray<BatchVertex>& vertices,
                            const PlainArray<uint32_t>& indices, uint32_t perPrimitive,
                            PlainArray<WorldBox>* chunks)
    {
        const size_t chunkIndices = size_t(k_rowChunk) * perPrimitive;
        for (size_t begin = 0; begin < indices.Size(); begin += chunkIndices)
        {
            const size_t end = std::min(indices.Size(), begin + chunkIndices);
            const BatchVertex& v0 = vertices.Data()[indices.Data()[begin]];
            WorldBox box{v0.x, v0.y, v0.x, v0.y};
            for (size_t i = begin + 1; i < end; ++i)
            {
                const BatchVertex& v = vertices.Data()[indices.Data()[i]];
                box.minX = std::min(box.minX, v.x);
                box.minY = std::min(box.minY, v.y);
                box.maxX = std::max(box.maxX, v.x);
                box.maxY = std::max(box.maxY, v.y);
            }
            chunks->Push(box);
        }
    }
};

/// The kept rows of one DebugDraw. Its memory, like the batch's, stays off operator new.
struct DebugDraw::Retained
{
    bool bufferObjects = false;
    uint64_t frame = 0;
    uint64_t nextStamp = 1;
    PlainArray<RetainedRow*> rows;
    CellGrid grid;

    ~Retained()
    {
        for (size_t i = 0; i < rows.Size(); ++i)
        {
            Delete(rows[i]);
        }
    }

    static void Delete(RetainedRow* row)
    {
        row->~RetainedRow();
        std::free(row);
    }

    RetainedRow* Row(uint64_t stamp)
    {
        for (size_t i = 0; i < rows.Size(); ++i)
        {
            if (rows[i]->stamp == stamp)
            {
                return rows[i];
            }
        }
        return nullptr;
    }

    RetainedRow* Find(const b2Body* first, size_t bodies, uint64_t signature)
    {
        for (size_t i = 0; i < rows.Size(); ++i)
        {
            RetainedRow* row = rows[i];
            if (row->first == first && row->bodies == bodies && row->signature == signature &&
                row->frame != frame)
            {
                return row;
            }
        }
        return nullptr;
    }

    RetainedRow* Add(const b2Body* first, size_t bodies, uint64_t signature)
    {
        RetainedRow* row = static_cast<RetainedRow*>(PlainMemory(sizeof(RetainedRow)));
        new (row) RetainedRow();
        row->first = first;
        row->bodies = bodies;
        row->signature = signature;
        row->stamp = nextStamp++;
        rows.Push(row);
        return row;
    }

    /// Forgets the rows the last DrawWorld did not draw.
    void DropUnused()
    {
        size_t kept = 0;
        for (size_t i = 0; i < rows.Size(); ++i)
        {
            if (rows[i]->frame == frame)
            {
                rows[kept++] = rows[i];
            }
            else
            {
                Delete(rows[i]);
            }
        }
        rows.Resize(kept, nullptr);
    }

    /// Works out the row's parts for the batch's view: a new part begins at a fill that may
    /// reach pixels of a segment gathered since the part began (cells of the view's scale,
    /// anchored to the world, so the same for every pan); under a view that is not
    /// axis-aligned, at every fill after a segment.
    void Order(RetainedRow& row, const Batch& batch)
    {
        row.parts.Clear();
        row.hasParts = true;
        row.partsAxisAligned = batch.axisAligned;
        row.partsAx = batch.ax;
        row.partsAy = batch.ay;
        const auto pixels = [&batch](const WorldBox& b)
        {
            const float x0 = batch.ax * b.minX;
            const float x1 = batch.ax * b.maxX;
            const float y0 = batch.ay * b.minY;
            const float y1 = batch.ay * b.maxY;
            return PixelBox{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
        };
        bool byCells = batch.axisAligned && row.pieces.Size() > 0;
        if (byCells)
        {
            PixelBox all = pixels(row.pieces[0].bounds);
            for (size_t i = 1; i < row.pieces.Size(); ++i)
            {
                const PixelBox box = pixels(row.pieces[i].bounds);
                all = PixelBox{std::min(all.left, box.left), std::min(all.bottom, box.bottom),
                               std::max(all.right, box.right), std::max(all.top, box.top)};
            }
            byCells = grid.Cover(Batch::Grown(all, 2.0f * k_lineReach), float(k_batchCellSize));
        }
        bool pending = false;
        for (size_t i = 0; i < row.pieces.Size(); ++i)
        {
            const RetainedRow::Piece& piece = row.pieces[i];
            if (piece.fill)
            {
                if (pending &&
                    (!byCells || grid.Marked(Batch::Grown(pixels(piece.bounds), k_fillReach))))
                {
                    row.parts.Push(piece.fillBegin);
                    row.parts.Push(piece.lineBegin);
                    grid.NewStamp();
                    pending = false;
                }
            }
            else
            {
                if (byCells)
                {
                    grid.Mark(Batch::Grown(pixels(piece.bounds), k_lineReach));
                }
                pending = true;
            }
        }
        row.parts.Push(uint32_t(row.fillIndexCount));
        row.parts.Push(uint32_t(row.lineIndexCount));
    }
};

DebugDraw::DebugDraw() = default;

DebugDraw::~DebugDraw()
{
    if (m_retained != nullptr)
    {
        m_retained->~Retained();
        std::free(m_retained);
    }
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
        m_batch = new (PlainMemory(sizeof(Batch))) Batch();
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
        batch.parts.Push(0);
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
    batch.parts.Push(0);
    bool empty = batch.fills.Empty() && batch.lines.Empty();
    for (size_t i = 2; empty && i < batch.parts.Size(); i += 3)
    {
        empty = batch.parts[i] == 0;
    }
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
        for (size_t i = 0; i + 2 < batch.parts.Size(); i += 3)
        {
            DrawRange(fillBegin, batch.parts[i], lineBegin, batch.parts[i + 1]);
            fillBegin = batch.parts[i];
            lineBegin = batch.parts[i + 1];
            if (batch.parts[i + 2] != 0)
            {
                if (RetainedRow* row = m_retained->Row(batch.parts[i + 2]))
                {
                    DrawRow(*row);
                }
            }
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
    if (m_building != nullptr)
    {
        m_building->AddOutline(vertices, count, color);
        return;
    }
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
    if (m_building != nullptr)
    {
        m_building->AddSegment(p1, p2, color);
        return;
    }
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
    if (m_building != nullptr)
    {
        m_building->AddFill(vertices, count, r, g, b);
        if (count > 0)
        {
            m_building->AddOutline(vertices, count, color);
        }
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
    if (m_batching && m_building == nullptr && m_batch->axisAligned)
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
    if (m_probing)
    {
        m_probed = true;
        return;
    }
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
    if (m_batching && m_batch->running && m_batch->NothingYet())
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

    // The backdrop, in window pixels: the projection's x units are window pixels scaled to the
    // viewport, while the glyphs are whole pixels wide.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float perPixelX = viewport[2] > 0 ? float(width) / float(viewport[2]) : 1.0f;
    const float perPixelY = viewport[3] > 0 ? float(height) / float(viewport[3]) : 1.0f;
    const float textPixels = float(k_glyphWidth) * float(std::strlen(buffer));
    const float left = float(x) - float(k_textBackdropSide) * perPixelX;
    const float right = float(x) + (textPixels + float(k_textBackdropSide)) * perPixelX;
    const float top = float(y) - float(k_textBackdropAbove) * perPixelY;
    const float bottom = float(y) + float(k_textBackdropBelow) * perPixelY;
    const bool blending = glIsEnabled(GL_BLEND) == GL_TRUE;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, k_textBackdropAlpha);
    glBegin(GL_QUADS);
    glVertex2f(left, top);
    glVertex2f(right, top);
    glVertex2f(right, bottom);
    glVertex2f(left, bottom);
    glEnd();
    if (!blending)
    {
        glDisable(GL_BLEND);
    }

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

void DebugDraw::DrawWorld(b2World* world)
{
    if (!g_drawingEnabled)
    {
        return;
    }
    const uint32 flags = GetFlags();
    if ((flags & e_shapeBit) == 0 || !m_batching)
    {
        world->DebugDraw();
        return;
    }
    // Whether the world draws through this object at all: asked for the centres of mass alone,
    // it calls DrawTransform once a body.
    m_probing = true;
    m_probed = false;
    SetFlags(e_centerOfMassBit);
    world->DebugDraw();
    SetFlags(flags);
    m_probing = false;
    if (!m_probed)
    {
        // No debug draw set, or no bodies: no row is drawn, so none is kept.
        if (m_retained != nullptr)
        {
            ++m_retained->frame;
            m_retained->DropUnused();
        }
        return;
    }
    if (m_retained == nullptr)
    {
        m_retained = new (PlainMemory(sizeof(Retained))) Retained();
        m_retained->bufferObjects = HasBufferObjects();
    }
    Retained& kept = *m_retained;
    ++kept.frame;
    const b2Body* body = world->GetBodyList();
    while (body != nullptr)
    {
        const b2Body* first = body;
        uint64_t signature = k_hashSeed;
        size_t count = 0;
        for (; body != nullptr && HashBody(body, &signature); body = body->GetNext())
        {
            ++count;
        }
        if (count < size_t(k_retainedMinBodies))
        {
            // The short row and the body that ended it, as they come.
            const b2Body* end = body != nullptr ? body->GetNext() : nullptr;
            for (const b2Body* b = first; b != end; b = b->GetNext())
            {
                DrawBodyShapes(b);
            }
            body = end;
            continue;
        }
        RetainedRow* row = kept.Find(first, count, signature);
        if (row == nullptr)
        {
            row = kept.Add(first, count, signature);
            m_building = row;
            for (const b2Body* b = first; b != body; b = b->GetNext())
            {
                DrawBodyShapes(b);
            }
            m_building = nullptr;
            row->Finish(kept.bufferObjects);
            ++m_retainedBuilds;
        }
        row->frame = kept.frame;
        DrawRetained(*row);
    }
    kept.DropUnused();
    // Joints, bounding boxes and centres of mass as the world draws them.
    SetFlags(flags & ~uint32(e_shapeBit));
    world->DebugDraw();
    SetFlags(flags);
}

void DebugDraw::DrawBodyShapes(const b2Body* body)
{
    const b2Transform& xf = body->GetTransform();
    b2Color color;
    if (!body->IsEnabled())
    {
        color = b2Color(0.5f, 0.5f, 0.3f);
    }
    else if (body->GetType() == b2_staticBody)
    {
        color = b2Color(0.5f, 0.9f, 0.5f);
    }
    else if (body->GetType() == b2_kinematicBody)
    {
        color = b2Color(0.5f, 0.5f, 0.9f);
    }
    else if (body->GetMass() == 0.0f)
    {
        color = b2Color(1.0f, 0.0f, 0.0f); // a dynamic body without mass
    }
    else if (!body->IsAwake())
    {
        color = b2Color(0.6f, 0.6f, 0.6f);
    }
    else
    {
        color = b2Color(0.9f, 0.7f, 0.7f);
    }
    for (const b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
         fixture = fixture->GetNext())
    {
        const b2Shape* shape = fixture->GetShape();
        switch (shape->GetType())
        {
        case b2Shape::e_circle:
        {
            const auto* circle = static_cast<const b2CircleShape*>(shape);
            DrawSolidCircle(b2Mul(xf, circle->m_p), circle->m_radius,
                            b2Mul(xf.q, b2Vec2(1.0f, 0.0f)), color);
            break;
        }
        case b2Shape::e_edge:
        {
            const auto* edge = static_cast<const b2EdgeShape*>(shape);
            const b2Vec2 v1 = b2Mul(xf, edge->m_vertex1);
            const b2Vec2 v2 = b2Mul(xf, edge->m_vertex2);
            DrawSegment(v1, v2, color);
            if (!edge->m_oneSided)
            {
                DrawPoint(v1, 4.0f, color);
                DrawPoint(v2, 4.0f, color);
            }
            break;
        }
        case b2Shape::e_polygon:
        {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            b2Vec2 vertices[b2_maxPolygonVertices];
            const int32 count = b2Min(polygon->m_count, int32(b2_maxPolygonVertices));
            for (int32 i = 0; i < count; ++i)
            {
                vertices[i] = b2Mul(xf, polygon->m_vertices[i]);
            }
            DrawSolidPolygon(vertices, count, color);
            break;
        }
        case b2Shape::e_chain:
        {
            const auto* chain = static_cast<const b2ChainShape*>(shape);
            if (chain->m_count <= 0)
            {
                break;
            }
            b2Vec2 v1 = b2Mul(xf, chain->m_vertices[0]);
            for (int32 i = 1; i < chain->m_count; ++i)
            {
                const b2Vec2 v2 = b2Mul(xf, chain->m_vertices[i]);
                DrawSegment(v1, v2, color);
                v1 = v2;
            }
            break;
        }
        case b2Shape::e_typeCount:
            break;
        }
    }
}

void DebugDraw::DrawRetained(RetainedRow& row)
{
    Batch& batch = *m_batch;
    DrawOut(); // what was gathered before the row goes first
    batch.blendOff = batch.blendOff || row.blendOff;
    if (row.setsColor)
    {
        batch.colorSet = true;
        batch.color = row.lastColor;
    }
    if (batch.running)
    {
        batch.parts.Push(batch.fills.Size());
        batch.parts.Push(batch.lines.Size());
        batch.parts.Push(size_t(row.stamp));
        return;
    }
    DrawRow(row);
}

void DebugDraw::DrawRow(RetainedRow& row)
{
    Batch& batch = *m_batch;
    // A pan changes the scale in its last bits (the projection's bounds are the centre plus and
    // minus the extents): parts worked out for a scale this close keep the pixels, as the
    // pieces' reaches have room to spare for the drift between near pieces.
    const auto near = [](float a, float b)
    { return std::fabs(a - b) <= k_rowScaleDrift * std::fabs(b); };
    if (!row.hasParts || row.partsAxisAligned != batch.axisAligned ||
        (batch.axisAligned && !(near(batch.ax, row.partsAx) && near(batch.ay, row.partsAy))))
    {
        m_retained->Order(row, batch);
    }
    ++m_retainedDraws;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    const bool buffers = row.buffers[0] != 0;
    // Draws indices [begin, end) of the fills or the outlines, leaving out the chunks outside
    // the view.
    const auto draw = [&](bool fill, uint32_t begin, uint32_t end)
    {
        if (begin == end)
        {
            return;
        }
        const PlainArray<BatchVertex>& vertices = fill ? row.fillVertices : row.lineVertices;
        const PlainArray<uint32_t>& indices = fill ? row.fillIndices : row.lineIndices;
        const PlainArray<WorldBox>& chunks = fill ? row.fillChunks : row.lineChunks;
        // Addresses as integers: with a buffer bound they are offsets into it, and offsetting a
        // null pointer is undefined.
        uintptr_t vertexBase = reinterpret_cast<uintptr_t>(vertices.Data());
        uintptr_t indexBase = reinterpret_cast<uintptr_t>(indices.Data());
        if (buffers)
        {
            glBindBuffer(GL_ARRAY_BUFFER, row.buffers[fill ? 0 : 1]);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, row.buffers[fill ? 2 : 3]);
            vertexBase = indexBase = 0;
        }
        glVertexPointer(2, GL_FLOAT, sizeof(BatchVertex),
                        reinterpret_cast<const void*>(vertexBase + offsetof(BatchVertex, x)));
        glColorPointer(4, GL_FLOAT, sizeof(BatchVertex),
                       reinterpret_cast<const void*>(vertexBase + offsetof(BatchVertex, r)));
        const GLenum mode = fill ? GL_TRIANGLES : GL_LINES;
        const uint32_t chunkIndices = k_rowChunk * (fill ? 3 : 2);
        uint32_t spanBegin = begin;
        uint32_t spanEnd = begin;
        const auto drawSpan = [&]()
        {
            if (spanEnd > spanBegin)
            {
                glDrawElements(mode, GLsizei(spanEnd - spanBegin), GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>(indexBase +
                                                             size_t(spanBegin) * sizeof(uint32_t)));
                ++m_drawCalls;
            }
        };
        for (uint32_t at = begin; at < end;)
        {
            const uint32_t chunk = at / chunkIndices;
            const uint32_t next = std::min(end, (chunk + 1) * chunkIndices);
            const WorldBox& box = chunks.Data()[chunk];
            if (!batch.axisAligned ||
                !batch.OutsideView(batch.Pixels(box.minX, box.minY, box.maxX, box.maxY)))
            {
                if (spanEnd != at)
                {
                    drawSpan();
                    spanBegin = at;
                }
                spanEnd = next;
            }
            else
            {
                ++m_culled;
            }
            at = next;
        }
        drawSpan();
    };
    uint32_t fillBegin = 0;
    uint32_t lineBegin = 0;
    for (size_t i = 0; i + 1 < row.parts.Size(); i += 2)
    {
        if (row.parts[i] > fillBegin)
        {
            // Outlines have alpha 1, so blending leaves their pixels as they are.
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        draw(true, fillBegin, row.parts[i]);
        draw(false, lineBegin, row.parts[i + 1]);
        fillBegin = row.parts[i];
        lineBegin = row.parts[i + 1];
    }
    if (buffers)
    {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    glPopClientAttrib();
}
