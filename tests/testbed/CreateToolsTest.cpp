// The create tools through the shell's own input handlers: what each tool makes of clicks and
// drags, the grid, the refusals of shapes Box2D would not take, one undo step per creation, and
// that what a tool made reads back from the world's text.

#include "CreateTools.h"
#include "Inspector.h"
#include "ShellFixture.h"
#include "Timeline.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

/// The world of `text` as the library reads it.
struct Reread
{
    // The constructor body runs once both members exist, so the world read from the text goes
    // straight into the owning pointer; whether that pointer is null is what ExpectReadsBack
    // checks first.
    explicit Reread(const std::string& text) : reader(false)
    {
        // Drops whatever the reader reports, so the outcome is judged from the world alone.
        reader.SetMessageHandler([](const WorldJsonMessage&) {});
        world.reset(reader.StringToWorld(text));
    }
    // Declared before the world, so it is destroyed after it: members go in reverse order.
    WorldJsonSerializer reader;
    std::unique_ptr<b2World> world;
};

// Drives the shell through the global handlers and reads results back from g_test, g_inspector and
// g_settings. Positions are given relative to the view's centre and turned into whole pixels, as a
// real mouse would report them.
class CreateToolsTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        g_settings.createGrid = 1; // clicks land on exact grid points
    }
    // The tests compare UndoDepth() with plain counts such as 1, 3 or 5, so steps in the global
    // inspector must not carry over from one test to the next.
    void TearDown() override
    {
        g_inspector.Reset();
        fakegl::Get().modifiers = 0;
        ShellTest::TearDown();
    }

    /// World point `offset` from the view's centre, where the tests click.
    static b2Vec2 At(float x, float y) { return g_settings.viewCenter + b2Vec2(x, y); }
    // The handlers take whole pixels. Rounding here keeps the error within half a pixel on each
    // axis, where the int casts in the callers would cut off up to a whole one; the grid then
    // takes the click back to the exact point.
    static b2Vec2 Pixel(const b2Vec2& p)
    {
        const b2Vec2 pixel = WorldToPixel(p);
        return b2Vec2(std::round(pixel.x), std::round(pixel.y));
    }
    // Leaves the button down, so each use needs a matching Release.
    void Press(const b2Vec2& p)
    {
        const b2Vec2 pixel = Pixel(p);
        HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, int(pixel.x), int(pixel.y));
    }
    void Release(const b2Vec2& p)
    {
        const b2Vec2 pixel = Pixel(p);
        HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, int(pixel.x), int(pixel.y));
    }
    void Click(const b2Vec2& p)
    {
        Press(p);
        Release(p);
    }
    // One motion event goes straight to the end point, and the release comes at that same pixel.
    void Drag(const b2Vec2& from, const b2Vec2& to)
    {
        Press(from);
        const b2Vec2 pixel = Pixel(to);
        HandleMouseMotion(int(pixel.x), int(pixel.y));
        Release(to);
    }

    /// The bodies of the world but the test's anchor, newest first.
    std::vector<b2Body*> Bodies() const
    {
        // Box2D puts a new body at the head of its list, which is what gives the newest-first
        // order that Newest relies on. The list is gathered afresh on each call, so it follows
        // creations and undos.
        std::vector<b2Body*> bodies;
        for (b2Body* b = g_test->World()->GetBodyList(); b != nullptr; b = b->GetNext())
        {
            if (b != g_test->AnchorBody())
            {
                bodies.push_back(b);
            }
        }
        return bodies;
    }
    // Null when there is no body but the anchor, so tests assert the body count before they use
    // the result.
    b2Body* Newest() const { return Bodies().empty() ? nullptr : Bodies().front(); }

    /// A made body reads back from the world's text with its fixture.
    void ExpectReadsBack()
    {
        // The expected body count leaves out the anchor, so the text must leave it out too. A
        // failed ASSERT here ends this helper but not the test that called it.
        Reread back(g_test->WorldText(nullptr));
        ASSERT_NE(back.world, nullptr);
        EXPECT_EQ(back.world->GetBodyCount(), int(Bodies().size()));
        EXPECT_EQ(back.world->GetJointCount(), g_test->World()->GetJointCount());
    }
};

// The body's first fixture must be a polygon, since the cast is unchecked. The points come back in
// world coordinates, in the order the shape stores them.
std::vector<b2Vec2> PolygonPoints(const b2Body* body)
{
    const auto* polygon = static_cast<const b2PolygonShape*>(body->GetFixtureList()->GetShape());
    std::vector<b2Vec2> points;
    for (int32 i = 0; i < polygon->m_count; ++i)
    {
        points.push_back(body->GetWorldPoint(polygon->m_vertices[i]));
    }
    return points;
}

/// The size of a box (x by y), a circle's radius, an edge's length.
b2Vec2 SizeOf(const b2Body* body)
{
    const b2Shape* shape = body->GetFixtureList()->GetShape();
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
        // The radius fills both components, so a table row for a circle repeats it, as in {2.5,
        // 2.5}.
        return b2Vec2(shape->m_radius, shape->m_radius);
    case b2Shape::e_edge:
    {
        const auto* edge = static_cast<const b2EdgeShape*>(shape);
        return b2Vec2((edge->m_vertex2 - edge->m_vertex1).Length(), 0.0f);
    }
    case b2Shape::e_polygon:
    {
        // Box2D widens a polygon's bounds by b2_polygonRadius on every side, so twice that comes
        // off each dimension: a 1 m box measures 1 + 2r - 2r = 1. The result is the box's own size
        // while the body is not rotated.
        b2AABB box;
        shape->ComputeAABB(&box, body->GetTransform(), 0);
        return box.upperBound - box.lowerBound - 2.0f * b2Vec2(b2_polygonRadius, b2_polygonRadius);
    }
    case b2Shape::e_chain:
    case b2Shape::e_typeCount:
        break;
    }
    return b2Vec2_zero;
}

} // namespace

// The cases share one world and one undo history, so each is measured against the counts taken
// just before it, and the five bodies left at the end are then undone one at a time.
TEST_F(CreateToolsTest, EachShapeToolMakesItsShapeFromAClickOrADragAsOneUndoStep)
{
    struct Case
    {
        const char* what;
        unsigned char key;
        std::vector<b2Vec2> clicks; ///< clicks, or a drag from the first to the second point
        bool drag;
        b2Shape::Type shape;
        b2BodyType type;
        b2Vec2 position; ///< from the view's centre
        b2Vec2 size;
    };
    // A dragged box spans its two corners: (0, 0) to (2, -1) gives centre (1, -0.5) and size 2 by
    // 1. A dragged circle runs from centre to rim: (1.5, 2) is 2.5 m away, the radius. An edge
    // takes two clicks and its body sits midway between them.
    const Case cases[] = {
        {"box click",
         'b',
         {{1.0f, 2.0f}},
         false,
         b2Shape::e_polygon,
         b2_dynamicBody,
         {1.0f, 2.0f},
         {1.0f, 1.0f}},
        {"box drag",
         'b',
         {{0.0f, 0.0f}, {2.0f, -1.0f}},
         true,
         b2Shape::e_polygon,
         b2_dynamicBody,
         {1.0f, -0.5f},
         {2.0f, 1.0f}},
        {"circle click",
         'c',
         {{-1.0f, 1.0f}},
         false,
         b2Shape::e_circle,
         b2_dynamicBody,
         {-1.0f, 1.0f},
         {0.5f, 0.5f}},
        {"circle drag",
         'c',
         {{0.0f, 0.0f}, {1.5f, 2.0f}},
         true,
         b2Shape::e_circle,
         b2_dynamicBody,
         {0.0f, 0.0f},
         {2.5f, 2.5f}},
        {"edge",
         'e',
         {{-2.0f, -1.0f}, {2.0f, -1.0f}},
         false,
         b2Shape::e_edge,
         b2_staticBody,
         {0.0f, -1.0f},
         {4.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HandleKey(c.key);
        const size_t before = Bodies().size();
        const int undo = g_inspector.UndoDepth();
        if (c.drag)
        {
            Drag(At(c.clicks[0].x, c.clicks[0].y), At(c.clicks[1].x, c.clicks[1].y));
        }
        else
        {
            for (const b2Vec2& p : c.clicks)
            {
                Click(At(p.x, p.y));
            }
        }
        ASSERT_EQ(Bodies().size(), before + 1);
        b2Body* body = Newest();
        EXPECT_EQ(body->GetType(), c.type);
        EXPECT_EQ(body->GetFixtureList()->GetShape()->GetType(), c.shape);
        EXPECT_EQ(body->GetFixtureList()->GetDensity(), k_createDensity);
        EXPECT_EQ(body->GetFixtureList()->GetFriction(), k_createFriction);
        // A body created static does not start awake in Box2D, so the edge is expected asleep and
        // the others awake.
        EXPECT_EQ(body->IsAwake(), c.type == b2_dynamicBody);
        const b2Vec2 position = body->GetPosition() - At(0.0f, 0.0f);
        EXPECT_NEAR(position.x, c.position.x, 1e-4f);
        EXPECT_NEAR(position.y, c.position.y, 1e-4f);
        EXPECT_NEAR(SizeOf(body).x, c.size.x, 1e-4f);
        EXPECT_NEAR(SizeOf(body).y, c.size.y, 1e-4f);
        EXPECT_EQ(g_inspector.UndoDepth(), undo + 1);
        ExpectReadsBack();
        // The key is a toggle. Without this press the second box case would switch the tool off
        // instead of on.
        HandleKey(c.key); // no tool
    }
    // Every creation undoes on its own.
    for (size_t n = std::size(cases); n > 0; --n)
    {
        ASSERT_TRUE(g_inspector.Undo(g_test));
        EXPECT_EQ(Bodies().size(), n - 1);
    }
}

TEST_F(CreateToolsTest, TheBodyTypeOfTheSectionAndTheGridApply)
{
    g_settings.createBodyType = b2_staticBody;
    HandleKey('b');
    // The grid is turned off after the tool is chosen, and the click that follows must still go by
    // the new setting.
    g_settings.createGrid = 0;
    const b2Vec2 off = At(0.3f, 0.1f);
    Click(off);
    ASSERT_EQ(Bodies().size(), 1u);
    EXPECT_EQ(Newest()->GetType(), b2_staticBody);
    // Off the grid: where the pixel is, within a pixel.
    const float pixel = (ScreenToWorld(1, 0) - ScreenToWorld(0, 0)).x;
    EXPECT_NEAR(Newest()->GetPosition().x, off.x, pixel);
    // With a 0.25 m grid 0.3 would land on 0.25, so this shows that no snapping took place.
    EXPECT_NE(Newest()->GetPosition().x, std::round(off.x / 0.25f) * 0.25f);

    g_settings.createGrid = 1;
    // The step is changed through the returned reference. At 0.5 m the offset 2.2 is 4.4 steps and
    // goes to 2.0; at 0.25 m it would be 8.8 steps and go to 2.25, so the expected point tells the
    // two apart.
    CreateGridSize() = 0.5f;
    Click(At(2.2f, 0.1f)); // the grid point nearest is 2 m right of the centre (0, 20)
    EXPECT_EQ(Newest()->GetPosition(), At(2.0f, 0.0f));
}

TEST_F(CreateToolsTest, APolygonIsTheHullOfItsPointsEndedByReturnTheFirstPointOrTheEighth)
{
    HandleKey('g');
    // A square with a point inside: the hull drops it.
    for (const b2Vec2 p : {b2Vec2(0, 0), b2Vec2(2, 0), b2Vec2(1, 0.5f), b2Vec2(2, 2), b2Vec2(0, 2)})
    {
        Click(At(p.x, p.y));
    }
    // Until the polygon is ended its points are merely held: all five are kept, the inner one too,
    // and the world has no new body.
    EXPECT_EQ(CreatePoints().size(), 5u);
    EXPECT_TRUE(Bodies().empty());
    HandleKey(13); // Return
    ASSERT_EQ(Bodies().size(), 1u);
    EXPECT_EQ(PolygonPoints(Newest()).size(), 4u);
    // The middle of the hull, not the mean of the clicks: the five points average (1, 0.9) because
    // of the inner one.
    EXPECT_EQ(Newest()->GetPosition(), At(1.0f, 1.0f));
    EXPECT_EQ(g_inspector.UndoDepth(), 1);
    ExpectReadsBack();

    // A click on the first point ends a triangle.
    for (const b2Vec2 p : {b2Vec2(4, 0), b2Vec2(6, 0), b2Vec2(5, 2), b2Vec2(4, 0)})
    {
        // The tool stays active after a polygon is made, so these clicks begin the next one. The
        // fourth repeats the first point and closes the shape without becoming a vertex.
        Click(At(p.x, p.y));
    }
    ASSERT_EQ(Bodies().size(), 2u);
    EXPECT_EQ(PolygonPoints(Newest()).size(), 3u);
    EXPECT_TRUE(CreatePoints().empty());

    // The eighth point ends an octagon by itself.
    for (int i = 0; i < b2_maxPolygonVertices; ++i)
    {
        // Puts the points about 2 m from a centre 5 m below the view's, each on the 0.25 m grid:
        // at 45 degrees 8 * 0.707 = 5.66 rounds to 6, giving 1.5 m. The rounded points still form
        // a convex octagon, so the hull keeps all eight.
        const float angle = 2.0f * b2_pi * float(i) / float(b2_maxPolygonVertices);
        Click(At(std::round(8.0f * std::cos(angle)) * 0.25f,
                 -5.0f + std::round(8.0f * std::sin(angle)) * 0.25f));
    }
    ASSERT_EQ(Bodies().size(), 3u);
    EXPECT_EQ(PolygonPoints(Newest()).size(), size_t(b2_maxPolygonVertices));
    EXPECT_EQ(g_inspector.UndoDepth(), 3);
}

TEST_F(CreateToolsTest, AChainEndsOpenOnReturnAndClosesOnItsFirstPoint)
{
    HandleKey('n');
    for (const b2Vec2 p : {b2Vec2(-3, -2), b2Vec2(0, -3), b2Vec2(3, -2)})
    {
        Click(At(p.x, p.y));
    }
    HandleKey(13);
    ASSERT_EQ(Bodies().size(), 1u);
    EXPECT_EQ(Newest()->GetType(), b2_staticBody);
    // A chain has one child per segment, so three points left open give two.
    EXPECT_EQ(Newest()->GetFixtureList()->GetShape()->GetChildCount(), 2); // open: 3 points
    ExpectReadsBack();

    for (const b2Vec2 p : {b2Vec2(-1, 1), b2Vec2(1, 1), b2Vec2(0, 3), b2Vec2(-1, 1)})
    {
        Click(At(p.x, p.y));
    }
    ASSERT_EQ(Bodies().size(), 2u);
    // Closing adds the segment from the last point back to the first, hence three children for
    // three distinct points.
    EXPECT_EQ(Newest()->GetFixtureList()->GetShape()->GetChildCount(), 3); // a loop of 3
    EXPECT_EQ(g_inspector.UndoDepth(), 2);
    ExpectReadsBack();
}

TEST_F(CreateToolsTest, ShapesBox2DWouldNotTakeAreRefusedWithALineAndNoUndoStep)
{
    struct Case
    {
        const char* what;
        unsigned char key;
        std::vector<b2Vec2> clicks;
        bool drag;
        const char* says;
        // Off for the repeated points: the refused click leaves two accepted points pending, and
        // Return would go on to end the shape, while the line under test is the one from the
        // click.
        bool end = true; ///< Return after the clicks
    };
    const Case cases[] = {
        {"flat box", 'b', {{0, 0}, {2, 0}}, true, "Not created: a box"},
        {"edge without length", 'e', {{1, 1}, {1, 1}}, false, "Not created: an edge"},
        {"polygon on a line", 'g', {{0, 0}, {1, 0}, {2, 0}}, false, "Not created: a polygon"},
        {"chain of one point", 'n', {{0, 0}}, false, "Not created: a chain"},
        {"repeated chain point",
         'n',
         {{0, 0}, {1, 0}, {1, 0}},
         false,
         "Not added: the chain",
         false},
        {"repeated polygon point",
         'g',
         {{0, 0}, {1, 0}, {0, 0}},
         false,
         "Not added: the polygon",
         false},
        {"box beyond the limits",
         'b',
         {{0, 0}},
         false,
         "Not created: body 0: \"position\" 2100 is outside"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // At() follows viewCenter, so moving the view makes the click at (0, 0) land at x = 2100;
        // the projection has to be applied again for pixels to map there. The view is not moved
        // back in the loop, so this case has to stay last in the table.
        if (std::string(c.what) == "box beyond the limits")
        {
            g_settings.viewCenter = b2Vec2(2100.0f, 0.0f);
            ApplyProjection();
        }
        HandleKey(c.key);
        if (c.drag)
        {
            Drag(At(c.clicks[0].x, c.clicks[0].y), At(c.clicks[1].x, c.clicks[1].y));
        }
        else
        {
            for (const b2Vec2& p : c.clicks)
            {
                Click(At(p.x, p.y));
            }
        }
        if (c.end)
        {
            HandleKey(13);
        }
        EXPECT_TRUE(Bodies().empty());
        EXPECT_EQ(g_inspector.UndoDepth(), 0);
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test; the rest of the line may vary.
        EXPECT_EQ(StatusLine().rfind(c.says, 0), 0u) << StatusLine();
        HandleKey(c.key); // no tool, nothing begun
        EXPECT_TRUE(CreatePoints().empty());
    }
}

TEST_F(CreateToolsTest, AToolKeyTogglesTheToolAndOnlyItsKeysLeaveTheTest)
{
    // Without gravity the box made below stays where it was clicked, so the later click at the
    // same point still hits it.
    g_test->World()->SetGravity(b2Vec2_zero);
    HandleKey('b');
    EXPECT_EQ(ActiveCreateTool(), CreateTool::e_box);
    EXPECT_NE(CreateToolLine().find("box"), std::string::npos);
    // Another tool's key switches straight to that tool; it takes the active tool's own key to
    // leave none.
    HandleKey('c');
    EXPECT_EQ(ActiveCreateTool(), CreateTool::e_circle);
    HandleKey('c');
    EXPECT_EQ(ActiveCreateTool(), CreateTool::e_none);
    EXPECT_TRUE(CreateToolLine().empty());
    HandleKey('a');
    // The whole event list is compared, so this also shows that the tool keys pressed before did
    // not reach the test.
    EXPECT_EQ(RecordingTest::s_events, std::vector<std::string>{"key a"});

    // Without a tool a left click drags again: a press on a body makes nothing.
    HandleKey('b');
    Click(At(0.0f, 0.0f));
    HandleKey('b');
    ASSERT_EQ(Bodies().size(), 1u);
    // Forgets what came before, so that the list below holds just the events of the next click.
    RecordingTest::s_events.clear();
    Click(At(0.0f, 0.0f));
    EXPECT_EQ(Bodies().size(), 1u);
    EXPECT_EQ(RecordingTest::s_events, (std::vector<std::string>{"down", "mouse up"}));
}

TEST_F(CreateToolsTest, EachJointKindJoinsTheTwoClickedBodiesAsOneUndoStep)
{
    // The bodies must stay where they were made, as their positions are compared exactly and the
    // same two points are clicked for every kind.
    g_test->World()->SetGravity(b2Vec2_zero);
    struct Case
    {
        CreateJointKind kind;
        b2JointType type;
    };
    // Distance and rope both become an e_distanceJoint and are told apart by their least length
    // further down. The gear needs joints to work on and has its own test.
    const Case cases[] = {
        {CreateJointKind::e_revolute, e_revoluteJoint},
        {CreateJointKind::e_weld, e_weldJoint},
        {CreateJointKind::e_distance, e_distanceJoint},
        {CreateJointKind::e_prismatic, e_prismaticJoint},
        {CreateJointKind::e_wheel, e_wheelJoint},
        {CreateJointKind::e_rope, e_distanceJoint},
        {CreateJointKind::e_pulley, e_pulleyJoint},
        {CreateJointKind::e_friction, e_frictionJoint},
        {CreateJointKind::e_motor, e_motorJoint},
    };
    // Two boxes 3 m apart; the clicks are 0.25 m right of each one's centre.
    HandleKey('b');
    Click(At(0.0f, 0.0f));
    Click(At(3.0f, 1.0f));
    HandleKey('j');
    // A 0.25 m offset is still inside the 1 m boxes and on the grid, yet off their centres, so an
    // anchor put at the click can be told from one put at the body's centre.
    const b2Vec2 pa = At(0.25f, 0.0f);
    const b2Vec2 pb = At(3.25f, 1.0f);
    // The unit vector from the first click to the second: (3, 1) over its length 3.162, about
    // (0.949, 0.316).
    const b2Vec2 line = (1.0f / (pb - pa).Length()) * (pb - pa);
    for (const Case& c : cases)
    {
        // The kind's number is used as an index, so the table of kinds must keep the order of the
        // enum.
        SCOPED_TRACE(CreateJointKinds()[size_t(c.kind)].name);
        g_settings.createJointKind = int(c.kind);
        const int undo = g_inspector.UndoDepth();
        Click(pa);
        Click(pb);
        ASSERT_EQ(g_test->World()->GetJointCount(), 1) << StatusLine();
        b2Joint* joint = g_test->World()->GetJointList();
        EXPECT_EQ(joint->GetType(), c.type);
        // The body clicked first becomes body A and the second body B.
        EXPECT_EQ(joint->GetBodyA()->GetPosition(), At(0.0f, 0.0f));
        EXPECT_EQ(joint->GetBodyB()->GetPosition(), At(3.0f, 1.0f));
        EXPECT_EQ(g_inspector.UndoDepth(), undo + 1);
        const auto near = [](const b2Vec2& a, const b2Vec2& b) { return (a - b).Length() < 1e-4f; };
        switch (c.kind)
        {
        case CreateJointKind::e_revolute:
        case CreateJointKind::e_weld:
        case CreateJointKind::e_friction:
            // These kinds have one shared anchor, at the second click.
            EXPECT_TRUE(near(joint->GetAnchorA(), pb));
            EXPECT_TRUE(near(joint->GetAnchorB(), pb));
            break;
        case CreateJointKind::e_distance:
        case CreateJointKind::e_rope:
        {
            EXPECT_TRUE(near(joint->GetAnchorA(), pa));
            EXPECT_TRUE(near(joint->GetAnchorB(), pb));
            auto* distance = static_cast<b2DistanceJoint*>(joint);
            EXPECT_NEAR(distance->GetMaxLength(), (pb - pa).Length(), 1e-4f);
            // Box2D keeps a rope's least length at b2_linearSlop.
            EXPECT_NEAR(distance->GetMinLength(),
                        c.kind == CreateJointKind::e_rope ? b2_linearSlop : (pb - pa).Length(),
                        1e-4f);
            break;
        }
        case CreateJointKind::e_prismatic:
            EXPECT_TRUE(near(joint->GetAnchorB(), pb));
            // The axis is stored in body A's frame; it can be compared with the world direction
            // because the boxes are not rotated.
            EXPECT_TRUE(near(static_cast<b2PrismaticJoint*>(joint)->GetLocalAxisA(), line));
            break;
        case CreateJointKind::e_wheel:
            EXPECT_TRUE(near(joint->GetAnchorB(), At(3.0f, 1.0f))); // the wheel's centre
            EXPECT_TRUE(near(static_cast<b2WheelJoint*>(joint)->GetLocalAxisA(), line));
            break;
        case CreateJointKind::e_pulley:
        {
            auto* pulley = static_cast<b2PulleyJoint*>(joint);
            // Both ground anchors hang at one height, measured from the second click, each
            // straight above its own click.
            const float top = pb.y + k_createPulleyHeight;
            EXPECT_TRUE(near(pulley->GetGroundAnchorA(), b2Vec2(pa.x, top)));
            EXPECT_TRUE(near(pulley->GetGroundAnchorB(), b2Vec2(pb.x, top)));
            EXPECT_TRUE(near(joint->GetAnchorA(), pa));
            break;
        }
        case CreateJointKind::e_motor:
            // The offset is body B's position seen from body A, centre to centre, so the clicks'
            // own offsets play no part.
            EXPECT_TRUE(near(static_cast<b2MotorJoint*>(joint)->GetLinearOffset(), b2Vec2(3, 1)));
            break;
        case CreateJointKind::e_gear:
            break;
        }
        ExpectReadsBack();
        // Takes the joint away again, so the next case can expect exactly one joint in the world.
        ASSERT_TRUE(g_inspector.Undo(g_test));
        EXPECT_EQ(g_test->World()->GetJointCount(), 0);
    }
}

TEST_F(CreateToolsTest, AGearJoinsTheRevoluteJointsOfTheTwoClickedBodies)
{
    g_test->World()->SetGravity(b2Vec2_zero);
    HandleKey('b');
    // The body type is read at each click, so it can change while the box tool stays active: a
    // static ground first, then two dynamic wheels.
    g_settings.createBodyType = b2_staticBody;
    Click(At(0.0f, -3.0f));
    g_settings.createBodyType = b2_dynamicBody;
    Click(At(-2.0f, 0.0f));
    Click(At(2.0f, 0.0f));
    HandleKey('j');
    g_settings.createJointKind = int(CreateJointKind::e_gear);
    // Neither wheel has a revolute joint yet, so there is nothing for a gear to couple and the
    // pair is refused.
    Click(At(-2.0f, 0.0f));
    Click(At(2.0f, 0.0f));
    EXPECT_EQ(StatusLine().rfind("Not created: a gear", 0), 0u) << StatusLine();
    EXPECT_EQ(g_test->World()->GetJointCount(), 0);

    // A revolute joint from the ground to each wheel, then the gear between the wheels.
    g_settings.createJointKind = int(CreateJointKind::e_revolute);
    for (const float x : {-2.0f, 2.0f})
    {
        // The ground is clicked first so that it becomes body A and the wheel body B, the order
        // Box2D's gear joint expects of the joints it couples.
        Click(At(0.0f, -3.0f));
        Click(At(x, 0.0f));
    }
    ASSERT_EQ(g_test->World()->GetJointCount(), 2);
    g_settings.createJointKind = int(CreateJointKind::e_gear);
    Click(At(-2.0f, 0.0f));
    Click(At(2.0f, 0.0f));
    ASSERT_EQ(g_test->World()->GetJointCount(), 3) << StatusLine();
    // The newest joint heads the list. Its type is asserted before anything specific to a gear is
    // called on it.
    auto* gear = static_cast<b2GearJoint*>(g_test->World()->GetJointList());
    ASSERT_EQ(gear->GetType(), e_gearJoint);
    EXPECT_EQ(gear->GetJoint1()->GetBodyB()->GetPosition(), At(-2.0f, 0.0f));
    EXPECT_EQ(gear->GetJoint2()->GetBodyB()->GetPosition(), At(2.0f, 0.0f));
    ExpectReadsBack();
    // One undo removes the gear and leaves the two revolute joints it coupled.
    ASSERT_TRUE(g_inspector.Undo(g_test));
    EXPECT_EQ(g_test->World()->GetJointCount(), 2);
}

TEST_F(CreateToolsTest, TheHelpOverlayListsEveryToolByItsKey)
{
    const std::vector<std::string> lines = HelpLines(*g_test);
    for (const char* key : {"b", "c", "g", "e", "n", "j", "Return"})
    {
        SCOPED_TRACE(key);
        // The space after the key keeps a short key such as "b" from matching a line for a longer
        // key name that starts with the same letter.
        const std::string start = std::string("  ") + key + " ";
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& line)
                                { return line.rfind(start, 0) == 0; }));
    }
}

class CreateToolsAtThePastTest : public ProgramStartTest
{
protected:
    void TearDown() override
    {
        ProgramStartTest::TearDown();
        // The timeline is reached through free functions and belongs to no fixture, so the frames
        // run and the position sought here are cleared for later tests.
        ResetTimeline();
    }
};

TEST_F(CreateToolsAtThePastTest, ChoosingAToolAtAPastFrameLeavesTheFrameOnScreen)
{
    for (int frame = 0; frame < 30; ++frame)
    {
        RunHeadlessFrame();
    }
    SeekTimeline(10);
    HandleKey('b');
    // One more frame has to run, since a tool choice that resumed play would show itself as the
    // shown frame moving on.
    RunHeadlessFrame();
    EXPECT_EQ(ActiveCreateTool(), CreateTool::e_box);
    EXPECT_FALSE(GetTimelineSpan().live);
    EXPECT_EQ(GetTimelineSpan().shown, 10);
}

TEST_F(CreateToolsTest, TwoClicksWhereTwoPlanksOverlapJoinThemThere)
{
    // A bridge's planks, each overlapping the next by 0.5 m, hinged where they overlap.
    g_test->World()->SetGravity(b2Vec2_zero);
    HandleKey('b');
    for (const float x : {0.0f, 2.0f, 4.0f})
    {
        // Planks 2.5 m long start 2 m apart, covering 0 to 2.5, 2 to 4.5 and 4 to 6.5. From the
        // second on, the drag begins on the previous plank's lower edge and must still make a new
        // box.
        Drag(At(x, 0.0f), At(x + 2.5f, 0.5f));
    }
    HandleKey('j');
    for (const float x : {2.25f, 4.25f})
    {
        // Both clicks hit the same point, in the middle of the overlap (2 to 2.5, then 4 to 4.5).
        // The second has to pick the other plank, or the joint would have one body at both ends.
        Click(At(x, 0.25f));
        Click(At(x, 0.25f));
    }
    ASSERT_EQ(g_test->World()->GetJointCount(), 2) << StatusLine();
    for (b2Joint* joint = g_test->World()->GetJointList(); joint != nullptr;
         joint = joint->GetNext())
    {
        EXPECT_EQ(joint->GetType(), e_revoluteJoint);
        EXPECT_NE(joint->GetBodyA(), joint->GetBodyB());
        const float x = joint->GetAnchorA().x - At(0.0f, 0.0f).x;
        EXPECT_TRUE(std::abs(x - 2.25f) < 1e-4f || std::abs(x - 4.25f) < 1e-4f) << x;
        // The planks either side of the hinge.
        EXPECT_NEAR(
            std::abs(joint->GetBodyA()->GetPosition().x - joint->GetBodyB()->GetPosition().x), 2.0f,
            1e-4f);
    }
    // Three planks and two joints, one step each.
    EXPECT_EQ(g_inspector.UndoDepth(), 5);
    ExpectReadsBack();
}
