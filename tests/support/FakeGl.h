// A recording stand-in for the GL, GLU and GLUT functions the testbed calls, linked into the
// unit tests in place of the real libraries so the framework runs without a window.
//
// Every call updates one State record: what is drawn (primitives with their vertices, colours,
// point size and blending), the matrix stacks, the viewport, text drawn with the bitmap font,
// and the window library's counters. Tests read it through fakegl::Get() and clear it with
// fakegl::Reset(). Misuse that real GL would reject (glEnd without glBegin, a state change
// inside glBegin/glEnd, a matrix stack under- or overflow) is counted in State::errors.
//
// To extend: add the field to State (with its initial value), define the function in
// FakeGl.cpp next to its kind, and let Reset() keep working by value-initialising State.

#ifndef FAKE_GL_H
#define FAKE_GL_H

#define GL_GLEXT_PROTOTYPES 1
#include <GL/freeglut.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace fakegl
{

struct Color
{
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

struct Vertex
{
    float x = 0.0f;
    float y = 0.0f;
    Color color; ///< colour in force when the vertex was issued
};

/// One glBegin/glEnd pair, or one glDrawArrays call (its vertices taken from the arrays), with
/// the state in force at glBegin or the draw.
struct Primitive
{
    GLenum mode = GL_POINTS;
    std::vector<Vertex> vertices;
    float pointSize = 1.0f;
    bool blend = false;
    GLenum blendSrc = GL_ONE;
    GLenum blendDst = GL_ZERO;
    bool fromArrays = false;  ///< drawn by glDrawArrays or glDrawElements
    bool fromBuffers = false; ///< its vertices came from buffer objects
};

/// Characters drawn with glutBitmapCharacter after one raster-position call.
struct Text
{
    std::string text;
    const void* font = nullptr;
    double x = 0.0; ///< raster position as passed, object coordinates
    double y = 0.0;
    double windowX = 0.0; ///< raster position in window pixels, origin bottom-left (GL)
    double windowY = 0.0;
    bool valid = false; ///< the raster position lay inside the clip volume
    Color color;        ///< colour in force at the raster-position call
    /// The scissor box in force at the raster-position call, or empty without the scissor test.
    std::array<int, 4> scissor{0, 0, 0, 0};
    bool scissored = false;
};

/// Column-major 4x4 matrix, as OpenGL stores it.
using Matrix = std::array<double, 16>;

/// Left, right, bottom, top of an orthographic matrix.
struct Ortho
{
    double left = -1.0;
    double right = 1.0;
    double bottom = -1.0;
    double top = 1.0;
};

struct State
{
    // Drawing.
    std::vector<Primitive> primitives;
    std::vector<Text> texts;
    Color color;
    float pointSize = 1.0f;
    bool blend = false;
    GLenum blendSrc = GL_ONE;
    GLenum blendDst = GL_ZERO;
    std::map<GLenum, bool> enabled; ///< capabilities other than blending
    bool inBegin = false;
    int clearCount = 0;
    GLbitfield lastClearMask = 0;

    // Transformations.
    GLenum matrixMode = GL_MODELVIEW;
    std::vector<Matrix> modelview;                ///< stack, top at back; never empty
    std::vector<Matrix> projection;               ///< stack, top at back; never empty
    std::array<int, 4> viewport{0, 0, 1280, 720}; ///< x, y, width, height
    std::array<int, 4> scissor{0, 0, 1280, 720};  ///< x, y, width, height

    // Window library.
    std::map<GLenum, int> glutAnswers; ///< glutGet(query); a missing query answers 0
    int modifiers = 0;                 ///< glutGetModifiers()
    int swapCount = 0;
    int leaveMainLoopCount = 0;

    /// Calls that real GL would reject, with a word on each.
    int errors = 0;
    std::vector<std::string> errorLog;

    // Client vertex arrays (glVertexPointer, glColorPointer) and their switches.
    bool vertexArray = false;
    bool colorArray = false;
    const void* vertexPointer = nullptr;
    bool vertexFloats2 = false; ///< the vertex array holds 2 floats a vertex
    bool colorFloats4 = false;  ///< the colour array holds 4 floats a vertex
    GLsizei vertexStride = 0;
    const void* colorPointer = nullptr;
    GLsizei colorStride = 0;
    int clientAttribDepth = 0;
    int drawArraysCount = 0;
    int drawElementsCount = 0;

    // Buffer objects (OpenGL 1.5): the bindings, and the buffer bound to GL_ARRAY_BUFFER when
    // each array's pointer was set (its pointer is then an offset into that buffer). The
    // buffers' contents belong to the "context" and outlive Reset, as display lists do.
    GLuint arrayBuffer = 0;
    GLuint elementBuffer = 0;
    GLuint vertexBuffer = 0;
    GLuint colorBuffer = 0;
    int bufferUploads = 0; ///< glBufferData calls

    // Framebuffer pictures: the version glGetString reports (2.0 and later keeps pictures), the
    // pixels read back, and the fills of a whole rectangle (glRecti) a picture's copy begins with.
    std::string glVersion = "1.4";
    int readPixelsCount = 0;
    int rectCount = 0;
    int attribDepth = 0;

    // Display lists: glListBase's offset. The lists themselves outlive Reset, as a context's do.
    GLuint listBase = 0;
    int callListsCount = 0;
    /// Characters drawn from the testbed's own glyphs (glBitmap) rather than the window library's.
    int ownGlyphs = 0;

    // Internal: raster position waiting for its first character.
    bool rasterPending = false;
    Text pendingText;

    State();
};

/// The one recording. Valid for the whole process.
State& Get();

/// Back to the initial state: nothing drawn, identity matrices, a 1280x720 window and viewport.
void Reset();

/// Sets what glutGet reports for the window size (GLUT_WINDOW_WIDTH, GLUT_WINDOW_HEIGHT).
void SetWindowSize(int width, int height);

/// Top of a matrix stack (GL_MODELVIEW or GL_PROJECTION).
const Matrix& Top(GLenum mode);
/// Depth of a matrix stack; 1 when nothing is pushed.
int StackDepth(GLenum mode);
/// Reads the bounds back from an orthographic matrix (the top of `mode`'s stack).
Ortho OrthoOf(GLenum mode);

/// Buffer objects that exist (made and not deleted).
size_t BufferCount();

/// Strings of the text runs drawn so far, in order.
std::vector<std::string> TextStrings();
/// Primitives other than the quads of the text backdrops, in order.
std::vector<Primitive> ShapePrimitives();
/// Primitives of one mode, in order.
std::vector<Primitive> PrimitivesOf(GLenum mode);

} // namespace fakegl

#endif
