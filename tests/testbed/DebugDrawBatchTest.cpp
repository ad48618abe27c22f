// The debug drawing gathered into vertex arrays between BeginBatch and EndBatch: the same
// triangles and segments as the calls one by one, in an order that keeps every pixel, without
// what lies outside the view, and GL left as the calls one by one leave it.

#include "DebugDraw.h"
#include "FakeGl.h"
#include "TestProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{

/// One triangle or segment as GL rasterises it, with its first vertex's colour.
struct Atom
{
    // True for a triangle with three vertices, false for a segment with two.
    bool fill;
    std::vector<std::pair<float, float>> vertices;
    float r, g, b, a;
    // Carried over from the primitive but not compared by operator==, so two atoms that differ
    // only in blending count as equal.
    bool blend;

    // Floats are compared exactly and vertices in order: the batch has to pass on the same
    // coordinates and colours as the calls one by one, and a triangle started at another corner
    // counts as a different one.
    bool operator==(const Atom& o) const
    {
        return fill == o.fill && vertices == o.vertices && r == o.r && g == o.g && b == o.b &&
               a == o.a;
    }
};

// Picked up by gtest when a comparison fails, so that the message shows coordinates and colour
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Atom& atom)
{
    out << (atom.fill ? "triangle" : "segment");
    for (const auto& v : atom.vertices)
    {
        out << " (" << v.first << ", " << v.second << ")";
    }
    return out << " colour " << atom.r << " " << atom.g << " " << atom.b << " " << atom.a;
}

// Picks the vertices named by the indices out of one recorded primitive. The list must not be
// empty, because its first index also supplies the colour of the whole atom.
Atom MakeAtom(bool fill, const fakegl::Primitive& p, std::initializer_list<size_t> indices)
{
    Atom atom{fill, {}, 0, 0, 0, 0, p.blend};
    for (const size_t i : indices)
    {
        atom.vertices.emplace_back(p.vertices[i].x, p.vertices[i].y);
    }
    const fakegl::Color& c = p.vertices[*indices.begin()].color;
    atom.r = c.r;
    atom.g = c.g;
    atom.b = c.b;
    atom.a = c.a;
    return atom;
}

/// The recording as triangles and segments, in drawing order.
std::vector<Atom> Atoms()
{
    // Different GL modes end up in one common form here, so a fan and a loop from the calls one by
    // one can be compared with the triangle and line lists of a batch.
    std::vector<Atom> atoms;
    for (const fakegl::Primitive& p : fakegl::Get().primitives)
    {
        const size_t n = p.vertices.size();
        switch (p.mode)
        {
        // A fan of n vertices gives n - 2 triangles around vertex 0: a square gives (0, 1, 2) and
        // (0, 2, 3). The bound is written as i + 1 < n because n - 1 would wrap round for an empty
        // fan.
        case GL_TRIANGLE_FAN:
            for (size_t i = 1; i + 1 < n; ++i)
            {
                atoms.push_back(MakeAtom(true, p, {0, i, i + 1}));
            }
            break;
        case GL_TRIANGLES:
            for (size_t i = 0; i + 2 < n; i += 3)
            {
                atoms.push_back(MakeAtom(true, p, {i, i + 1, i + 2}));
            }
            break;
        // The modulo closes the loop: with 4 vertices the segments are 0-1, 1-2, 2-3 and 3-0. An
        // empty loop never reaches the modulo, so there is no division by zero.
        case GL_LINE_LOOP:
            for (size_t i = 0; i < n; ++i)
            {
                atoms.push_back(MakeAtom(false, p, {i, (i + 1) % n}));
            }
            break;
        case GL_LINES:
            for (size_t i = 0; i + 1 < n; i += 2)
            {
                atoms.push_back(MakeAtom(false, p, {i, i + 1}));
            }
            break;
        // Points and the quads behind text yield no atoms, so tests that care about them look at
        // the primitives themselves.
        default:
            break;
        }
    }
    return atoms;
}

// The relative order within the kind survives. Tests use this where the batch may move outlines
// behind later fills but has to keep fills in order among themselves, and outlines likewise.
std::vector<Atom> Only(const std::vector<Atom>& atoms, bool fill)
{
    std::vector<Atom> kept;
    for (const Atom& atom : atoms)
    {
        if (atom.fill == fill)
        {
            kept.push_back(atom);
        }
    }
    return kept;
}

// Draws a scene twice through the same DebugDraw, first call by call for the expected atoms and
// then inside a batch, and lets the tests compare the two lists. OneByOne has to come first,
// because it empties the recording that Batched returns as a whole.
class DebugDrawBatchTest : public FakeGlTest
{
protected:
    /// A 200x200 pixel viewport showing x and y from -10 to 10: 10 pixels a metre.
    void SetUp() override
    {
        FakeGlTest::SetUp();
        glViewport(0, 0, 200, 200);
        glMatrixMode(GL_PROJECTION);
        gluOrtho2D(-10.0, 10.0, -10.0, 10.0);
        glMatrixMode(GL_MODELVIEW);
    }

    /// The atoms `scene` draws one call at a time, and the recording is cleared again.
    std::vector<Atom> OneByOne(const std::function<void(DebugDraw&)>& scene)
    {
        const size_t before = fakegl::Get().primitives.size();
        scene(draw);
        std::vector<Atom> atoms = Atoms();
        atoms.erase(atoms.begin(), atoms.begin() + long(before));
        // Batched returns whatever the recording holds, so nothing of this pass may stay in it.
        fakegl::Get().primitives.clear();
        return atoms;
    }

    // The recording is read after EndBatch, since shapes still gathered have not reached GL before
    // that.
    std::vector<Atom> Batched(const std::function<void(DebugDraw&)>& scene)
    {
        draw.BeginBatch();
        scene(draw);
        draw.EndBatch();
        return Atoms();
    }

    DebugDraw draw;
};

/// Squares of half-size h at (x, y).
std::vector<b2Vec2> Square(float x, float y, float h)
{
    // Counter-clockwise from the lower left corner: h = 1 at the origin gives (-1, -1), (1, -1),
    // (1, 1), (-1, 1). Corners 0 and 2 are therefore opposite ends of a diagonal, which the
    // culling test draws as a segment.
    return {{x - h, y - h}, {x + h, y - h}, {x + h, y + h}, {x - h, y + h}};
}

// With no shape over another, the order between fills and outlines cannot show, so a single
// GL_TRIANGLES call and a single GL_LINES call are enough. They carry 2 + 14 + 2 = 18 triangles,
// and 4 + 17 + 4 + 1 + 2 = 28 segments, the circle's radius and the transform's two axes included.
TEST_F(DebugDrawBatchTest, ApartShapesGoToGlInOneFillAndOneOutlineCallWithTheSamePrimitives)
{
    const auto scene = [](DebugDraw& d)
    {
        const std::vector<b2Vec2> a = Square(-5.0f, -5.0f, 1.0f);
        const std::vector<b2Vec2> b = Square(5.0f, 5.0f, 1.0f);
        d.DrawSolidPolygon(a.data(), 4, b2Color(1.0f, 0.0f, 0.0f));
        d.DrawSolidCircle({5.0f, -5.0f}, 1.0f, {0.0f, 1.0f}, b2Color(0.0f, 1.0f, 0.0f));
        d.DrawSolidPolygon(b.data(), 4, b2Color(0.0f, 0.0f, 1.0f));
        d.DrawSegment({-9.0f, 9.0f}, {-7.0f, 9.0f}, b2Color(0.5f, 0.5f, 0.5f));
        d.DrawTransform(b2Transform(b2Vec2(-5.0f, 5.0f), b2Rot(0.5f)));
    };
    const std::vector<Atom> expected = OneByOne(scene);
    const std::vector<Atom> batched = Batched(scene);

    // One call for the fills and one for the lines, and the recording must agree with the batch's
    // own count.
    EXPECT_EQ(draw.BatchDrawCalls(), 2u);
    ASSERT_EQ(fakegl::Get().primitives.size(), 2u);
    EXPECT_EQ(fakegl::Get().primitives[0].mode, static_cast<GLenum>(GL_TRIANGLES));
    EXPECT_TRUE(fakegl::Get().primitives[0].blend);
    EXPECT_EQ(fakegl::Get().primitives[0].blendSrc, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(fakegl::Get().primitives[0].blendDst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(fakegl::Get().primitives[1].mode, static_cast<GLenum>(GL_LINES));
    // Compared kind by kind, because the batch puts the circle's fill ahead of the first square's
    // outline while the calls one by one do the reverse.
    EXPECT_EQ(Only(batched, true), Only(expected, true));
    EXPECT_EQ(Only(batched, false), Only(expected, false));
}

// The first square covers -2 to 2 and the second -1 to 3, so the second fill hides part of the
// first outline and may not be drawn before it. The third square lies at -9 to -7 and can share
// the second one's calls.
TEST_F(DebugDrawBatchTest, AFillOverAnOutlineGatheredBeforeItIsDrawnAfterThatOutline)
{
    // Each square's fill lies over the outline of the one before; the last is apart from both.
    const auto scene = [](DebugDraw& d)
    {
        const std::vector<b2Vec2> squares[] = {Square(0.0f, 0.0f, 2.0f), Square(1.0f, 1.0f, 2.0f),
                                               Square(-8.0f, -8.0f, 1.0f)};
        for (const std::vector<b2Vec2>& s : squares)
        {
            d.DrawSolidPolygon(s.data(), 4, b2Color(0.8f, 0.4f, 0.2f));
        }
    };
    const std::vector<Atom> expected = OneByOne(scene);
    const std::vector<Atom> batched = Batched(scene);

    // First square's fill and outline; then the second's and third's fills, then their outlines.
    ASSERT_EQ(batched.size(), expected.size());
    const std::vector<Atom> order = {expected[0], expected[1], expected[2], expected[3],
                                     expected[4], expected[5], expected[6]};
    // A square is 2 triangles followed by 4 segments, so atoms 0 to 5 are the whole first square
    // and both ways of drawing agree up to there.
    EXPECT_EQ(std::vector<Atom>(batched.begin(), batched.begin() + 6),
              std::vector<Atom>(expected.begin(), expected.begin() + 6));
    // Fill and outline of the first square, then the fills of the other two together, then their
    // outlines together.
    EXPECT_EQ(draw.BatchDrawCalls(), 4u);
    // The second square's fill comes after every segment of the first one's outline.
    const Atom& secondFill = expected[6];
    // Stays 0 if the atom is not found, which fails the check after the loop as well.
    size_t secondFillAt = 0;
    for (size_t i = 0; i < batched.size(); ++i)
    {
        secondFillAt = batched[i] == secondFill ? i : secondFillAt;
    }
    EXPECT_GT(secondFillAt, 5u) << order.size();
}

// The shapes reach 1 m from their centre and the view is widened by 0.2 m. Centred at x = 11.25 a
// shape begins at 10.25, beyond 10.2, and is dropped; centred at y = 11.1 it begins at 10.1 and is
// kept although none of it is in the view proper.
TEST_F(DebugDrawBatchTest, ShapesWhollyOutsideTheViewAreLeftOutAndShapesAcrossItsEdgeKept)
{
    struct Case
    {
        const char* name;
        b2Vec2 center;
        // Whether part of the shape comes within the view plus its margin.
        bool drawn;
    };
    // The view is x, y in [-10, 10]; the margin is k_batchPixelMargin pixels (0.2 m).
    const Case cases[] = {
        {"inside", {0.0f, 0.0f}, true},
        {"across the left edge", {-10.5f, 0.0f}, true},
        {"across the right edge", {10.5f, 0.0f}, true},
        {"across the bottom edge", {0.0f, -10.5f}, true},
        {"across the top edge", {0.0f, 10.5f}, true},
        {"across the bottom left corner", {-10.9f, -10.9f}, true},
        {"just outside the margin, right", {11.25f, 0.0f}, false},
        {"within the margin, top", {0.0f, 11.1f}, true},
        {"far below", {0.0f, -50.0f}, false},
        {"outside left", {-12.0f, 3.0f}, false},
        {"just outside the margin, left", {-11.25f, 0.0f}, false},
        {"just outside the margin, bottom", {0.0f, -11.25f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fakegl::Get().primitives.clear();
        // The 7 expected below is the count of a single case, so counting starts again for each
        // one.
        draw.ResetCounts();
        const std::vector<b2Vec2> square = Square(c.center.x, c.center.y, 1.0f);
        draw.BeginBatch();
        draw.DrawSolidPolygon(square.data(), 4, b2Color(1.0f, 1.0f, 1.0f));
        draw.DrawCircle(c.center, 1.0f, b2Color(1.0f, 1.0f, 1.0f));
        draw.DrawSegment(square[0], square[2], b2Color(1.0f, 1.0f, 1.0f));
        draw.EndBatch();
        // The fill's two triangles are drawn, with the segments that reach the view, or nothing.
        EXPECT_EQ(Only(Atoms(), true).size(), c.drawn ? 2u : 0u);
        EXPECT_EQ(Atoms().empty(), !c.drawn);
        // Kept shapes are not counted here because they can still lose single segments: the square
        // at (-10.5, 0) has its left side at x = -11.5, outside the margin.
        if (!c.drawn)
        {
            EXPECT_EQ(draw.CulledCount(), 7u); // fill, its 4 outline segments, circle, segment
        }
    }
}

// Code that draws after a Flush inherits GL's state, so the batch must leave what the separate
// calls would have left: a solid shape turns blending off, a plain outline does not touch it, and
// the colour is that of the last call.
TEST_F(DebugDrawBatchTest, FlushLeavesBlendingOffAndTheLastColourAsTheCallsOneByOneDo)
{
    const std::vector<b2Vec2> inView = Square(0.0f, 0.0f, 1.0f);
    const std::vector<b2Vec2> outOfView = Square(50.0f, 0.0f, 1.0f);
    struct Case
    {
        const char* name;
        std::function<void(DebugDraw&)> scene;
        bool blendAfter;
        // Red of the last colour asked for. It differs from case to case, so a colour left by an
        // earlier case cannot pass.
        float r;
    };
    const Case cases[] = {
        {"solid shape",
         [&](DebugDraw& d) {
             d.DrawSolidPolygon(inView.data(), 4, {0.3f, 0, 0});
         },
         false, 0.3f},
        {"solid shape outside the view",
         [&](DebugDraw& d) {
             // Nothing of this square is drawn, yet the call still has to determine the blending
             // and colour left behind.
             d.DrawSolidPolygon(outOfView.data(), 4, {0.4f, 0, 0});
         },
         false, 0.4f},
        {"outline after a solid shape",
         [&](DebugDraw& d)
         {
             d.DrawSolidPolygon(inView.data(), 4, {0.3f, 0, 0});
             d.DrawPolygon(inView.data(), 4, {0.6f, 0, 0});
         },
         false, 0.6f},
        {"outline alone keeps blending on",
         [&](DebugDraw& d) {
             d.DrawPolygon(inView.data(), 4, {0.7f, 0, 0});
         },
         true, 0.7f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts from blending on and a translucent grey, so that a state the flush failed to set,
        // or set when it should not, shows in the checks below.
        glEnable(GL_BLEND);
        glColor4f(0.1f, 0.1f, 0.1f, 0.25f);
        draw.BeginBatch();
        c.scene(draw);
        // Flush draws the gathered shapes out while the batch stays open, and the state is checked
        // at that moment, before EndBatch.
        draw.Flush();
        EXPECT_EQ(fakegl::Get().blend, c.blendAfter);
        EXPECT_FLOAT_EQ(fakegl::Get().color.r, c.r);
        EXPECT_FLOAT_EQ(fakegl::Get().color.a, 1.0f);
        // Client arrays left enabled would make a later glDrawArrays elsewhere read from the
        // batch's pointers.
        EXPECT_FALSE(fakegl::Get().vertexArray);
        EXPECT_FALSE(fakegl::Get().colorArray);
        draw.EndBatch();
    }
}

// Points and text go to GL directly, so whatever was gathered before them has to be drawn first or
// it would cover them. The first square becomes one fill and one line call and the point is the
// third primitive; the text then forces out the second square's two calls and adds its backdrop,
// which makes six.
TEST_F(DebugDrawBatchTest, TextAndPointsDrawTheBatchOutFirst)
{
    const std::vector<b2Vec2> square = Square(0.0f, 0.0f, 1.0f);
    draw.BeginBatch();
    draw.DrawSolidPolygon(square.data(), 4, b2Color(1.0f, 0.0f, 0.0f));
    draw.DrawPoint({0.0f, 0.0f}, 5.0f, b2Color(0.0f, 0.0f, 1.0f));
    draw.DrawSolidPolygon(square.data(), 4, b2Color(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(fakegl::Get().primitives.size(), 3u); // the second square is still gathered
    draw.DrawScreenText(5, 15, "over the scene");
    EXPECT_EQ(fakegl::Get().primitives.size(), 6u); // the second square, the text's backdrop
    draw.EndBatch();

    const std::vector<fakegl::Primitive>& drawn = fakegl::Get().primitives;
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_EQ(drawn[5].mode, static_cast<GLenum>(GL_QUADS));
    EXPECT_EQ(drawn[2].mode, static_cast<GLenum>(GL_POINTS));
    EXPECT_FLOAT_EQ(drawn[2].pointSize, 5.0f);
    // A fill is drawn at half its colour, so the second square's green of 1.0 arrives as 0.5. The
    // first square's green is 0, which tells the two apart.
    EXPECT_FLOAT_EQ(drawn[3].vertices[0].color.g, 0.5f); // the second fill, after the point
    EXPECT_FLOAT_EQ(fakegl::Get().pointSize, 1.0f);
    EXPECT_EQ(fakegl::TextStrings(), std::vector<std::string>{"over the scene"});
}

// The whole lists are compared, not kind by kind: under a rotated view the batch has to keep fill,
// outline, fill, outline as called, even though the two squares are far apart.
TEST_F(DebugDrawBatchTest, UnderARotatedViewNothingIsCulledAndTheOrderIsKept)
{
    glMatrixMode(GL_MODELVIEW);
    // Column by column, as GL stores matrices: (x, y) goes to (-y, x). The far square at (500, 0)
    // lands at (0, 500), well outside the view, and still has to be drawn.
    const GLdouble quarterTurn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    fakegl::Get().modelview.back() = fakegl::Matrix{};
    std::copy(std::begin(quarterTurn), std::end(quarterTurn),
              fakegl::Get().modelview.back().begin());
    const auto scene = [](DebugDraw& d)
    {
        const std::vector<b2Vec2> a = Square(-5.0f, -5.0f, 1.0f);
        const std::vector<b2Vec2> far = Square(500.0f, 0.0f, 1.0f);
        d.DrawSolidPolygon(a.data(), 4, b2Color(1.0f, 0.0f, 0.0f));
        d.DrawSolidPolygon(far.data(), 4, b2Color(0.0f, 0.0f, 1.0f));
    };
    const std::vector<Atom> expected = OneByOne(scene);
    EXPECT_EQ(Batched(scene), expected);
    EXPECT_EQ(draw.CulledCount(), 0u);
}

} // namespace

namespace
{

// Adds a context that reports GL 2.1, where a batch over a cleared viewport can read back the
// picture of a repeated run of shapes and copy it in later frames instead of drawing them.
class DebugDrawPictureTest : public DebugDrawBatchTest
{
protected:
    void SetUp() override
    {
        DebugDrawBatchTest::SetUp();
        fakegl::Get().glVersion = "2.1";
    }

    /// One frame's drawing over the cleared viewport: a square at x and a circle.
    void Frame(float x, bool textFirst = false)
    {
        // Cleared for each frame, so the checks see this frame's work alone. The count of pictures
        // read back is left to run on, because the steps state it as a running total.
        fakegl::Get().primitives.clear();
        fakegl::Get().drawArraysCount = 0;
        fakegl::Get().rectCount = 0;
        // Passing true tells the batch that the viewport has just been cleared, so nothing drawn
        // earlier has to show through a copied picture.
        draw.BeginBatch(true);
        if (textFirst)
        {
            draw.DrawScreenText(5, 30, "****PAUSED****");
        }
        const std::vector<b2Vec2> square = Square(x, 0.0f, 1.0f);
        draw.DrawSolidPolygon(square.data(), 4, b2Color(1.0f, 0.5f, 0.0f));
        // Overlaps the square, so the run contains a fill that must stay above an earlier outline.
        draw.DrawSolidCircle({x + 0.5f, 0.5f}, 1.0f, {1.0f, 0.0f}, b2Color(0.0f, 0.5f, 1.0f));
        draw.DrawScreenText(5, 15, "title");
        draw.EndBatch();
    }
};

// A run is drawn when first seen, drawn and read back when the next frame repeats it, and copied
// from then on. A moved shape, or text added to or taken from the run, starts this over.
TEST_F(DebugDrawPictureTest, TheThirdFrameOfTheSameShapesCopiesThePictureTheSecondStored)
{
    struct Step
    {
        const char* name;
        float x;
        bool textFirst;
        bool drawn;  ///< the shapes went to GL
        int stored;  ///< pictures read back so far
        bool copied; ///< the picture was copied instead
    };
    // The last step draws the same shapes that were stored at the sixth, yet they are drawn anew:
    // another run has been stored since, and the earlier picture is no longer used.
    const Step steps[] = {
        {"first frame", 0.0f, false, true, 0, false},
        {"the same again: drawn and stored", 0.0f, false, true, 1, false},
        {"the same a third time: copied", 0.0f, false, false, 1, true},
        {"and a fourth", 0.0f, false, false, 1, true},
        {"a shape moved", 0.5f, false, true, 1, false},
        {"the moved shapes again: stored", 0.5f, false, true, 2, false},
        {"text before the shapes: another run", 0.5f, true, true, 2, false},
        {"the same text and shapes again: stored", 0.5f, true, true, 3, false},
        {"and then copied, text and all", 0.5f, true, false, 3, true},
        {"without the text: another run", 0.5f, false, true, 3, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        Frame(step.x, step.textFirst);
        EXPECT_EQ(fakegl::Get().drawArraysCount > 0, step.drawn);
        EXPECT_EQ(fakegl::Get().readPixelsCount, step.stored);
        // A copied picture shows up as exactly one rectangle.
        EXPECT_EQ(fakegl::Get().rectCount, step.copied ? 1 : 0);
        // Text comes after the shapes either way, and GL is left as the calls leave it.
        EXPECT_EQ(fakegl::TextStrings().back(), "title");
        EXPECT_FALSE(fakegl::Get().blend);
        // Attributes pushed for storing or copying must be popped again, whichever way the frame
        // went.
        EXPECT_EQ(fakegl::Get().attribDepth, 0);
    }
}

// Four frames are one more than an unchanged run needs to be copied in the test above, so a
// picture wrongly taken here would have shown itself.
TEST_F(DebugDrawPictureTest, ARunEndedForDrawingFromOutsideIsDrawnEveryFrameAndNeverReadBack)
{
    // As the particles test does: shapes, then Flush before its own GL points.
    for (int frame = 0; frame < 4; ++frame)
    {
        SCOPED_TRACE(frame);
        fakegl::Get().drawArraysCount = 0;
        fakegl::Get().rectCount = 0;
        draw.BeginBatch(true);
        draw.DrawScreenText(5, 30, "****PAUSED****");
        const std::vector<b2Vec2> square = Square(0.0f, 0.0f, 1.0f);
        draw.DrawSolidPolygon(square.data(), 4, b2Color(1.0f, 0.5f, 0.0f));
        // Checked right after Flush and before EndBatch, because code drawing from outside needs
        // the shapes in GL at this point.
        draw.Flush();
        EXPECT_GT(fakegl::Get().drawArraysCount, 0);
        EXPECT_EQ(fakegl::Get().readPixelsCount, 0);
        EXPECT_EQ(fakegl::Get().rectCount, 0);
        draw.EndBatch();
    }
    EXPECT_EQ(draw.PictureCopies(), 0u);
}

// A picture fits the view it was taken under. Two equal frames leave one stored, and the third
// would copy it had the projection not changed in between.
TEST_F(DebugDrawPictureTest, AnotherViewOrAContextWithoutPicturesDrawsTheShapes)
{
    Frame(0.0f);
    Frame(0.0f);
    glMatrixMode(GL_PROJECTION);
    // gluOrtho2D multiplies onto the current matrix, so without the reset the new range would be
    // combined with the old one.
    glLoadIdentity();
    gluOrtho2D(-20.0, 20.0, -20.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    Frame(0.0f);
    EXPECT_GT(fakegl::Get().drawArraysCount, 0);
    EXPECT_EQ(draw.PictureCopies(), 0u);

    // A separate object, so that neither the runs nor the picture held by the fixture's own can
    // influence these frames.
    DebugDraw old;
    fakegl::Get().glVersion = "1.5";
    // Three equal frames, the number after which the 2.1 context copies.
    for (int frame = 0; frame < 3; ++frame)
    {
        fakegl::Get().drawArraysCount = 0;
        old.BeginBatch(true);
        const std::vector<b2Vec2> square = Square(0.0f, 0.0f, 1.0f);
        old.DrawSolidPolygon(square.data(), 4, b2Color(1.0f, 0.5f, 0.0f));
        old.EndBatch();
        EXPECT_GT(fakegl::Get().drawArraysCount, 0);
    }
    EXPECT_EQ(fakegl::Get().readPixelsCount, 1); // the first view's second frame only
    EXPECT_EQ(old.PictureCopies(), 0u);
}

// Rows of static and sleeping bodies kept in GPU buffers (DebugDraw::DrawWorld).

/// Window-pixel reach within which a segment drawn before a fill must stay before it: a metre
/// is 10 pixels in these views, and a segment's pixels lie within a pixel of it.
bool Near(const Atom& a, const Atom& b)
{
    // Bounding box as least x, least y, greatest x, greatest y.
    const auto box = [](const Atom& atom)
    {
        float box[4] = {atom.vertices[0].first, atom.vertices[0].second, atom.vertices[0].first,
                        atom.vertices[0].second};
        for (const auto& v : atom.vertices)
        {
            box[0] = std::min(box[0], v.first);
            box[1] = std::min(box[1], v.second);
            box[2] = std::max(box[2], v.first);
            box[3] = std::max(box[3], v.second);
        }
        return std::vector<float>(box, box + 4);
    };
    const std::vector<float> p = box(a);
    const std::vector<float> q = box(b);
    // One and a half pixels at 10 pixels a metre, a little more than a segment's pixels can stray.
    const float reach = 0.15f;
    // The boxes overlap on both axes once widened by the reach. Comparing boxes errs towards near:
    // a slanted segment counts as near a triangle in the empty corner of its box, which makes the
    // order check stricter.
    return p[0] <= q[2] + reach && q[0] <= p[2] + reach && p[1] <= q[3] + reach &&
           q[1] <= p[3] + reach;
}

/// The atoms that reach into the view (x from left to right, y from bottom to top).
std::vector<Atom> InView(const std::vector<Atom>& atoms, const std::array<float, 4>& view)
{
    std::vector<Atom> kept;
    // The view becomes an atom with two opposite corners so that Near can be used on it. {-10, 10,
    // -10, 10} gives (-10, -10) and (10, 10), and atoms up to the reach outside still count.
    Atom box{true, {{view[0], view[2]}, {view[1], view[3]}}, 0, 0, 0, 0, false};
    for (const Atom& atom : atoms)
    {
        if (Near(atom, box))
        {
            kept.push_back(atom);
        }
    }
    return kept;
}

/// The batched atoms are the expected ones, fills in their order, outlines in theirs, and every
/// segment that came before a fill near it still comes before it: the same pixels. With a view,
/// only the atoms that reach into it count.
void ExpectSamePixels(std::vector<Atom> expected, std::vector<Atom> batched,
                      const std::array<float, 4>* view = nullptr)
{
    // Both lists are cut in the same way, because the batch leaves out pieces outside the view
    // that the calls one by one still send.
    if (view != nullptr)
    {
        expected = InView(expected, *view);
        batched = InView(batched, *view);
    }
    ASSERT_EQ(batched.size(), expected.size());
    for (const bool fill : {true, false})
    {
        const std::vector<Atom> a = Only(expected, fill);
        const std::vector<Atom> b = Only(batched, fill);
        // Finding the first difference lets the message name a single pair of atoms instead of
        // printing two long lists.
        const auto differ = std::mismatch(a.begin(), a.end(), b.begin());
        ASSERT_TRUE(differ.first == a.end())
            << "the " << (fill ? "fills" : "outlines") << " differ first at "
            << (differ.first - a.begin()) << ": " << *differ.first << " against " << *differ.second;
    }
    // Will hold the place in the batched list of each expected atom. The nth fill is paired with
    // the nth fill and the nth segment with the nth segment, which the loop above has shown to be
    // equal. Expected fill, line, fill, line against batched fill, fill, line, line gives 0, 2, 1,
    // 3.
    std::vector<size_t> at(expected.size());
    size_t fill = 0;
    size_t line = 0;
    std::vector<size_t> fills;
    std::vector<size_t> lines;
    for (size_t i = 0; i < batched.size(); ++i)
    {
        (batched[i].fill ? fills : lines).push_back(i);
    }
    for (size_t i = 0; i < expected.size(); ++i)
    {
        at[i] = expected[i].fill ? fills[fill++] : lines[line++];
    }
    for (size_t j = 0; j < expected.size(); ++j)
    {
        // Looks at the segments drawn before fill j, and does nothing when j is itself a segment.
        // In the example above, segment 1 is at 2 and fill 2 at 1, which is an error if the two
        // are near each other.
        for (size_t i = 0; expected[j].fill && i < j; ++i)
        {
            if (!expected[i].fill && Near(expected[i], expected[j]))
            {
                ASSERT_LT(at[i], at[j]) << expected[i] << " must stay under " << expected[j];
            }
        }
    }
}

// Compares a Box2D world drawn directly with the same world drawn in a batch, where runs of static
// and sleeping bodies are gathered into rows and kept between frames. The world holds a pointer to
// draw, which belongs to the base class and therefore outlives it.
class DebugDrawRetainedTest : public DebugDrawBatchTest
{
protected:
    void SetUp() override
    {
        DebugDrawBatchTest::SetUp();
        fakegl::Get().glVersion = "2.1";
        world.SetDebugDraw(&draw);
        // Box2D draws just the kinds that are flagged, so without the shape bit the world would
        // come out empty.
        draw.SetFlags(b2Draw::e_shapeBit | b2Draw::e_jointBit);
    }

    b2Body* Add(b2BodyType type, const b2Vec2& position, const b2Shape& shape, bool awake)
    {
        b2BodyDef def;
        def.type = type;
        def.position = position;
        def.awake = awake;
        b2Body* body = world.CreateBody(&def);
        // The fixture keeps its own copy of the shape, so callers may pass local shapes and reuse
        // them for many bodies.
        body->CreateFixture(&shape, 1.0f);
        return body;
    }

    // Asleep unless asked otherwise, because rows are made of bodies at rest. The slight turn of
    // 0.3 radians gives the boxes slanted edges.
    b2Body* AddBox(const b2Vec2& position, float half, bool awake = false)
    {
        b2PolygonShape box;
        box.SetAsBox(half, half, b2Vec2(0.0f, 0.0f), 0.3f);
        return Add(b2_dynamicBody, position, box, awake);
    }

    /// The atoms of the world drawn one call at a time under the view in force.
    std::vector<Atom> OneByOneWorld()
    {
        // Emptied before and after, so the expected atoms contain no earlier batch and the next
        // batch contains none of them.
        fakegl::Get().primitives.clear();
        draw.DrawWorld(&world);
        std::vector<Atom> atoms = Atoms();
        fakegl::Get().primitives.clear();
        return atoms;
    }

    // Leaves the recording in place, so a test can still inspect the primitives of this frame.
    std::vector<Atom> BatchedWorld(bool overClearedViewport = false)
    {
        fakegl::Get().primitives.clear();
        draw.BeginBatch(overClearedViewport);
        draw.DrawWorld(&world);
        draw.EndBatch();
        return Atoms();
    }

    // Changes the projection and the stored bounds together. ExpectSamePixels is given those
    // bounds, and with the two apart it would compare the wrong part of the world.
    void View(float left, float right, float bottom, float top)
    {
        view = {left, right, bottom, top};
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(left, right, bottom, top);
        glMatrixMode(GL_MODELVIEW);
    }

    // No gravity, and no test here steps the world, so bodies stay where and as they were put.
    b2World world{b2Vec2(0.0f, 0.0f)};
    // Left, right, bottom, top, matching the projection set up by the base fixture.
    std::array<float, 4> view{-10.0f, 10.0f, -10.0f, 10.0f};
};

TEST_F(DebugDrawRetainedTest, SleepingRowsDrawTheWorldsOwnPrimitivesInAnOrderThatKeepsItsPixels)
{
    // Sleeping boxes overlapping in pairs, an awake one among them, every other kind of shape
    // and body, and a static ground under them all (the world lists the last made first).
    b2PolygonShape ground;
    ground.SetAsBox(9.0f, 0.5f, b2Vec2(0.0f, -8.0f), 0.0f);
    Add(b2_staticBody, {0.0f, 0.0f}, ground, false);
    for (int i = 0; i < 80; ++i)
    {
        // Boxes 0.3 wide stand 0.22 apart and climb by 0.1, so neighbours overlap until the height
        // drops back after the seventh. Their fills and outlines therefore cannot be reordered
        // freely.
        AddBox({-9.0f + 0.22f * float(i), -7.0f + 0.1f * float(i % 7)}, 0.15f);
        if (i == 40)
        {
            // Made between box 40 and box 41, so it falls between them in the world's list too and
            // splits the sleeping bodies into two rows.
            AddBox({-9.0f + 0.22f * float(i) + 0.1f, -7.0f}, 0.15f, true); // over its neighbours
        }
    }
    b2CircleShape circle;
    circle.m_radius = 0.4f;
    b2EdgeShape edge;
    // The two middle points are the edge itself; the outer two are neighbours that Box2D uses for
    // smooth collision.
    edge.SetOneSided({-1.0f, 0.0f}, {-0.5f, 0.0f}, {0.5f, 0.0f}, {1.0f, 0.0f});
    const b2Vec2 points[] = {{0.0f, 0.0f}, {1.0f, 0.5f}, {2.0f, 0.0f}, {3.0f, 1.0f}};
    b2ChainShape chain;
    chain.CreateChain(points, 4, {-1.0f, 0.0f}, {4.0f, 1.0f});
    for (int i = 0; i < 40; ++i)
    {
        const b2Vec2 at(-8.0f + 0.4f * float(i), 2.0f + float(i % 3));
        const b2Shape* shapes[] = {&circle, &edge, &chain};
        Add(b2_dynamicBody, at, *shapes[i % 3], false);
    }
    Add(b2_kinematicBody, {5.0f, 5.0f}, circle, false);
    Add(b2_dynamicBody, {6.0f, 6.0f}, circle, false)->SetEnabled(false);

    // Without buffers under 1.4 and with them under 2.1, the pixels must be the same.
    for (const char* version : {"1.4", "2.1"})
    {
        SCOPED_TRACE(version);
        // A new object for each version, so no rows are carried over and the count of builds
        // starts at zero.
        DebugDraw fresh;
        world.SetDebugDraw(&fresh);
        fresh.SetFlags(draw.GetFlags());
        fakegl::Get().glVersion = version;
        fakegl::Get().primitives.clear();
        fresh.DrawWorld(&world);
        const std::vector<Atom> expected = Atoms();
        fakegl::Get().primitives.clear();
        fresh.BeginBatch();
        fresh.DrawWorld(&world);
        fresh.EndBatch();
        ExpectSamePixels(expected, Atoms());
        EXPECT_EQ(fresh.RetainedBuilds(), 2u); // the rows either side of the awake box
        bool fromBuffers = false;
        for (const fakegl::Primitive& p : fakegl::Get().primitives)
        {
            fromBuffers = fromBuffers || p.fromBuffers;
        }
        EXPECT_EQ(fromBuffers, std::string(version) == "2.1");
        EXPECT_FALSE(fakegl::Get().blend);
    }
    // The object made in the loop is gone by now, so the world must not go on pointing at it.
    world.SetDebugDraw(&draw);
}

TEST_F(DebugDrawRetainedTest, APanOrAZoomDrawsTheKeptRowAgainAndAChangedBodyGathersItAnew)
{
    std::vector<b2Body*> boxes;
    for (int i = 0; i < 80; ++i)
    {
        // Eight columns and ten rows 2 m apart, so at first no box touches another.
        boxes.push_back(AddBox({-8.0f + 2.0f * float(i % 8), -8.0f + 2.0f * float(i / 8)}, 0.6f));
    }
    struct Step
    {
        const char* name;
        std::function<void()> change;
        size_t builds; ///< rows gathered so far
        int uploads;   ///< glBufferData calls so far
    };
    // Gathering a row costs four uploads: 4 for the first, 8 after it is gathered anew, 16 once
    // two rows replace it. Moving the view adds none, since the kept vertices are in world
    // coordinates and the projection does the rest.
    const Step steps[] = {
        {"first frame", [] {}, 1, 4},
        {"panned", [this] { View(-9.0f, 11.0f, -10.5f, 9.5f); }, 1, 4},
        {"zoomed out", [this] { View(-20.0f, 20.0f, -20.0f, 20.0f); }, 1, 4},
        {"zoomed in", [this] { View(-5.0f, 5.0f, -5.0f, 5.0f); }, 1, 4},
        {"a sleeping box moved",
         [&] {
             // Box 10 goes from (-4, -6) to a place on top of box 36 at the origin, so the row
             // gathered anew also has an overlap whose order matters.
             boxes[10]->SetTransform({0.3f, 0.3f}, 1.0f);
         },
         2, 8},
        {"a box woken: two rows around it", [&] { boxes[40]->SetAwake(true); }, 4, 16},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Made before either drawing, so both show the same world under the same view.
        step.change();
        const std::vector<Atom> expected = OneByOneWorld();
        ExpectSamePixels(expected, BatchedWorld(), &view);
        EXPECT_EQ(draw.RetainedBuilds(), step.builds);
        EXPECT_EQ(fakegl::Get().bufferUploads, step.uploads);
        // Four buffers a row. After the box has moved the count is still 4, so the buffers of the
        // row it replaced have been released.
        EXPECT_EQ(fakegl::BufferCount(), step.builds == 4 ? 8u : 4u); // the rows drawn last
    }
    // The woken box is drawn with the others of its row around it as they were.
    for (b2Body* box : boxes)
    {
        world.DestroyBody(box);
    }
    // One frame of the emptied world, after which no buffer may be left.
    BatchedWorld();
    EXPECT_EQ(fakegl::BufferCount(), 0u);
}

// The rows follow the same course as loose shapes: gathered and drawn in the first frame, drawn
// and read back in the second, copied in the third.
TEST_F(DebugDrawRetainedTest,
       AnUnchangedRowOverTheClearedViewportIsCopiedFromItsPictureByTheThirdFrame)
{
    for (int i = 0; i < 40; ++i)
    {
        AddBox({-8.0f + 0.4f * float(i), 0.0f}, 0.15f);
    }
    for (int frame = 0; frame < 3; ++frame)
    {
        BatchedWorld(true);
    }
    EXPECT_EQ(draw.RetainedBuilds(), 1u);
    EXPECT_EQ(fakegl::Get().readPixelsCount, 1);
    EXPECT_EQ(draw.PictureCopies(), 1u);
    // The recording holds the last frame alone, and a copied picture contains no triangles or
    // segments.
    EXPECT_TRUE(Atoms().empty());
    View(-9.0f, 11.0f, -10.0f, 10.0f);
    EXPECT_FALSE(BatchedWorld(true).empty()); // panned: drawn from the row again
    EXPECT_EQ(draw.RetainedBuilds(), 1u);
}

// The same forty boxes form a row in the test above, so an empty result here comes from the world
// having no debug draw set.
TEST_F(DebugDrawRetainedTest, AWorldThatDrawsThroughNoDebugDrawDrawsNothing)
{
    // As the particles test does around the world's own drawing, to draw in colours of its own.
    for (int i = 0; i < 40; ++i)
    {
        AddBox({-8.0f + 0.4f * float(i), 0.0f}, 0.15f);
    }
    world.SetDebugDraw(nullptr);
    EXPECT_TRUE(BatchedWorld().empty());
    EXPECT_EQ(draw.RetainedBuilds(), 0u);
}

TEST_F(DebugDrawRetainedTest, RowPiecesOutsideTheViewAreLeftOutAndPiecesAcrossEachEdgeKept)
{
    // 800 small boxes on a ring around the view's edge, which the row's chunks cross.
    for (int i = 0; i < 800; ++i)
    {
        // The ring runs inside the view at its corners and outside along its sides: at 45 degrees
        // a box is at (9.9, 9.9), at 0 degrees at (14, 0).
        const float angle = 2.0f * b2_pi * float(i) / 800.0f;
        AddBox({14.0f * std::cos(angle), 14.0f * std::sin(angle)}, 0.1f);
    }
    b2PolygonShape wide;
    wide.SetAsBox(0.5f, 0.5f);
    // Centres 0.2 m beyond each edge with a half-size of 0.5, so 0.3 m of each box shows in the
    // view.
    const b2Vec2 across[] = {{-10.2f, 0.0f}, {10.2f, 0.0f}, {0.0f, -10.2f}, {0.0f, 10.2f}};
    for (const b2Vec2& at : across)
    {
        Add(b2_staticBody, at, wide, false);
    }
    const std::vector<Atom> batched = BatchedWorld();
    EXPECT_GT(draw.CulledCount(), 0u);
    for (const b2Vec2& at : across)
    {
        SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
        bool found = false;
        for (const Atom& atom : batched)
        {
            // A wide box's corners are 0.5 from its centre on both axes, and the ring passes more
            // than 3 m away from these places, so a fill starting within 0.6 must belong to the
            // wide box.
            found = found || (atom.fill && std::fabs(atom.vertices[0].first - at.x) < 0.6f &&
                              std::fabs(atom.vertices[0].second - at.y) < 0.6f);
        }
        EXPECT_TRUE(found);
    }
}

} // namespace
