#include "FakeGl.h"

#include <cmath>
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

Matrix Identity()
{
    Matrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}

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

void Error(const char* what)
{
    ++s_state.errors;
    s_state.errorLog.emplace_back(what);
}

/// Rejects state changes between glBegin and glEnd, as GL does.
bool OutsideBegin(const char* call)
{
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
    s_state.primitives.back().vertices.push_back(
        Vertex{static_cast<float>(x), static_cast<float>(y), s_state.color});
}

void SetRasterPos(double x, double y)
{
    if (!OutsideBegin("glRasterPos inside glBegin"))
    {
        return;
    }
    const Matrix mvp = Multiply(s_state.projection.back(), s_state.modelview.back());
    const double clip[4] = {mvp[0] * x + mvp[4] * y + mvp[12], mvp[1] * x + mvp[5] * y + mvp[13],
                            mvp[2] * x + mvp[6] * y + mvp[14], mvp[3] * x + mvp[7] * y + mvp[15]};
    const double w = clip[3];
    Text& t = s_state.pendingText;
    t = Text();
    t.x = x;
    t.y = y;
    t.color = s_state.color;
    t.valid =
        w > 0.0 && std::fabs(clip[0]) <= w && std::fabs(clip[1]) <= w && std::fabs(clip[2]) <= w;
    if (w != 0.0)
    {
        const std::array<int, 4>& v = s_state.viewport;
        t.windowX = v[0] + (clip[0] / w + 1.0) * 0.5 * v[2];
        t.windowY = v[1] + (clip[1] / w + 1.0) * 0.5 * v[3];
    }
    s_state.rasterPending = true;
}

void SetCapability(GLenum cap, bool on, const char* call)
{
    if (!OutsideBegin(call))
    {
        return;
    }
    if (cap == GL_BLEND)
    {
        s_state.blend = on;
    }
    else
    {
        s_state.enabled[cap] = on;
    }
}

int FontWidth(const void* font)
{
    return font == &glutBitmap9By15 ? 9 : 8;
}

} // namespace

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
    s_state = State();
}

void SetWindowSize(int width, int height)
{
    s_state.glutAnswers[GLUT_WINDOW_WIDTH] = width;
    s_state.glutAnswers[GLUT_WINDOW_HEIGHT] = height;
}

const Matrix& Top(GLenum mode)
{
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
    if (!fakegl::OutsideBegin("nested glBegin"))
    {
        return;
    }
    fakegl::Primitive p;
    p.mode = mode;
    p.pointSize = s_state.pointSize;
    p.lineWidth = s_state.lineWidth;
    p.blend = s_state.blend;
    p.blendSrc = s_state.blendSrc;
    p.blendDst = s_state.blendDst;
    p.vertices.reserve(fakegl::k_primitiveVertexReserve);
    s_state.primitives.push_back(std::move(p));
    s_state.inBegin = true;
}

void glEnd()
{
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
void glVertex2d(GLdouble x, GLdouble y)
{
    fakegl::AddVertex(x, y);
}
void glVertex2i(GLint x, GLint y)
{
    fakegl::AddVertex(x, y);
}
void glVertex2fv(const GLfloat* v)
{
    fakegl::AddVertex(v[0], v[1]);
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat)
{
    fakegl::AddVertex(x, y);
}

void glColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    fakegl::SetColor(r, g, b, 1.0f);
}
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    fakegl::SetColor(r, g, b, a);
}
void glColor3fv(const GLfloat* v)
{
    fakegl::SetColor(v[0], v[1], v[2], 1.0f);
}
void glColor4fv(const GLfloat* v)
{
    fakegl::SetColor(v[0], v[1], v[2], v[3]);
}
void glColor3d(GLdouble r, GLdouble g, GLdouble b)
{
    fakegl::SetColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0f);
}
void glColor3ub(GLubyte r, GLubyte g, GLubyte b)
{
    fakegl::SetColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}
void glColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a)
{
    fakegl::SetColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void glPointSize(GLfloat size)
{
    if (fakegl::OutsideBegin("glPointSize inside glBegin"))
    {
        s_state.pointSize = size;
    }
}

void glLineWidth(GLfloat width)
{
    if (fakegl::OutsideBegin("glLineWidth inside glBegin"))
    {
        s_state.lineWidth = width;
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

GLboolean glIsEnabled(GLenum cap)
{
    if (cap == GL_BLEND)
    {
        return s_state.blend ? GL_TRUE : GL_FALSE;
    }
    const auto it = s_state.enabled.find(cap);
    return it != s_state.enabled.end() && it->second ? GL_TRUE : GL_FALSE;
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
        ++s_state.clearCount;
        s_state.lastClearMask = mask;
    }
}

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    s_state.clearColor = fakegl::Color{r, g, b, a};
}

void glHint(GLenum, GLenum) {}
void glFlush() {}
void glFinish() {}

GLenum glGetError()
{
    return GL_NO_ERROR;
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

void glScissor(GLint, GLint, GLsizei, GLsizei) {}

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

void glScalef(GLfloat x, GLfloat y, GLfloat z)
{
    fakegl::Matrix m = fakegl::Identity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    fakegl::MultiplyCurrent(m);
}

void glLoadMatrixf(const GLfloat* values)
{
    if (fakegl::OutsideBegin("glLoadMatrix inside glBegin"))
    {
        fakegl::Matrix& top = fakegl::CurrentStack().back();
        for (int i = 0; i < 16; ++i)
        {
            top[i] = values[i];
        }
    }
}

void glMultMatrixf(const GLfloat* values)
{
    fakegl::Matrix m;
    for (int i = 0; i < 16; ++i)
    {
        m[i] = values[i];
    }
    fakegl::MultiplyCurrent(m);
}

void glGetIntegerv(GLenum name, GLint* values)
{
    switch (name)
    {
    case GL_VIEWPORT:
        std::memcpy(values, s_state.viewport.data(), 4 * sizeof(GLint));
        break;
    case GL_MATRIX_MODE:
        values[0] = static_cast<GLint>(s_state.matrixMode);
        break;
    case GL_MODELVIEW_STACK_DEPTH:
        values[0] = fakegl::StackDepth(GL_MODELVIEW);
        break;
    case GL_PROJECTION_STACK_DEPTH:
        values[0] = fakegl::StackDepth(GL_PROJECTION);
        break;
    default:
        values[0] = 0;
        break;
    }
}

void glGetDoublev(GLenum name, GLdouble* values)
{
    if (name == GL_MODELVIEW_MATRIX || name == GL_PROJECTION_MATRIX)
    {
        const fakegl::Matrix& m =
            fakegl::Top(name == GL_PROJECTION_MATRIX ? GL_PROJECTION : GL_MODELVIEW);
        std::memcpy(values, m.data(), sizeof(m));
        return;
    }
    values[0] = 0.0;
}

void glRasterPos2i(GLint x, GLint y)
{
    fakegl::SetRasterPos(x, y);
}
void glRasterPos2f(GLfloat x, GLfloat y)
{
    fakegl::SetRasterPos(x, y);
}
void glRasterPos2d(GLdouble x, GLdouble y)
{
    fakegl::SetRasterPos(x, y);
}

// ---------------------------------------------------------------------------------------------
// GLU.

void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top)
{
    glOrtho(left, right, bottom, top, -1.0, 1.0);
}

const GLubyte* gluErrorString(GLenum)
{
    return reinterpret_cast<const GLubyte*>("no error");
}

// ---------------------------------------------------------------------------------------------
// GLUT: start-up, windows, the loop and its counters.

void glutInit(int*, char**) {}
void glutInitDisplayMode(unsigned int) {}
void glutInitWindowSize(int width, int height)
{
    fakegl::SetWindowSize(width, height);
}
void glutInitWindowPosition(int, int) {}

int glutCreateWindow(const char* title)
{
    s_state.lastWindowTitle = title;
    s_state.currentWindow = ++s_state.windowsCreated;
    return s_state.currentWindow;
}

void glutDestroyWindow(int) {}
void glutSetWindowTitle(const char* title)
{
    s_state.lastWindowTitle = title;
}
void glutReshapeWindow(int width, int height)
{
    fakegl::SetWindowSize(width, height);
}
void glutPositionWindow(int, int) {}

void glutSetWindow(int window)
{
    s_state.currentWindow = window;
    ++s_state.setWindowCount;
}

int glutGetWindow()
{
    return s_state.currentWindow;
}

void glutMainLoop() {}
void glutMainLoopEvent() {}
void glutLeaveMainLoop()
{
    ++s_state.leaveMainLoopCount;
}

void glutPostRedisplay()
{
    ++s_state.redisplayCount;
}
void glutPostWindowRedisplay(int)
{
    ++s_state.redisplayCount;
}

void glutSwapBuffers()
{
    ++s_state.swapCount;
}

void glutTimerFunc(unsigned int time, void (*callback)(int), int value)
{
    ++s_state.timerCount;
    s_state.lastTimerMs = time;
    s_state.lastTimerValue = value;
    s_state.callbacks.timer = callback;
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

void glutSetOption(GLenum, int) {}

// GLUT: callback registration; the last one of each kind is kept.

void glutDisplayFunc(void (*callback)())
{
    s_state.callbacks.display = callback;
}
void glutReshapeFunc(void (*callback)(int, int))
{
    s_state.callbacks.reshape = callback;
}
void glutKeyboardFunc(void (*callback)(unsigned char, int, int))
{
    s_state.callbacks.keyboard = callback;
}
void glutKeyboardUpFunc(void (*callback)(unsigned char, int, int))
{
    s_state.callbacks.keyboardUp = callback;
}
void glutSpecialFunc(void (*callback)(int, int, int))
{
    s_state.callbacks.special = callback;
}
void glutSpecialUpFunc(void (*callback)(int, int, int))
{
    s_state.callbacks.specialUp = callback;
}
void glutMouseFunc(void (*callback)(int, int, int, int))
{
    s_state.callbacks.mouse = callback;
}
void glutMotionFunc(void (*callback)(int, int))
{
    s_state.callbacks.motion = callback;
}
void glutPassiveMotionFunc(void (*callback)(int, int))
{
    s_state.callbacks.passiveMotion = callback;
}
void glutMouseWheelFunc(void (*callback)(int, int, int, int))
{
    s_state.callbacks.mouseWheel = callback;
}
void glutIdleFunc(void (*callback)())
{
    s_state.callbacks.idle = callback;
}
void glutCloseFunc(void (*callback)())
{
    s_state.callbacks.close = callback;
}
void glutEntryFunc(void (*callback)(int))
{
    s_state.callbacks.entry = callback;
}

// GLUT: bitmap text. Characters after one raster-position call form one Text record.

void glutBitmapCharacter(void* font, int character)
{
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

int glutBitmapWidth(void* font, int)
{
    return fakegl::FontWidth(font);
}

int glutBitmapLength(void* font, const unsigned char* string)
{
    return fakegl::FontWidth(font) *
           static_cast<int>(std::strlen(reinterpret_cast<const char*>(string)));
}
