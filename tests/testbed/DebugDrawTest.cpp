/*
 * Calls the drawing methods one at a time, with no batch open, and reads back what a fake GL
 * recorded: primitives with their vertices and colours, texts, and the state left in force. Most
 * tests set a viewport, matrices or a colour first, so that the result shows which of these a call
 * uses, overrides or puts back. Two rules recur: a solid shape is a half-bright blended fill
 * followed by an opaque outline, and text leaves the matrix stacks as deep as it found them. One
 * test needs no drawing and examines the bitmap of the brace glyph directly.
 */
#include "DebugDraw.h"
#include "FakeGl.h"
#include "TestProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using fakegl::Primitive;

// Allows for float rounding, and checks every channel even after one has failed.
void ExpectColor(const fakegl::Color& c, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

class DebugDrawTest : public FakeGlTest
{
protected:
    // The live recording and not a copy: further drawing adds to it and can move its elements, so
    // a reference to a primitive should be taken after the last draw call.
    const std::vector<Primitive>& Drawn() { return fakegl::Get().primitives; }

    DebugDraw draw;
};

// The vertices are 22.5 degrees apart. With centre (1, 2) and radius 3, vertex 0 is (4, 2) and
// vertex 4 is straight above the centre at (1, 5).
TEST_F(DebugDrawTest, CircleIsASixteenGonStartingAtAngleZeroCounterClockwise)
{
    const b2Vec2 center(1.0f, 2.0f);
    const float radius = 3.0f;
    draw.DrawCircle(center, radius, b2Color(0.2f, 0.4f, 0.6f));

    ASSERT_EQ(Drawn().size(), 1u);
    const Primitive& loop = Drawn()[0];
    EXPECT_EQ(loop.mode, static_cast<GLenum>(GL_LINE_LOOP));
    ASSERT_EQ(loop.vertices.size(), 16u);
    EXPECT_FLOAT_EQ(loop.vertices[0].x, 4.0f);
    EXPECT_FLOAT_EQ(loop.vertices[0].y, 2.0f);
    for (size_t i = 0; i < loop.vertices.size(); ++i)
    {
        const double dx = loop.vertices[i].x - center.x;
        const double dy = loop.vertices[i].y - center.y;
        EXPECT_NEAR(std::hypot(dx, dy), radius, 1e-5) << "vertex " << i;
        // atan2 answers between -pi and pi, so the expected angle is brought into that range:
        // vertex 12 is at 270 degrees and is compared as -90.
        EXPECT_NEAR(std::atan2(dy, dx), std::remainder(i * 2.0 * M_PI / 16.0, 2.0 * M_PI), 1e-5)
            << "vertex " << i;
        ExpectColor(loop.vertices[i].color, 0.2f, 0.4f, 0.6f, 1.0f);
    }
}

/// Solid polygon and solid circle share the fill-then-outline contract.
struct SolidCase
{
    const char* name;
    std::function<void(DebugDraw&, const b2Color&)> draw;
    // Expected for the fill and for the outline, which go round the same points.
    size_t vertexCount;
};

TEST_F(DebugDrawTest, SolidShapesFillHalfBrightBlendedThenOutlineOpaqueAndLeaveBlendingOff)
{
    const b2Vec2 triangle[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    const SolidCase cases[] = {
        {"polygon", [&](DebugDraw& d, const b2Color& c) { d.DrawSolidPolygon(triangle, 3, c); }, 3},
        {"circle",
         [](DebugDraw& d, const b2Color& c) {
             d.DrawSolidCircle({0, 0}, 1.0f, {1, 0}, c);
         },
         16},
    };
    const b2Color color(0.8f, 0.6f, 0.4f);
    for (const SolidCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Empties the recording, so that index 0 is this shape's fill and not one from the case
        // before.
        fakegl::Reset();
        // An alpha of 0.25 in force beforehand must not reach the outline, which has to come out
        // at 1.
        glColor4f(0.1f, 0.1f, 0.1f, 0.25f);
        c.draw(draw, color);

        // At least two, because the circle adds a third primitive for its radius.
        ASSERT_GE(Drawn().size(), 2u);
        const Primitive& fill = Drawn()[0];
        EXPECT_EQ(fill.mode, static_cast<GLenum>(GL_TRIANGLE_FAN));
        EXPECT_EQ(fill.vertices.size(), c.vertexCount);
        EXPECT_TRUE(fill.blend);
        EXPECT_EQ(fill.blendSrc, static_cast<GLenum>(GL_SRC_ALPHA));
        EXPECT_EQ(fill.blendDst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
        // Half of each channel, 0.8, 0.6 and 0.4 becoming 0.4, 0.3 and 0.2, with an alpha of 0.5.
        ExpectColor(fill.vertices[0].color, 0.4f, 0.3f, 0.2f, 0.5f);

        const Primitive& outline = Drawn()[1];
        EXPECT_EQ(outline.mode, static_cast<GLenum>(GL_LINE_LOOP));
        EXPECT_EQ(outline.vertices.size(), c.vertexCount);
        EXPECT_FALSE(outline.blend);
        ExpectColor(outline.vertices[0].color, 0.8f, 0.6f, 0.4f, 1.0f);
        for (size_t i = 0; i < c.vertexCount; ++i)
        {
            // Equal without tolerance: if the outline's points differed from the fill's even
            // slightly, a gap or an overhang could appear between them.
            EXPECT_EQ(outline.vertices[i].x, fill.vertices[i].x);
            EXPECT_EQ(outline.vertices[i].y, fill.vertices[i].y);
        }

        EXPECT_FALSE(fakegl::Get().blend);
        ExpectColor(fakegl::Get().color, 0.8f, 0.6f, 0.4f, 1.0f);
    }
}

// The line ends at centre + radius * axis, here (1 + 2 * 0.6, 1 + 2 * 0.8) = (2.2, 2.6). The axis
// has length 1, so the end lies on the circle.
TEST_F(DebugDrawTest, SolidCircleEndsWithItsRadiusAlongTheAxisInTheOutlineColour)
{
    const b2Vec2 axis(0.6f, 0.8f);
    draw.DrawSolidCircle({1.0f, 1.0f}, 2.0f, axis, b2Color(1.0f, 0.0f, 0.0f));

    ASSERT_EQ(Drawn().size(), 3u);
    const Primitive& radius = Drawn()[2];
    EXPECT_EQ(radius.mode, static_cast<GLenum>(GL_LINES));
    ASSERT_EQ(radius.vertices.size(), 2u);
    EXPECT_FLOAT_EQ(radius.vertices[0].x, 1.0f);
    EXPECT_FLOAT_EQ(radius.vertices[0].y, 1.0f);
    EXPECT_FLOAT_EQ(radius.vertices[1].x, 2.2f);
    EXPECT_FLOAT_EQ(radius.vertices[1].y, 2.6f);
    ExpectColor(radius.vertices[1].color, 1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_FALSE(radius.blend);
}

TEST_F(DebugDrawTest, OutlinesAndSegmentsAreOpaqueWhateverAlphaWasInForce)
{
    const b2Vec2 quad[] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    b2AABB box;
    box.lowerBound.Set(-1.0f, -2.0f);
    box.upperBound.Set(3.0f, 4.0f);
    const b2Color c(0.3f, 0.5f, 0.7f);

    // Set again before each call, because the call before has left its own opaque colour in force
    // and would hide a missing alpha.
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
    draw.DrawPolygon(quad, 4, c);
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
    draw.DrawSegment({1, 2}, {3, 4}, c);
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
    draw.DrawAABB(&box, c);

    ASSERT_EQ(Drawn().size(), 3u);
    // The box comes out as its four corners, counter-clockwise from the lower bound.
    const struct
    {
        GLenum mode;
        std::vector<b2Vec2> vertices;
    } expected[] = {
        {GL_LINE_LOOP, {{0, 0}, {2, 0}, {2, 1}, {0, 1}}},
        {GL_LINES, {{1, 2}, {3, 4}}},
        {GL_LINE_LOOP, {{-1, -2}, {3, -2}, {3, 4}, {-1, 4}}},
    };
    for (size_t p = 0; p < 3; ++p)
    {
        SCOPED_TRACE(p);
        EXPECT_EQ(Drawn()[p].mode, expected[p].mode);
        ASSERT_EQ(Drawn()[p].vertices.size(), expected[p].vertices.size());
        for (size_t i = 0; i < expected[p].vertices.size(); ++i)
        {
            EXPECT_FLOAT_EQ(Drawn()[p].vertices[i].x, expected[p].vertices[i].x);
            EXPECT_FLOAT_EQ(Drawn()[p].vertices[i].y, expected[p].vertices[i].y);
            ExpectColor(Drawn()[p].vertices[i].color, 0.3f, 0.5f, 0.7f, 1.0f);
        }
    }
}

// With a count of zero the null pointer must not be read. The primitives are still begun and
// ended, one for the outline and two for the solid polygon, and blending is switched off as usual.
TEST_F(DebugDrawTest, PolygonWithoutVerticesIssuesEmptyPrimitives)
{
    draw.DrawPolygon(nullptr, 0, b2Color(1, 1, 1));
    draw.DrawSolidPolygon(nullptr, 0, b2Color(1, 1, 1));
    const GLenum modes[] = {GL_LINE_LOOP, GL_TRIANGLE_FAN, GL_LINE_LOOP};
    ASSERT_EQ(Drawn().size(), std::size(modes));
    for (size_t i = 0; i < Drawn().size(); ++i)
    {
        EXPECT_EQ(Drawn()[i].mode, modes[i]) << i;
        EXPECT_TRUE(Drawn()[i].vertices.empty()) << i;
    }
    EXPECT_FALSE(fakegl::Get().blend);
}

TEST_F(DebugDrawTest, TransformIsARedXAxisAndAGreenYAxisOfLengthPointFour)
{
    const b2Transform xf(b2Vec2(1.0f, 2.0f), b2Rot(b2_pi / 2.0f));
    draw.DrawTransform(xf);

    ASSERT_EQ(Drawn().size(), 1u);
    const Primitive& lines = Drawn()[0];
    EXPECT_EQ(lines.mode, static_cast<GLenum>(GL_LINES));
    ASSERT_EQ(lines.vertices.size(), 4u);
    // Rotated a quarter turn: the x axis points up, the y axis to the left.
    const float expected[4][2] = {{1.0f, 2.0f}, {1.0f, 2.4f}, {1.0f, 2.0f}, {0.6f, 2.0f}};
    // Compared with a tolerance, since the cosine of a float quarter turn is close to zero but not
    // exactly zero.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(lines.vertices[i].x, expected[i][0], 1e-6) << i;
        EXPECT_NEAR(lines.vertices[i].y, expected[i][1], 1e-6) << i;
    }
    ExpectColor(lines.vertices[1].color, 1.0f, 0.0f, 0.0f, 1.0f);
    ExpectColor(lines.vertices[3].color, 0.0f, 1.0f, 0.0f, 1.0f);
}

TEST_F(DebugDrawTest, PointUsesItsSizeAndRestoresSizeOne)
{
    draw.DrawPoint({3.0f, 4.0f}, 10.0f, b2Color(0.1f, 0.2f, 0.3f));
    // Drawn after the point to show that the size of 10 does not carry over to the next primitive.
    draw.DrawSegment({0, 0}, {1, 1}, b2Color(1, 1, 1));

    ASSERT_EQ(Drawn().size(), 2u);
    EXPECT_EQ(Drawn()[0].mode, static_cast<GLenum>(GL_POINTS));
    EXPECT_FLOAT_EQ(Drawn()[0].pointSize, 10.0f);
    ASSERT_EQ(Drawn()[0].vertices.size(), 1u);
    EXPECT_FLOAT_EQ(Drawn()[0].vertices[0].x, 3.0f);
    EXPECT_FLOAT_EQ(Drawn()[0].vertices[0].y, 4.0f);
    ExpectColor(Drawn()[0].vertices[0].color, 0.1f, 0.2f, 0.3f, 1.0f);
    EXPECT_FLOAT_EQ(Drawn()[1].pointSize, 1.0f);
    EXPECT_FLOAT_EQ(fakegl::Get().pointSize, 1.0f);
}

TEST_F(DebugDrawTest, ScreenTextUsesWindowPixelsScaledToTheViewportAndRestoresTheMatrices)
{
    // A world projection and a viewport that leaves 280 pixels for a panel on the right.
    fakegl::SetWindowSize(1280, 720);
    glViewport(0, 0, 1000, 720);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-10.0, 10.0, 0.0, 40.0);
    const fakegl::Matrix projection = fakegl::Top(GL_PROJECTION);
    glMatrixMode(GL_MODELVIEW);
    // This shift, like the world projection above, would move the text if it were not replaced
    // while the text is drawn.
    glTranslatef(2.0f, 3.0f, 0.0f);
    const fakegl::Matrix modelview = fakegl::Top(GL_MODELVIEW);
    // Leaves the projection selected on purpose: the last check expects the modelview to be
    // selected after the call, whichever was selected before.
    glMatrixMode(GL_PROJECTION);

    draw.DrawScreenText(5, 15, "steps %d of %s", 3, "ten");

    ASSERT_EQ(fakegl::Get().texts.size(), 1u);
    const fakegl::Text& text = fakegl::Get().texts[0];
    EXPECT_EQ(text.text, "steps 3 of ten");
    EXPECT_EQ(text.font, GLUT_BITMAP_8_BY_13);
    // GL drops bitmap text whose raster position is clipped, so the position has to be valid for
    // the text to appear.
    EXPECT_TRUE(text.valid);
    // Text coordinates span the full window width of 1280 but are squeezed into a viewport of
    // 1000, so x = 5 lands at 3.90625 pixels.
    EXPECT_NEAR(text.windowX, 5.0 * 1000.0 / 1280.0, 1e-9);
    EXPECT_NEAR(text.windowY, 720.0 - 15.0, 1e-9); // GL counts from the bottom
    ExpectColor(text.color, 0.9f, 0.6f, 0.6f, 1.0f);

    EXPECT_EQ(fakegl::StackDepth(GL_PROJECTION), 1);
    EXPECT_EQ(fakegl::StackDepth(GL_MODELVIEW), 1);
    // The contents are compared as well as the depths, since a stack can be balanced and still
    // hold a changed matrix on top.
    EXPECT_EQ(fakegl::Top(GL_PROJECTION), projection);
    EXPECT_EQ(fakegl::Top(GL_MODELVIEW), modelview);
    EXPECT_EQ(fakegl::Get().matrixMode, static_cast<GLenum>(GL_MODELVIEW));
}

TEST_F(DebugDrawTest, ScreenTextLiesOnATranslucentBlackBoxOverItsGlyphsOneLineStepHigh)
{
    fakegl::SetWindowSize(1280, 720);
    glViewport(0, 0, 1000, 720);
    const int baselines[] = {15, 30};
    for (const int y : baselines)
    {
        draw.DrawScreenText(5, y, "ab{}");
    }

    ASSERT_EQ(fakegl::TextStrings(), (std::vector<std::string>{"ab{}", "ab{}"}));
    const std::vector<fakegl::Primitive>& drawn = fakegl::Get().primitives;
    ASSERT_EQ(drawn.size(), 2u);
    double lastBottom = 0.0;
    for (size_t i = 0; i < 2; ++i)
    {
        const fakegl::Primitive& box = drawn[i];
        ASSERT_EQ(box.mode, static_cast<GLenum>(GL_QUADS));
        ASSERT_EQ(box.vertices.size(), 4u);
        EXPECT_TRUE(box.blend);
        EXPECT_EQ(box.blendSrc, static_cast<GLenum>(GL_SRC_ALPHA));
        // The alpha is handed in from the vertex itself, so this checks for black alone; the two
        // lines below bound the alpha between 0.3 and 0.9.
        ExpectColor(box.vertices[0].color, 0.0f, 0.0f, 0.0f, box.vertices[0].color.a);
        EXPECT_GT(box.vertices[0].color.a, 0.3f);
        EXPECT_LT(box.vertices[0].color.a, 0.9f);
        // In window pixels (x scaled to the viewport, y down from the top): the text starts at
        // 5 * 1000 / 1280, its 4 glyphs 8 pixels each, 10 pixels above the baseline to 2 below.
        double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        for (const fakegl::Vertex& v : box.vertices)
        {
            left = std::min(left, v.x * 1000.0 / 1280.0);
            right = std::max(right, v.x * 1000.0 / 1280.0);
            top = std::min(top, double(v.y));
            bottom = std::max(bottom, double(v.y));
        }
        const double textLeft = 5.0 * 1000.0 / 1280.0;
        // With the text at 3.90625 and four glyphs 8 pixels wide, the box must reach from at most
        // 2.90625 to at least 36.90625, a pixel to spare on either side.
        EXPECT_LE(left, textLeft - 1.0);
        EXPECT_GE(right, textLeft + 32.0 + 1.0);
        EXPECT_LE(top, baselines[i] - 10.0);
        EXPECT_GE(bottom, baselines[i] + 2.0);
        EXPECT_DOUBLE_EQ(bottom - top, 15.0); // a line step: lines' boxes meet, never overlap
        if (i == 1)
        {
            // The second box starts where the first ended. A gap would let the scene through, and
            // an overlap would darken a strip twice.
            EXPECT_DOUBLE_EQ(top, lastBottom);
        }
        lastBottom = bottom;
    }
    EXPECT_FALSE(fakegl::Get().blend);     // as it was
    EXPECT_EQ(fakegl::Get().ownGlyphs, 2); // the braces, from the testbed's own glyph
}

TEST(TextFont, TheClosingBraceGlyphIsAThinBracePointingRightAtMidHeight)
{
    // Rows from the bottom; a row's pixels as the columns of its set bits, 0 the leftmost.
    const auto columns = [](int row)
    {
        std::vector<int> set;
        for (int c = 0; c < k_glyphWidth; ++c)
        {
            // The leftmost pixel is the highest of the row's bits: with a width of 8, column 0
            // would be bit 7 and column 7 bit 0.
            if ((k_braceGlyph[row] >> (k_glyphWidth - 1 - c)) & 1)
            {
                set.push_back(c);
            }
        }
        return set;
    };
    const int middle = k_glyphHeight / 2;
    int leftmost = k_glyphWidth;
    int rightmost = -1;
    for (int row = 0; row < k_glyphHeight; ++row)
    {
        SCOPED_TRACE(row);
        const std::vector<int> set = columns(row);
        ASSERT_FALSE(set.empty()) << "one stroke from the lowest row to the highest";
        EXPECT_LE(set.size(), 2u) << "no bar like a 3's";
        // Row r must equal the row as far from the top as r is from the bottom, so the lowest is
        // compared with the highest.
        EXPECT_EQ(set, columns(k_glyphHeight - 1 - row)) << "the top half mirrors the bottom";
        // Columns are collected from left to right, so front is the leftmost pixel of the row and
        // back the rightmost.
        leftmost = std::min(leftmost, set.front());
        rightmost = std::max(rightmost, set.back());
    }
    EXPECT_EQ(columns(middle).back(), rightmost);          // the point
    EXPECT_EQ(columns(0).front(), leftmost);               // the hooks
    // Even the leftmost pixel of the middle row lies to the right of all those in row 1.
    EXPECT_GT(columns(middle).front(), columns(1).back()); // the point stands out of the stem
    EXPECT_GE(rightmost - leftmost, 4);
}

TEST_F(DebugDrawTest, ScreenTextInAWindowWithoutAreaDrawsNothing)
{
    // One size without height and one without width, so that neither side alone lets the text
    // through.
    const int sizes[][2] = {{1280, 0}, {0, 720}};
    for (const auto& size : sizes)
    {
        fakegl::SetWindowSize(size[0], size[1]);
        draw.DrawScreenText(5, 15, "hidden");
    }
    EXPECT_TRUE(fakegl::Get().texts.empty());
    // Giving up on the text must not leave a pushed matrix behind.
    EXPECT_EQ(fakegl::StackDepth(GL_PROJECTION), 1);
}

TEST_F(DebugDrawTest, OverlongTextIsCutAtTheBufferEnd)
{
    // Four times the buffer for the screen text, and eight times for the world text, which prints
    // it twice.
    const std::string longText(4 * k_textBufferSize, 'w');
    draw.DrawScreenText(5, 30, "%s", longText.c_str());
    draw.DrawWorldText({0, 0}, "%s%s", longText.c_str(), longText.c_str());

    ASSERT_EQ(fakegl::Get().texts.size(), 2u);
    for (const fakegl::Text& text : fakegl::Get().texts)
    {
        // One less than the buffer size, because the last place is taken by the terminating zero.
        EXPECT_EQ(text.text, std::string(k_textBufferSize - 1, 'w'));
    }
}

// Eight metres across 800 pixels make 100 pixels a metre, so the world point (2, 3) is at pixel
// (200, 300), counted from the bottom left as GL does.
TEST_F(DebugDrawTest, WorldTextSitsAtTheWorldPointInGreenAndLeavesTheMatricesAlone)
{
    fakegl::SetWindowSize(800, 600);
    glViewport(0, 0, 800, 600);
    glMatrixMode(GL_PROJECTION);
    gluOrtho2D(0.0, 8.0, 0.0, 6.0);
    glMatrixMode(GL_MODELVIEW);

    draw.DrawWorldText({2.0f, 3.0f}, "body %d", 7);

    ASSERT_EQ(fakegl::Get().texts.size(), 1u);
    const fakegl::Text& text = fakegl::Get().texts[0];
    EXPECT_EQ(text.text, "body 7");
    EXPECT_NEAR(text.windowX, 200.0, 1e-9);
    EXPECT_NEAR(text.windowY, 300.0, 1e-9);
    ExpectColor(text.color, 0.5f, 0.9f, 0.5f, 1.0f);
    // The right bound of the world projection is still in place, so the text was positioned
    // through the caller's view and did not replace it.
    EXPECT_EQ(fakegl::OrthoOf(GL_PROJECTION).right, 8.0);
    EXPECT_EQ(fakegl::StackDepth(GL_PROJECTION), 1);
    EXPECT_EQ(fakegl::StackDepth(GL_MODELVIEW), 1);
}

} // namespace
