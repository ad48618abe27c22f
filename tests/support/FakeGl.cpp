/*
 * Turns each GL, GLU or GLUT call into a change of the single s_state, which tests then inspect.
 * Immediate-mode vertices and array draws both end as Primitive records that begin from the same
 * snapshot of point size and blending, while bitmap characters end as Text records opened by a
 * raster position. Matrix calls change the top of the stack glMatrixMode chose, and a raster
 * position is projected through both tops at the moment of the call. Display lists and buffer
 * objects live in maps beside s_state, so their names survive a Reset although the bindings do
 * not. Misuse is logged through Error, usually leaving the recording untouched.
 */
#include "FakeGl.h"

#include "DebugDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

// The font objects whose addresses the GLUT_BITMAP_* and GLUT_STROKE_* macros name.
void* glutStrokeRoman;
void* glutStrokeMonoRoman;
void* glutBitmap9By15;
void* glutBitmap8By13;
void* glutBitmapTimesRoman10;
void* glutBitmapTimesRoman24;
void* glutBitmapHelvetica10;
void* glutBitmapHelvetica12;
void* glutBitmapHelvetica18;

namespace fakegl
{

namespace
{

/// Deepest stacks real implementations must offer (modelview 32, projection 2).
constexpr size_t k_modelviewStackMax = 32;
constexpr size_t k_projectionStackMax = 2;
/// Vertices each glBegin makes room for: those of a drawn circle, which most primitives fit in.
constexpr size_t k_primitiveVertexReserve = 16;

State s_state;

/// A display list of bitmap characters: the font and the characters compiled into it.
struct CharacterList
{
    // A list has one font, that of the last character compiled into it, and replays all its
    // characters in that font.
    void* font = nullptr;
    std::string characters;
    int ownGlyphs = 0; ///< of those, drawn with glBitmap
};
/// Lists by name. They belong to the one "context" and outlive Reset.
std::map<GLuint, CharacterList> s_lists;
// Starts at 1 because s_compiling uses 0 for "no list".
GLuint s_nextList = 1;
/// The list being compiled, or 0.
GLuint s_compiling = 0;

Matrix Identity()
{
    Matrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}

// Returns a * b for column-major matrices, where element (row, col) sits at col * 4 + row. A point
// is therefore transformed by b first and by a second.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int col = 0; col < 4; ++col)
    {
        for (int row = 0; row < 4; ++row)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
            {
                sum += a[k * 4 + row] * b[col * 4 + k];
            }
            r[col * 4 + row] = sum;
        }
    }
    return r;
}

// Only records the misuse. Control returns to the caller, which must leave early itself if the
// rejected call is to have no effect.
void Error(const char* what)
{
    ++s_state.errors;
    s_state.errorLog.emplace_back(what);
}

/// Buffer objects by name, with their bytes; they outlive Reset like the lists.
std::map<GLuint, std::vector<char>> s_buffers;
// Name 0 stands for "no buffer bound" throughout, so the first name handed out is 1.
GLuint s_nextBuffer = 1;

/// Where an array's data begins: the client pointer, or the offset into its buffer object.
/// Null (and an error) for a buffer that does not exist.
const char* ArrayData(GLuint buffer, const void* pointer)
{
    if (buffer == 0)
    {
        return static_cast<const char*>(pointer);
    }
    const auto it = s_buffers.find(buffer);
    if (it == s_buffers.end())
    {
        Error("an array in a buffer that does not exist");
        return nullptr;
    }
    // The offset is not checked here; callers compare what they read against ArrayBytes first.
    return it->second.data() + reinterpret_cast<uintptr_t>(pointer);
}

/// Bytes an array may be read from, from its start: the rest of its buffer, or no limit.
size_t ArrayBytes(GLuint buffer, const void* pointer)
{
    const auto it = s_buffers.find(buffer);
    if (buffer == 0 || it == s_buffers.end())
    {
        // The length of client memory is unknown, so the bounds checks of the draw calls pass for
        // it. A missing buffer also lands here, but ArrayData reports that one.
        return SIZE_MAX;
    }
    const size_t offset = reinterpret_cast<uintptr_t>(pointer);
    // An offset past the end gives 0 instead of wrapping the unsigned subtraction: a 48-byte
    // buffer has 32 bytes left from offset 16 and none from offset 64.
    return offset <= it->second.size() ? it->second.size() - offset : 0;
}

/// Rejects state changes between glBegin and glEnd, as GL does.
bool OutsideBegin(const char* call)
{
    // The argument is the whole message to log, and the result tells the caller whether to go on
    // with its change.
    if (s_state.inBegin)
    {
        Error(call);
        return false;
    }
    return true;
}

std::vector<Matrix>& CurrentStack()
{
    return s_state.matrixMode == GL_PROJECTION ? s_state.projection : s_state.modelview;
}

void MultiplyCurrent(const Matrix& m)
{
    if (OutsideBegin("matrix change inside glBegin"))
    {
        Matrix& top = CurrentStack().back();
        // The new matrix goes on the right, so it acts on vertices before the transforms already
        // on the stack, as in GL. Multiply builds its result separately, so top can be both
        // operand and target.
        top = Multiply(top, m);
    }
}

void SetColor(float r, float g, float b, float a)
{
    s_state.color = Color{r, g, b, a};
}

void AddVertex(double x, double y)
{
    if (!s_state.inBegin)
    {
        Error("glVertex outside glBegin");
        return;
    }
    // inBegin is set only after glBegin has pushed a primitive, and array draws are refused until
    // glEnd, so back() is the open primitive. The colour is copied into the vertex, which lets it
    // change from vertex to vertex.
    s_state.primitives.back().vertices.push_back(
        Vertex{static_cast<float>(x), static_cast<float>(y), s_state.color});
}

void SetRasterPos(double x, double y)
{
    if (!OutsideBegin("glRasterPos inside glBegin"))
    {
        return;
    }
    // Modelview applies first, then projection. The position has z 0 and w 1, so the sums below
    // skip the third column and add the fourth unscaled.
    const Matrix mvp = Multiply(s_state.projection.back(), s_state.modelview.back());
    const double clip[4] = {mvp[0] * x + mvp[4] * y + mvp[12], mvp[1] * x + mvp[5] * y + mvp[13],
                            mvp[2] * x + mvp[6] * y + mvp[14], mvp[3] * x + mvp[7] * y + mvp[15]};
    const double w = clip[3];
    Text& t = s_state.pendingText;
    // Starts a fresh record. An earlier raster position that never got a character is dropped here
    // and leaves no trace in texts.
    t = Text();
    t.x = x;
    t.y = y;
    t.color = s_state.color;
    // For a capability never set, operator[] adds a false entry, which glIsEnabled reports the
    // same way as a missing one.
    t.scissored = s_state.enabled[GL_SCISSOR_TEST];
    if (t.scissored)
    {
        t.scissor = s_state.scissor;
    }
    // GL's clip test, with the edges counted as inside. Under a projection of x 0 to 1280, x =
    // 1280 gives clip x 1 and is valid, while x = 1300 gives 1.03125 and is not.
    t.valid =
        w > 0.0 && std::fabs(clip[0]) <= w && std::fabs(clip[1]) <= w && std::fabs(clip[2]) <= w;
    // Without a usable w the window position stays 0, 0. Otherwise -1 to 1 is spread over the
    // viewport: clip x 0 in a viewport 1280 wide starting at 0 gives window x 640.
    if (w != 0.0)
    {
        const std::array<int, 4>& v = s_state.viewport;
        t.windowX = v[0] + (clip[0] / w + 1.0) * 0.5 * v[2];
        t.windowY = v[1] + (clip[1] / w + 1.0) * 0.5 * v[3];
    }
    // The record joins texts only when glutBitmapCharacter draws its first character.
    s_state.rasterPending = true;
}

/// A primitive of `mode` with the state in force now, no vertices yet.
Primitive NewPrimitive(GLenum mode)
{
    Primitive p;
    p.mode = mode;
    p.pointSize = s_state.pointSize;
    p.blend = s_state.blend;
    p.blendSrc = s_state.blendSrc;
    p.blendDst = s_state.blendDst;
    return p;
}

void SetCapability(GLenum cap, bool on, const char* call)
{
    if (!OutsideBegin(call))
    {
        return;
    }
    // Blending has its own field because every primitive takes a copy of it; glIsEnabled makes the
    // same split.
    if (cap == GL_BLEND)
    {
        s_state.blend = on;
    }
    else
    {
        s_state.enabled[cap] = on;
    }
}

} // namespace

// Each stack starts with one identity matrix, so the many back() calls on the stacks need no check
// for empty. The window size matches the default viewport.
State::State() : modelview{Identity()}, projection{Identity()}
{
    glutAnswers[GLUT_WINDOW_WIDTH] = 1280;
    glutAnswers[GLUT_WINDOW_HEIGHT] = 720;
}

State& Get()
{
    return s_state;
}

void Reset()
{
    // Assigns into the same object, so a reference obtained from Get() stays usable. Lists,
    // buffers, the next free names and a list still being compiled are outside State and keep
    // their values.
    s_state = State();
}

void SetWindowSize(int width, int height)
{
    // Changes only the answers of glutGet; the viewport keeps its size until glViewport is called.
    s_state.glutAnswers[GLUT_WINDOW_WIDTH] = width;
    s_state.glutAnswers[GLUT_WINDOW_HEIGHT] = height;
}

const Matrix& Top(GLenum mode)
{
    // The reference points into the stack's vector, so copy the matrix if a push, a pop or a Reset
    // may happen before it is read.
    return mode == GL_PROJECTION ? s_state.projection.back() : s_state.modelview.back();
}

int StackDepth(GLenum mode)
{
    return static_cast<int>(mode == GL_PROJECTION ? s_state.projection.size()
                                                  : s_state.modelview.size());
}

Ortho OrthoOf(GLenum mode)
{
    // x' = m0 x + m12 maps left to -1 and right to +1; likewise y with m5 and m13.
    const Matrix& m = Top(mode);
    Ortho o;
    // Holds for a matrix of scaling and translation only, with m[0] and m[5] not zero. For x 0 to
    // 1280, m[0] is 2/1280 and m[12] is -1, so left comes back as 0 and right as 2 / (2/1280) =
    // 1280.
    o.left = (-1.0 - m[12]) / m[0];
    o.right = (1.0 - m[12]) / m[0];
    o.bottom = (-1.0 - m[13]) / m[5];
    o.top = (1.0 - m[13]) / m[5];
    return o;
}

std::vector<std::string> TextStrings()
{
    std::vector<std::string> strings;
    for (const Text& t : s_state.texts)
    {
        strings.push_back(t.text);
    }
    return strings;
}

std::vector<Primitive> ShapePrimitives()
{
    std::vector<Primitive> result;
    for (const Primitive& p : s_state.primitives)
    {
        // The mode alone decides, so a shape drawn as GL_QUADS would be left out too.
        if (p.mode != GL_QUADS)
        {
            result.push_back(p);
        }
    }
    return result;
}

std::vector<Primitive> PrimitivesOf(GLenum mode)
{
    std::vector<Primitive> result;
    for (const Primitive& p : s_state.primitives)
    {
        if (p.mode == mode)
        {
            result.push_back(p);
        }
    }
    return result;
}

} // namespace fakegl

using fakegl::s_state;

// ---------------------------------------------------------------------------------------------
// GL: primitives and their state.

void glBegin(GLenum mode)
{
    // A nested call is refused before anything is pushed, so later vertices still go to the
    // primitive already open.
    if (!fakegl::OutsideBegin("nested glBegin"))
    {
        return;
    }
    fakegl::Primitive p = fakegl::NewPrimitive(mode);
    p.vertices.reserve(fakegl::k_primitiveVertexReserve);
    s_state.primitives.push_back(std::move(p));
    s_state.inBegin = true;
}

void glEnd()
{
    // A pair without vertices between stays in the recording as an empty primitive.
    if (!s_state.inBegin)
    {
        fakegl::Error("glEnd without glBegin");
    }
    s_state.inBegin = false;
}

void glVertex2f(GLfloat x, GLfloat y)
{
    fakegl::AddVertex(x, y);
}

void glColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    // GL allows colour changes between glBegin and glEnd, so the colour calls have no OutsideBegin
    // check.
    fakegl::SetColor(r, g, b, 1.0f);
}
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    fakegl::SetColor(r, g, b, a);
}

void glPointSize(GLfloat size)
{
    if (fakegl::OutsideBegin("glPointSize inside glBegin"))
    {
        s_state.pointSize = size;
    }
}

void glEnable(GLenum cap)
{
    fakegl::SetCapability(cap, true, "glEnable inside glBegin");
}

void glDisable(GLenum cap)
{
    fakegl::SetCapability(cap, false, "glDisable inside glBegin");
}

void glBlendFunc(GLenum src, GLenum dst)
{
    if (fakegl::OutsideBegin("glBlendFunc inside glBegin"))
    {
        s_state.blendSrc = src;
        s_state.blendDst = dst;
    }
}

void glClear(GLbitfield mask)
{
    if (fakegl::OutsideBegin("glClear inside glBegin"))
    {
        // Primitives and texts recorded so far are kept; only Reset empties them.
        ++s_state.clearCount;
        s_state.lastClearMask = mask;
    }
}

// ---------------------------------------------------------------------------------------------
// GL: transformations, viewport, raster position.

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (width < 0 || height < 0)
    {
        fakegl::Error("glViewport with a negative size");
        return;
    }
    s_state.viewport = {x, y, width, height};
}

/// Answers the queries of the viewport, the scissor box and the polygon mode from the
/// recording, and 0 for every other (one-value) query, so that code saving and restoring GL
/// state restores what it found.
void glGetIntegerv(GLenum pname, GLint* data)
{
    // The caller's array needs room for four values for the viewport and scissor box, two for the
    // polygon mode and one otherwise.
    switch (pname)
    {
    case GL_VIEWPORT:
        std::copy(s_state.viewport.begin(), s_state.viewport.end(), data);
        break;
    case GL_SCISSOR_BOX:
        std::copy(s_state.scissor.begin(), s_state.scissor.end(), data);
        break;
    case GL_POLYGON_MODE:
        // Front and back are both reported as filled whatever was set, since glPolygonMode records
        // nothing.
        data[0] = GL_FILL;
        data[1] = GL_FILL;
        break;
    default:
        data[0] = 0;
        break;
    }
}

void glScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (width < 0 || height < 0)
    {
        fakegl::Error("glScissor with a negative size");
        return;
    }
    // The box is stored whether or not the scissor test is on; SetRasterPos copies it into a text
    // only when it is.
    s_state.scissor = {x, y, width, height};
}

void glMatrixMode(GLenum mode)
{
    if (fakegl::OutsideBegin("glMatrixMode inside glBegin"))
    {
        s_state.matrixMode = mode;
    }
}

void glLoadIdentity()
{
    if (fakegl::OutsideBegin("glLoadIdentity inside glBegin"))
    {
        fakegl::CurrentStack().back() = fakegl::Identity();
    }
}

void glPushMatrix()
{
    if (!fakegl::OutsideBegin("glPushMatrix inside glBegin"))
    {
        return;
    }
    std::vector<fakegl::Matrix>& stack = fakegl::CurrentStack();
    const size_t limit = s_state.matrixMode == GL_PROJECTION ? fakegl::k_projectionStackMax
                                                             : fakegl::k_modelviewStackMax;
    // The limit counts the matrix at the bottom. For projection, with a limit of 2, the first push
    // succeeds and a second one without a pop is refused.
    if (stack.size() >= limit)
    {
        fakegl::Error("glPushMatrix overflows the stack");
        return;
    }
    stack.push_back(stack.back());
}

void glPopMatrix()
{
    if (!fakegl::OutsideBegin("glPopMatrix inside glBegin"))
    {
        return;
    }
    std::vector<fakegl::Matrix>& stack = fakegl::CurrentStack();
    // The last matrix is never popped, which keeps back() valid for every other matrix call.
    if (stack.size() <= 1)
    {
        fakegl::Error("glPopMatrix underflows the stack");
        return;
    }
    stack.pop_back();
}

void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
             GLdouble zFar)
{
    // Equal bounds would divide by zero below. Reversed bounds are accepted: bottom 720 and top 0
    // give m[5] = -2/720 and m[13] = 1, so y = 0 lands at the top edge.
    if (left == right || bottom == top || zNear == zFar)
    {
        fakegl::Error("glOrtho with an empty volume");
        return;
    }
    fakegl::Matrix m = fakegl::Identity();
    m[0] = 2.0 / (right - left);
    m[5] = 2.0 / (top - bottom);
    m[10] = -2.0 / (zFar - zNear);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(zFar + zNear) / (zFar - zNear);
    // Multiplies onto the current matrix instead of replacing it, so repeated calls accumulate
    // unless glLoadIdentity comes first.
    fakegl::MultiplyCurrent(m);
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    fakegl::Matrix m = fakegl::Identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    fakegl::MultiplyCurrent(m);
}

void glRasterPos2i(GLint x, GLint y)
{
    fakegl::SetRasterPos(x, y);
}
void glRasterPos2f(GLfloat x, GLfloat y)
{
    fakegl::SetRasterPos(x, y);
}

// ---------------------------------------------------------------------------------------------
// GLU.

void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top)
{
    // Depth -1 to 1 maps z = 0 to 0, so the flat positions SetRasterPos uses pass its depth test.
    glOrtho(left, right, bottom, top, -1.0, 1.0);
}

// ---------------------------------------------------------------------------------------------
// GLUT: the loop, the window queries and the counters.

void glutLeaveMainLoop()
{
    // Only counts; unlike a real main loop nothing ends here, and the caller carries on.
    ++s_state.leaveMainLoopCount;
}

void glutSwapBuffers()
{
    ++s_state.swapCount;
}

int glutGet(GLenum query)
{
    const auto it = s_state.glutAnswers.find(query);
    return it == s_state.glutAnswers.end() ? 0 : it->second;
}

int glutGetModifiers()
{
    return s_state.modifiers;
}

// GLUT: callback registration; the last one of each kind is kept.

// GLUT: bitmap text. Characters after one raster-position call form one Text record.

/// The testbed draws one glyph of its own: the font's brace. It is recorded as that character,
/// marked in State::ownGlyphs; any other bitmap is an error here.
void glBitmap(GLsizei width, GLsizei height, GLfloat, GLfloat, GLfloat, GLfloat,
              const GLubyte* bitmap)
{
    // The size is compared first, so the bitmap's bytes are read only when its dimensions match
    // the brace.
    if (width != k_glyphWidth || height != k_glyphHeight ||
        std::memcmp(bitmap, k_braceGlyph, sizeof(k_braceGlyph)) != 0)
    {
        fakegl::Error("glBitmap of a bitmap other than the text font's brace");
        return;
    }
    // While a list is compiled the glyph is counted on the list, and glCallLists adds that count
    // at each replay.
    if (fakegl::s_compiling != 0)
    {
        fakegl::s_lists[fakegl::s_compiling].ownGlyphs += 1;
    }
    else
    {
        ++s_state.ownGlyphs;
    }
    // Passing the brace on as an ordinary character keeps it in its place within the text run or
    // the list.
    glutBitmapCharacter(GLUT_BITMAP_8_BY_13, '}');
}

void glutBitmapCharacter(void* font, int character)
{
    // Compiling draws nothing, so a waiting raster position stays pending for the first character
    // really drawn.
    if (fakegl::s_compiling != 0)
    {
        fakegl::CharacterList& list = fakegl::s_lists[fakegl::s_compiling];
        list.font = font;
        list.characters.push_back(static_cast<char>(character));
        return;
    }
    // The first character after a raster position opens a new Text. Later ones find rasterPending
    // false and extend the last Text, even when their font differs.
    if (s_state.rasterPending)
    {
        s_state.pendingText.font = font;
        s_state.texts.push_back(s_state.pendingText);
        s_state.rasterPending = false;
    }
    if (s_state.texts.empty())
    {
        fakegl::Error("glutBitmapCharacter without a raster position");
        return;
    }
    s_state.texts.back().text.push_back(static_cast<char>(character));
}

// ---------------------------------------------------------------------------------------------
// GL: client vertex arrays.

void glEnableClientState(GLenum array)
{
    (array == GL_COLOR_ARRAY ? s_state.colorArray : s_state.vertexArray) = true;
}

void glDisableClientState(GLenum array)
{
    (array == GL_COLOR_ARRAY ? s_state.colorArray : s_state.vertexArray) = false;
}

void glPushClientAttrib(GLbitfield)
{
    // Only the depth is kept, for the underflow check in glPopClientAttrib.
    ++s_state.clientAttribDepth;
}

/// Restores the array switches as GL_CLIENT_VERTEX_ARRAY_BIT would: the testbed only pushes
/// them with both off.
void glPopClientAttrib()
{
    if (s_state.clientAttribDepth == 0)
    {
        fakegl::Error("glPopClientAttrib underflows the stack");
        return;
    }
    --s_state.clientAttribDepth;
    s_state.vertexArray = false;
    s_state.colorArray = false;
}

void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer)
{
    s_state.vertexBuffer = s_state.arrayBuffer;
    // Another layout is not an error yet; ArraysReady reports it when a draw call would read it.
    s_state.vertexFloats2 = size == 2 && type == GL_FLOAT;
    s_state.vertexPointer = pointer;
    // Stride 0 means tightly packed, which for two floats is 8 bytes. Storing the real distance
    // lets DrawFromArrays multiply by it directly.
    s_state.vertexStride = stride != 0 ? stride : GLsizei(2 * sizeof(float));
}

void glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer)
{
    s_state.colorBuffer = s_state.arrayBuffer;
    s_state.colorFloats4 = size == 4 && type == GL_FLOAT;
    s_state.colorPointer = pointer;
    s_state.colorStride = stride != 0 ? stride : GLsizei(4 * sizeof(float));
}

namespace fakegl
{

/// Checks the arrays a draw call reads; false (and an error) when they cannot be drawn.
bool ArraysReady(const char* call)
{
    if (!OutsideBegin(call))
    {
        return false;
    }
    // A null pointer is an error only without a buffer; with one it means offset 0.
    if (!s_state.vertexArray || (s_state.vertexPointer == nullptr && s_state.vertexBuffer == 0))
    {
        Error("a draw call without a vertex array");
        return false;
    }
    // The colour layout matters only while the colour array is on, so a leftover glColorPointer
    // setting does not block a draw.
    if (!s_state.vertexFloats2 || (s_state.colorArray && !s_state.colorFloats4))
    {
        Error("a draw call of arrays other than 2 float coordinates, 4 float colours");
        return false;
    }
    return true;
}

/// Records the vertices `indices` (count of them, or first, first + 1, ... without indices) as
/// one primitive; without a colour array each has the current colour.
void DrawFromArrays(GLenum mode, GLint first, GLsizei count, const GLuint* indices)
{
    // The primitive is stored only at the very end, so a draw that fails on the way leaves no
    // partial record, although the caller has already counted it.
    Primitive p = NewPrimitive(mode);
    p.fromArrays = true;
    p.fromBuffers = s_state.vertexBuffer != 0;
    const char* vertices = ArrayData(s_state.vertexBuffer, s_state.vertexPointer);
    const char* colors = ArrayData(s_state.colorBuffer, s_state.colorPointer);
    const size_t vertexBytes = ArrayBytes(s_state.vertexBuffer, s_state.vertexPointer);
    const size_t colorBytes = ArrayBytes(s_state.colorBuffer, s_state.colorPointer);
    if (vertices == nullptr)
    {
        return;
    }
    for (GLsizei n = 0; n < count; ++n)
    {
        // Without indices, first 4 and count 3 read vertices 4, 5 and 6. With indices, first is
        // ignored.
        const size_t i = indices != nullptr ? indices[n] : size_t(first + n);
        // Checks the end of the vertex, not its start. With stride 8 and 32 bytes, vertex 3 ends
        // at 32 and passes, while vertex 4 would end at 40 and is an error.
        if (i * size_t(s_state.vertexStride) + 2 * sizeof(float) > vertexBytes)
        {
            Error("a vertex past the end of its buffer");
            return;
        }
        const float* v = reinterpret_cast<const float*>(vertices + i * s_state.vertexStride);
        Color color = s_state.color;
        if (s_state.colorArray && colors != nullptr)
        {
            if (i * size_t(s_state.colorStride) + 4 * sizeof(float) > colorBytes)
            {
                Error("a colour past the end of its buffer");
                return;
            }
            const float* c = reinterpret_cast<const float*>(colors + i * s_state.colorStride);
            color = Color{c[0], c[1], c[2], c[3]};
        }
        // Values are copied, so changing or deleting the buffer later does not alter what was
        // recorded.
        p.vertices.push_back(Vertex{v[0], v[1], color});
    }
    s_state.primitives.push_back(std::move(p));
}

size_t BufferCount()
{
    return s_buffers.size();
}

} // namespace fakegl

void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    if (!fakegl::ArraysReady("glDrawArrays inside glBegin"))
    {
        return;
    }
    // A count of 0 is accepted and records a primitive without vertices.
    if (first < 0 || count < 0)
    {
        fakegl::Error("glDrawArrays of a negative range");
        return;
    }
    ++s_state.drawArraysCount;
    fakegl::DrawFromArrays(mode, first, count, nullptr);
}

/// Records draws with unsigned int indices, which the debug drawing makes; others (the panel's
/// renderer draws with short indices) are not recorded, as without this stand-in they reached a
/// GL library without a context.
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices)
{
    if (type != GL_UNSIGNED_INT)
    {
        return;
    }
    if (!fakegl::ArraysReady("glDrawElements inside glBegin"))
    {
        return;
    }
    if (count < 0)
    {
        fakegl::Error("glDrawElements of a negative count");
        return;
    }
    // With an element buffer bound, indices is an offset into it; otherwise it is a client
    // address.
    const char* data = fakegl::ArrayData(s_state.elementBuffer, indices);
    if (data == nullptr)
    {
        return;
    }
    // The whole index range is checked here because DrawFromArrays checks only the vertices and
    // colours the indices lead to. Six indices need 24 bytes.
    if (size_t(count) * sizeof(GLuint) > fakegl::ArrayBytes(s_state.elementBuffer, indices))
    {
        fakegl::Error("indices past the end of their buffer");
        return;
    }
    ++s_state.drawElementsCount;
    fakegl::DrawFromArrays(mode, 0, count, reinterpret_cast<const GLuint*>(data));
}

// ---------------------------------------------------------------------------------------------
// GL: buffer objects.

void glGenBuffers(GLsizei n, GLuint* buffers)
{
    for (GLsizei i = 0; i < n; ++i)
    {
        buffers[i] = fakegl::s_nextBuffer++;
        // operator[] creates the empty entry that makes the name known to glBindBuffer and
        // BufferCount.
        fakegl::s_buffers[buffers[i]];
    }
}

void glDeleteBuffers(GLsizei n, const GLuint* buffers)
{
    for (GLsizei i = 0; i < n; ++i)
    {
        fakegl::s_buffers.erase(buffers[i]);
        // Deleting a bound buffer unbinds it, as in GL. The buffers noted by glVertexPointer and
        // glColorPointer keep the old name, so ArrayData reports a later draw from them.
        for (GLuint* bound : {&s_state.arrayBuffer, &s_state.elementBuffer})
        {
            if (*bound == buffers[i])
            {
                *bound = 0;
            }
        }
    }
}

void glBindBuffer(GLenum target, GLuint buffer)
{
    // Name 0 is let through because it unbinds the target.
    if (buffer != 0 && fakegl::s_buffers.count(buffer) == 0)
    {
        fakegl::Error("glBindBuffer of a name glGenBuffers did not make");
        return;
    }
    (target == GL_ELEMENT_ARRAY_BUFFER ? s_state.elementBuffer : s_state.arrayBuffer) = buffer;
}

void glBufferData(GLenum target, GLsizeiptr size, const GLvoid* data, GLenum)
{
    const GLuint buffer =
        target == GL_ELEMENT_ARRAY_BUFFER ? s_state.elementBuffer : s_state.arrayBuffer;
    if (buffer == 0 || size < 0)
    {
        fakegl::Error("glBufferData without a buffer bound");
        return;
    }
    std::vector<char>& bytes = fakegl::s_buffers[buffer];
    // Replaces the former contents and size entirely. Null data leaves a buffer of zeros, and the
    // bytes may move, which is why draws look their address up anew.
    bytes.assign(size_t(size), 0);
    if (data != nullptr && size > 0)
    {
        std::memcpy(bytes.data(), data, size_t(size));
    }
    ++s_state.bufferUploads;
}

// ---------------------------------------------------------------------------------------------
// GL: display lists of bitmap characters, and the matrices read back.

GLuint glGenLists(GLsizei range)
{
    // Only reserves names: if the next is 1, a range of 95 returns 1 and leaves 96 as the next. A
    // name has no list until glNewList, and glCallLists skips it until then.
    const GLuint first = fakegl::s_nextList;
    fakegl::s_nextList += GLuint(range);
    return first;
}

void glNewList(GLuint list, GLenum)
{
    if (fakegl::s_compiling != 0)
    {
        fakegl::Error("nested glNewList");
    }
    fakegl::s_compiling = list;
    // Compiling a name again starts from an empty list, with its font and glyph count cleared too.
    fakegl::s_lists[list] = fakegl::CharacterList();
}

void glEndList()
{
    if (fakegl::s_compiling == 0)
    {
        fakegl::Error("glEndList without glNewList");
    }
    fakegl::s_compiling = 0;
}

void glListBase(GLuint base)
{
    s_state.listBase = base;
}

/// Replays each list's characters as glutBitmapCharacter calls.
void glCallLists(GLsizei n, GLenum type, const GLvoid* lists)
{
    if (type != GL_UNSIGNED_BYTE)
    {
        fakegl::Error("glCallLists other than unsigned bytes");
        return;
    }
    ++s_state.callListsCount;
    const unsigned char* names = static_cast<const unsigned char*>(lists);
    for (GLsizei i = 0; i < n; ++i)
    {
        // Each byte is an offset from the list base, so base 100 and byte 65 replay list 165.
        const auto it = fakegl::s_lists.find(s_state.listBase + names[i]);
        if (it == fakegl::s_lists.end())
        {
            continue; // GL ignores names without a list
        }
        for (const char c : it->second.characters)
        {
            // The cast keeps character codes above 127 positive where char is signed.
            glutBitmapCharacter(it->second.font, static_cast<unsigned char>(c));
        }
        s_state.ownGlyphs += it->second.ownGlyphs;
    }
}

void glGetDoublev(GLenum pname, GLdouble* data)
{
    // Every query other than GL_PROJECTION_MATRIX gets the modelview matrix; 16 values are written
    // in column-major order.
    const fakegl::Matrix& m =
        fakegl::Top(pname == GL_PROJECTION_MATRIX ? GL_PROJECTION : GL_MODELVIEW);
    std::copy(m.begin(), m.end(), data);
}

GLboolean glIsEnabled(GLenum cap)
{
    if (cap == GL_BLEND)
    {
        return s_state.blend ? GL_TRUE : GL_FALSE;
    }
    const auto it = s_state.enabled.find(cap);
    return it != s_state.enabled.end() && it->second ? GL_TRUE : GL_FALSE;
}

// ---------------------------------------------------------------------------------------------
// GL: what a framebuffer picture calls. Pixels read back are all 0; textures are not kept.

const GLubyte* glGetString(GLenum name)
{
    // Names other than GL_VERSION answer null. The returned text belongs to State and lasts until
    // glVersion changes or Reset is called.
    return name == GL_VERSION ? reinterpret_cast<const GLubyte*>(s_state.glVersion.c_str())
                              : nullptr;
}

GLenum glGetError()
{
    // Misuse never shows up here; it is found in State::errors and errorLog.
    return GL_NO_ERROR;
}

void glGetFloatv(GLenum, GLfloat* data)
{
    // Writes four values for every query, so even a one-value query needs an array of four.
    std::fill(data, data + 4, 0.0f);
}

void glReadPixels(GLint, GLint, GLsizei width, GLsizei height, GLenum, GLenum, GLvoid* pixels)
{
    ++s_state.readPixelsCount;
    // Assumes 4 bytes a pixel whatever the format, so a 2 by 3 picture clears 24 bytes. Widening
    // to size_t first keeps the product from overflowing int.
    std::fill(static_cast<unsigned char*>(pixels),
              static_cast<unsigned char*>(pixels) + 4 * size_t(width) * size_t(height), 0);
}

void glPixelStorei(GLenum, GLint) {}
void glGenTextures(GLsizei n, GLuint* textures)
{
    for (GLsizei i = 0; i < n; ++i)
    {
        // Names are non-zero but start from 1 again in each call, so they do not tell textures of
        // separate calls apart.
        textures[i] = GLuint(i + 1);
    }
}
void glBindTexture(GLenum, GLuint) {}
void glTexParameteri(GLenum, GLenum, GLint) {}
void glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid*) {}
void glTexSubImage2D(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const GLvoid*)
{
}
void glTexEnvi(GLenum, GLenum, GLint) {}
void glPolygonMode(GLenum, GLenum) {}
void glColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a)
{
    fakegl::SetColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}
void glTexCoord2f(GLfloat, GLfloat) {}
void glVertex2i(GLint x, GLint y)
{
    fakegl::AddVertex(x, y);
}

void glRecti(GLint, GLint, GLint, GLint)
{
    if (fakegl::OutsideBegin("glRecti inside glBegin"))
    {
        // Counted only; no Primitive is recorded, so the rectangle does not appear in
        // ShapePrimitives.
        ++s_state.rectCount;
    }
}

void glPushAttrib(GLbitfield)
{
    // No attributes are saved: state changed between push and pop stays changed after glPopAttrib.
    ++s_state.attribDepth;
}

void glPopAttrib()
{
    if (s_state.attribDepth == 0)
    {
        fakegl::Error("glPopAttrib underflows the stack");
        return;
    }
    --s_state.attribDepth;
}
