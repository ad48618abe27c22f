#include "DebugDraw.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>

bool g_drawingEnabled = true;

namespace
{

/// Angle between consecutive circle vertices, radians.
constexpr float k_circleIncrement = 2.0f * b2_pi / k_circleSegments;

const b2Color k_screenTextColor(0.9f, 0.6f, 0.6f);
const b2Color k_worldTextColor(0.5f, 0.9f, 0.5f);

void EmitVertices(GLenum mode, const b2Vec2* vertices, int32 count)
{
    glBegin(mode);
    for (int32 i = 0; i < count; ++i)
    {
        glVertex2f(vertices[i].x, vertices[i].y);
    }
    glEnd();
}

void FillAndOutline(const b2Vec2* vertices, int32 count, const b2Color& color)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(k_fillColorFactor * color.r, k_fillColorFactor * color.g, k_fillColorFactor * color.b,
              k_fillAlpha);
    EmitVertices(GL_TRIANGLE_FAN, vertices, count);
    glDisable(GL_BLEND);
    glColor4f(color.r, color.g, color.b, 1.0f);
    EmitVertices(GL_LINE_LOOP, vertices, count);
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

void DrawBitmapText(const char* text)
{
    for (const char* c = text; *c != '\0'; ++c)
    {
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, static_cast<unsigned char>(*c));
    }
}

} // namespace

void DebugDraw::DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color)
{
    if (!g_drawingEnabled)
    {
        return;
    }
    glColor3f(color.r, color.g, color.b);
    EmitVertices(GL_LINE_LOOP, vertices, vertexCount);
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
    b2Vec2 vertices[k_circleSegments];
    CircleVertices(center, radius, vertices);
    glColor3f(color.r, color.g, color.b);
    EmitVertices(GL_LINE_LOOP, vertices, k_circleSegments);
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
    const b2Vec2 radiusLine[] = {center, center + radius * axis};
    EmitVertices(GL_LINES, radiusLine, 2);
}

void DebugDraw::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color)
{
    if (!g_drawingEnabled)
    {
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
