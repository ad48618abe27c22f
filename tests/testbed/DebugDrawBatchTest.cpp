// The debug drawing gathered into vertex arrays between BeginBatch and EndBatch: the same
// triangles and segments as the calls one by one, in an order that keeps every pixel, without
// what lies outside the view, and GL left as the calls one by one leave it.

#include "DebugDraw.h"
#include "FakeGl.h"
#include "TestProbe.h"

#include <gtest/gtest.h>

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
    bool blend;

    // Floats are compared exactly, so a batch has to pass on the very same coordinates and
    // colours. The blend flag takes no part: atoms that differ only in blending count as equal.
    bool operator==(const Atom& o) const
    {
        return fill == o.fill && vertices == o.vertices && r == o.r && g == o.g && b == o.b &&
               a == o.a;
    }
};

// GoogleTest finds this operator through the argument's namespace and uses it to print the atoms
// when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Atom& atom)
{
    out << (atom.fill ? "triangle" : "segment");
    for (const auto& v : atom.vertices)
    {
        out << " (" << v.first << ", " << v.second << ")";
    }
    return out << " colour " << atom.r << " " << atom.g << " " << atom.b << " " << atom.a;
}

// Takes the atom's vertices from the primitive by index and its colour from the first index alone.
// The list must not be empty and each index must lie within the primitive.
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
    // Reducing the modes to triangles and segments makes a fan comparable with a triangle array,
    // and a loop with a line array. Points fall through to the default case and are left out.
    std::vector<Atom> atoms;
    for (const fakegl::Primitive& p : fakegl::Get().primitives)
    {
        const size_t n = p.vertices.size();
        switch (p.mode)
        {
        case GL_TRIANGLE_FAN:
            // A fan of n vertices gives n - 2 triangles around vertex 0: a square becomes (0, 1,
            // 2) and (0, 2, 3). Writing the test as i + 1 < n avoids the unsigned wrap that n - 1
            // would have at n = 0.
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
        case GL_LINE_LOOP:
            // The modulo closes the loop: with 4 vertices the last segment runs from 3 back to 0.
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
        default:
            break;
        }
    }
    return atoms;
}

// Keeps the relative order of the atoms it picks. Comparing fills and outlines apart lets a batch
// move all fills ahead of all outlines while the order within each kind is still checked.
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

// Gives each test a known view, so that positions in metres translate into pixels and into inside
// or outside. The helpers run one scene both ways on the same DebugDraw and return comparable
// atoms.
class DebugDrawBatchTest : public FakeGlTest
{
protected:
    /// A 200x200 pixel viewport showing x and y from -10 to 10: 10 pixels a metre.
    void SetUp() override
    {
        // The base class has to go first: its reset restores identity matrices, and gluOrtho2D
        // multiplies onto the current one.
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
        // Leaves an empty recording, so that a following Batched call returns only what the batch
        // drew.
        fakegl::Get().primitives.clear();
        return atoms;
    }

    // Reads the recording after EndBatch, because shapes may still be waiting in the arrays until
    // then. It returns all that is recorded, so tests call OneByOne before it.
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
    // The corners run counter-clockwise from the lower left, so corners 0 and 2 are the ends of a
    // diagonal.
    return {{x - h, y - h}, {x + h, y - h}, {x + h, y + h}, {x - h, y + h}};
}

// No shape touches another, so drawing every fill before every outline changes no pixel and one
// call of each kind is enough.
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

    EXPECT_EQ(draw.BatchDrawCalls(), 2u);
    ASSERT_EQ(fakegl::Get().primitives.size(), 2u);
    EXPECT_EQ(fakegl::Get().primitives[0].mode, static_cast<GLenum>(GL_TRIANGLES));
    EXPECT_TRUE(fakegl::Get().primitives[0].blend);
    EXPECT_EQ(fakegl::Get().primitives[0].blendSrc, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(fakegl::Get().primitives[0].blendDst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(fakegl::Get().primitives[1].mode, static_cast<GLenum>(GL_LINES));
    // Both lists have to match in order as well as content, since a batch may regroup the two
    // kinds but not shuffle either.
    EXPECT_EQ(Only(batched, true), Only(expected, true));
    EXPECT_EQ(Only(batched, false), Only(expected, false));
}

// Square one covers -2 to 2 and square two -1 to 3, so the second fill covers part of the first
// outline. Drawn ahead of that outline, it would leave the line on top and change the picture.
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
    // A square is 2 triangles and 4 segments, so the first six atoms are the whole first square,
    // in the same order both ways.
    EXPECT_EQ(std::vector<Atom>(batched.begin(), batched.begin() + 6),
              std::vector<Atom>(expected.begin(), expected.begin() + 6));
    // Two fill calls and two outline calls: the overlap splits the batch once, and the third
    // square joins the second group.
    EXPECT_EQ(draw.BatchDrawCalls(), 4u);
    // The second square's fill comes after every segment of the first one's outline.
    const Atom& secondFill = expected[6];
    // Atom 6 is the first triangle of the second square. If the batch lacks it, the position stays
    // 0 and the check below fails.
    size_t secondFillAt = 0;
    for (size_t i = 0; i < batched.size(); ++i)
    {
        secondFillAt = batched[i] == secondFill ? i : secondFillAt;
    }
    EXPECT_GT(secondFillAt, 5u) << order.size();
}

// The squares reach 1 m from their centre, so the nearest edge decides. At x = 11.25 it is at
// 10.25, just past the 10.2 limit, and the shape is dropped. At y = 11.1 it is at 10.1, outside
// the view but within the margin, and the shape is kept.
TEST_F(DebugDrawBatchTest, ShapesWhollyOutsideTheViewAreLeftOutAndShapesAcrossItsEdgeKept)
{
    struct Case
    {
        const char* name;
        b2Vec2 center;
        bool drawn;
    };
    // The view is x, y in [-10, 10]; the margin is k_batchPixelMargin pixels (0.2 m).
    const Case cases[] = {
        {"inside", {0.0f, 0.0f}, true},
        {"across the right edge", {10.5f, 0.0f}, true},
        {"just outside the margin, right", {11.25f, 0.0f}, false},
        {"within the margin, top", {0.0f, 11.1f}, true},
        {"far below", {0.0f, -50.0f}, false},
        {"outside left", {-12.0f, 3.0f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fakegl::Get().primitives.clear();
        // The culled count adds up over batches, so it starts again for each case to make the 7
        // below exact.
        draw.ResetCounts();
        const std::vector<b2Vec2> square = Square(c.center.x, c.center.y, 1.0f);
        draw.BeginBatch();
        draw.DrawSolidPolygon(square.data(), 4, b2Color(1.0f, 1.0f, 1.0f));
        // The circle and the diagonal span the same box as the square, so all three kinds of shape
        // should share one outcome.
        draw.DrawCircle(c.center, 1.0f, b2Color(1.0f, 1.0f, 1.0f));
        draw.DrawSegment(square[0], square[2], b2Color(1.0f, 1.0f, 1.0f));
        draw.EndBatch();
        EXPECT_EQ(!Atoms().empty(), c.drawn);
        if (!c.drawn)
        {
            EXPECT_EQ(draw.CulledCount(), 7u); // fill, its 4 outline segments, circle, segment
        }
    }
}

// Code that draws after a flush inherits blending and colour from GL, so both must end as direct
// calls would leave them. A solid shape ends with blending off and its full outline colour, even
// when it is culled. An outline alone leaves blending as it found it.
TEST_F(DebugDrawBatchTest, FlushLeavesBlendingOffAndTheLastColourAsTheCallsOneByOneDo)
{
    const std::vector<b2Vec2> inView = Square(0.0f, 0.0f, 1.0f);
    const std::vector<b2Vec2> outOfView = Square(50.0f, 0.0f, 1.0f);
    struct Case
    {
        const char* name;
        std::function<void(DebugDraw&)> scene;
        bool blendAfter;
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
        // Starting with blending on and a colour that no case expects shows which state the batch
        // really changed.
        glEnable(GL_BLEND);
        glColor4f(0.1f, 0.1f, 0.1f, 0.25f);
        draw.BeginBatch();
        c.scene(draw);
        // State is checked after Flush and before EndBatch, so the results belong to the flush
        // itself.
        draw.Flush();
        EXPECT_EQ(fakegl::Get().blend, c.blendAfter);
        EXPECT_FLOAT_EQ(fakegl::Get().color.r, c.r);
        EXPECT_FLOAT_EQ(fakegl::Get().color.a, 1.0f);
        // Client arrays left switched on would be read by a later array draw, so both must be off
        // again.
        EXPECT_FALSE(fakegl::Get().vertexArray);
        EXPECT_FALSE(fakegl::Get().colorArray);
        draw.EndBatch();
    }
}

// Points and text are not gathered, so shapes drawn earlier must reach GL before them or they
// would end up on top.
TEST_F(DebugDrawBatchTest, TextAndPointsDrawTheBatchOutFirst)
{
    const std::vector<b2Vec2> square = Square(0.0f, 0.0f, 1.0f);
    draw.BeginBatch();
    draw.DrawSolidPolygon(square.data(), 4, b2Color(1.0f, 0.0f, 0.0f));
    draw.DrawPoint({0.0f, 0.0f}, 5.0f, b2Color(0.0f, 0.0f, 1.0f));
    draw.DrawSolidPolygon(square.data(), 4, b2Color(0.0f, 1.0f, 0.0f));
    // The first square's fill and outline and the point make three.
    EXPECT_EQ(fakegl::Get().primitives.size(), 3u); // the second square is still gathered
    draw.DrawScreenText(5, 15, "over the scene");
    // Text is recorded apart from the primitives, so the two added here are the second square's
    // fill and outline.
    EXPECT_EQ(fakegl::Get().primitives.size(), 5u);
    draw.EndBatch();

    const std::vector<fakegl::Primitive>& drawn = fakegl::Get().primitives;
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[2].mode, static_cast<GLenum>(GL_POINTS));
    EXPECT_FLOAT_EQ(drawn[2].pointSize, 5.0f);
    // Fills use half the shape's colour, so a green of 1 arrives as 0.5. This tells the second
    // square's fill from the red first one.
    EXPECT_FLOAT_EQ(drawn[3].vertices[0].color.g, 0.5f); // the second fill, after the point
    EXPECT_FLOAT_EQ(fakegl::Get().pointSize, 1.0f);
    EXPECT_EQ(fakegl::TextStrings(), std::vector<std::string>{"over the scene"});
}

// World x and y no longer line up with the window's axes here, so the batch must fall back to
// plain order. The complete lists are compared, without Only, because even fills and outlines may
// not be regrouped.
TEST_F(DebugDrawBatchTest, UnderARotatedViewNothingIsCulledAndTheOrderIsKept)
{
    glMatrixMode(GL_MODELVIEW);
    // Column-major: the first column sends x to y and the second sends y to -x, a turn of 90
    // degrees counter-clockwise.
    const GLdouble quarterTurn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    fakegl::Get().modelview.back() = fakegl::Matrix{};
    std::copy(std::begin(quarterTurn), std::end(quarterTurn),
              fakegl::Get().modelview.back().begin());
    const auto scene = [](DebugDraw& d)
    {
        const std::vector<b2Vec2> a = Square(-5.0f, -5.0f, 1.0f);
        // At x = 500 this square is out of view under either orientation, yet it still has to be
        // drawn.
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

// Covers reuse of a finished picture: when the same run of drawing comes again, its pixels are
// read back once and later copied in place of drawing the shapes.
class DebugDrawPictureTest : public DebugDrawBatchTest
{
protected:
    void SetUp() override
    {
        // The version is set after the base set-up, because the reset in there puts it back to
        // 1.4, which keeps no pictures.
        DebugDrawBatchTest::SetUp();
        fakegl::Get().glVersion = "2.1";
    }

    /// One frame's drawing over the cleared viewport: a square at x and a circle.
    void Frame(float x, bool textFirst = false)
    {
        // Primitives, array draws and rectangles are counted per frame. The read-back count is
        // left alone and keeps growing, which is why the tests expect running totals for it.
        fakegl::Get().primitives.clear();
        fakegl::Get().drawArraysCount = 0;
        fakegl::Get().rectCount = 0;
        draw.BeginBatch(true);
        if (textFirst)
        {
            draw.DrawScreenText(5, 30, "****PAUSED****");
        }
        const std::vector<b2Vec2> square = Square(x, 0.0f, 1.0f);
        draw.DrawSolidPolygon(square.data(), 4, b2Color(1.0f, 0.5f, 0.0f));
        // The circle overlaps the square, so the picture has to hold shapes whose order matters.
        draw.DrawSolidCircle({x + 0.5f, 0.5f}, 1.0f, {1.0f, 0.0f}, b2Color(0.0f, 0.5f, 1.0f));
        draw.DrawScreenText(5, 15, "title");
        draw.EndBatch();
    }
};

// A new run is drawn, its first repeat is drawn and read back, and later repeats are copied. Any
// change starts this over, be it a moved shape or text added before the shapes. The last step
// repeats the run stored at step six and is drawn all the same, so a picture is not taken up again
// once another run has replaced it.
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
        // A copy begins with one filled rectangle, so the count is 1 for a copied frame and 0 for
        // a drawn one.
        EXPECT_EQ(fakegl::Get().rectCount, step.copied ? 1 : 0);
        // Text comes after the shapes either way, and GL is left as the calls leave it.
        EXPECT_EQ(fakegl::TextStrings().back(), "title");
        EXPECT_FALSE(fakegl::Get().blend);
        // A depth of 0 means every attribute push has had its pop, on the copying path too.
        EXPECT_EQ(fakegl::Get().attribDepth, 0);
    }
}

// Four equal frames are enough to tell: a run fit for a picture would be read back on the second
// and copied from the third.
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
        // Flush ends the run here, in place of the closing text that Frame draws.
        draw.Flush();
        EXPECT_GT(fakegl::Get().drawArraysCount, 0);
        EXPECT_EQ(fakegl::Get().readPixelsCount, 0);
        EXPECT_EQ(fakegl::Get().rectCount, 0);
        draw.EndBatch();
    }
    EXPECT_EQ(draw.PictureCopies(), 0u);
}

// The same shapes under another projection cover other pixels, so the picture stored by the second
// frame must not be used for the third.
TEST_F(DebugDrawPictureTest, AnotherViewOrAContextWithoutPicturesDrawsTheShapes)
{
    Frame(0.0f);
    Frame(0.0f);
    glMatrixMode(GL_PROJECTION);
    // Without this the new bounds would multiply onto the old ones instead of replacing them.
    glLoadIdentity();
    gluOrtho2D(-20.0, 20.0, -20.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    Frame(0.0f);
    EXPECT_GT(fakegl::Get().drawArraysCount, 0);
    EXPECT_EQ(draw.PictureCopies(), 0u);

    // The version changes before this object's first batch. Three equal frames would reach a copy
    // if pictures were kept, so drawing in each of them shows that they are not.
    DebugDraw old;
    fakegl::Get().glVersion = "1.5";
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

} // namespace
