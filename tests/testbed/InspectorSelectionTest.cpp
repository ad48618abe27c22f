// Several bodies selected at once, and the handles of a body selected alone: what selects
// them, what moving, turning and deleting them does, the shape and anchor edits the reader
// takes or refuses, names, and undo keeping the saved file's order.

#include "Inspector.h"
#include "InspectorRunFixture.h"
#include "Recording.h"
#include "Shell.h"
#include "ShellFixture.h"
#include "TempFolder.h"
#include "TestProbe.h"

#include <json/json.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace
{

// Used where a click should find a body by its outline. The handle lookups below pass their own,
// mostly smaller, distances because a handle is a single point.
constexpr float k_tol = 0.05f; ///< how near an edge must pass for a click, m

/// The world of `text` as the library reads it.
struct Reread
{
    // Parses at once and hands the world to the unique_ptr. The bodies, fixtures and joints the
    // reader returns point into that world, so they may be used only while this object lives.
    explicit Reread(const std::string& text) : reader(false)
    {
        // Set before the text is read, so that messages raised during the reading are swallowed as
        // well.
        reader.SetMessageHandler([](const WorldJsonMessage&) {});
        world.reset(reader.StringToWorld(text));
    }
    b2Body* Body(size_t i) const { return reader.ReadBodies().at(i); }

    // Declared before the world because members are destroyed in reverse order: the world goes
    // first, while the reader that refers to its bodies still exists.
    WorldJsonSerializer reader;
    std::unique_ptr<b2World> world;
};

// Turns a saved world into a tree in which single members can be replaced and the rest compared.
// Text that does not parse is recorded as a failure without stopping the test, so the caller then
// gets whatever value was filled in.
Json::Value Parsed(const std::string& text)
{
    Json::Value value;
    std::istringstream in(text);
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors;
    return value;
}

b2Body* AddCircle(TestProbe& test, const b2Vec2& position, float radius)
{
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position = position;
    b2Body* body = test.World()->CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = radius;
    // CreateFixture copies the shape, so the local one may go out of scope. The density of 1 gives
    // the body a mass of pi times the radius squared.
    body->CreateFixture(&circle, 1.0f);
    return body;
}

/// A static closed chain around the square of corners (±2, ±2) about `position`.
b2Body* AddLoop(TestProbe& test, const b2Vec2& position)
{
    // The type is left at its default, which is static, so the zero density of the chain below
    // does no harm.
    b2BodyDef def;
    def.position = position;
    b2Body* body = test.World()->CreateBody(&def);
    // Counter-clockwise from the lower left. CreateLoop stores five points for these four, the
    // fifth being the first again, and takes its ghost points from the neighbours across the seam.
    const b2Vec2 corners[] = {{-2.0f, -2.0f}, {2.0f, -2.0f}, {2.0f, 2.0f}, {-2.0f, 2.0f}};
    b2ChainShape loop;
    loop.CreateLoop(corners, 4);
    body->CreateFixture(&loop, 0.0f);
    return body;
}

// Two inspectors are in play. Tests that call methods directly use the fixture's own one, while
// events sent through ApplyInspectorEvent act on g_inspector, so selections and undo steps of one
// do not show up in the other.
class InspectorSelectionTest : public FakeGlTest
{
protected:
    using Selection = std::vector<b2Body*>;

    void TearDown() override
    {
        // Tests that send events leave g_inspector holding bodies of this fixture's world, which
        // dies with the fixture, so it is emptied before the next test starts.
        g_inspector.Reset();
        FakeGlTest::TearDown();
    }

    /// The handle of the selected body at world point p.
    ShapeHandle HandleNear(const b2Vec2& p)
    {
        // When no handle lies within 1 cm the expectation fails but the test goes on with a
        // default handle, so look at this failure first when a later move is refused.
        ShapeHandle handle;
        EXPECT_TRUE(inspector.HandleAt(&test, p, 0.01f, handle)) << p.x << " " << p.y;
        return handle;
    }

    TestProbe test;
    Inspector inspector;
};

TEST_F(InspectorSelectionTest, CtrlShiftClicksAddAndTakeOutAndARectangleAddsWhatLiesWhollyInside)
{
    b2Body* ground = test.AddGround();
    b2Body* a = test.AddBox({0.0f, 1.0f}, 0.5f);
    b2Body* b = test.AddBox({3.0f, 1.0f}, 0.5f);
    b2Body* c = test.AddBox({10.0f, 1.0f}, 0.5f);

    inspector.SelectAt(&test, {0.0f, 1.0f}, k_tol);
    EXPECT_EQ(inspector.Selection(), Selection({a}));
    // A toggled body goes to the end of the selection, so a stays first.
    EXPECT_TRUE(inspector.ToggleAt(&test, {3.0f, 1.0f}, k_tol));
    EXPECT_EQ(inspector.Selection(), Selection({a, b}));
    EXPECT_TRUE(inspector.ToggleAt(&test, {0.0f, 1.0f}, k_tol));
    EXPECT_EQ(inspector.Selection(), Selection({b})); // taken out: b is first now
    // A click that hits nothing returns false and leaves the selection as it was, unlike a plain
    // click on empty space, which clears it.
    EXPECT_FALSE(inspector.ToggleAt(&test, {-30.0f, 20.0f}, k_tol));
    EXPECT_EQ(inspector.Selection(), Selection({b}));

    // Wholly inside: a and b (b once); not the ground it touches, nor c that it cuts.
    inspector.SelectInRectangle(&test, {10.2f, 1.8f}, {-1.0f, 0.2f});
    // The corners were given right and top first, so their order does not matter. The box c spans
    // x from 9.5 to 10.5 and is cut at 10.2. The body b keeps its place and a is appended behind
    // it.
    EXPECT_EQ(inspector.Selection(), Selection({b, a}));
    // The boxes start at y = 0.5, above this rectangle's top of 0.1, so the ground is the one body
    // it can add. The others remain because a rectangle adds and does not replace.
    inspector.SelectInRectangle(&test, {-60.0f, -3.0f}, {60.0f, 0.1f});
    EXPECT_EQ(inspector.Selection(), Selection({b, a, ground}));
    EXPECT_EQ(inspector.Selected(), b);
    EXPECT_TRUE(inspector.Handles(&test).empty()); // handles only for a body alone

    // A plain Ctrl + click selects one again; a destroyed body leaves the selection.
    inspector.SelectAt(&test, {10.0f, 1.0f}, k_tol);
    EXPECT_EQ(inspector.Selection(), Selection({c}));
    inspector.ToggleAt(&test, {0.0f, 1.0f}, k_tol);
    test.World()->DestroyBody(c);
    inspector.Follow(&test);
    EXPECT_EQ(inspector.Selection(), Selection({a}));
}

TEST_F(InspectorSelectionTest, ADragOnAnySelectedBodyMovesThemAllAsOneUndoStep)
{
    b2Body* a = test.AddBox({0.0f, 1.0f}, 0.5f);
    // Static on purpose: a drag moves bodies whatever their type.
    b2Body* b = test.AddBox({3.0f, 1.0f}, 0.5f, b2_staticBody);
    b2Body* c = test.AddBox({10.0f, 1.0f}, 0.5f);
    const std::string before = test.WorldText(nullptr);
    inspector.Select(&test, a);
    inspector.ToggleAt(&test, {3.0f, 1.0f}, k_tol);

    // Pressed on b, the second body: both stay selected and move with the pointer.
    inspector.PressAt(&test, {3.25f, 1.125f}, false, 0.01f);
    // Offsets count from the press point, not from the body's centre: the pointer ends (2, 1) away
    // from (3.25, 1.125), so a goes from (0, 1) to (2, 2) and b from (3, 1) to (5, 2). The
    // coordinates are exact in binary, which is why the positions can be compared with EXPECT_EQ.
    inspector.DragTo(&test, {4.25f, 1.625f});
    inspector.DragTo(&test, {5.25f, 2.125f});
    inspector.ReleaseAt(&test, {5.25f, 2.125f});
    EXPECT_EQ(inspector.Selection(), Selection({a, b}));
    EXPECT_EQ(a->GetPosition(), b2Vec2(2.0f, 2.0f));
    EXPECT_EQ(b->GetPosition(), b2Vec2(5.0f, 2.0f));
    EXPECT_EQ(c->GetPosition(), b2Vec2(10.0f, 1.0f));
    // Two drag calls and a release still make one step, since a step covers the whole
    // press-to-release gesture.
    EXPECT_EQ(inspector.UndoDepth(), 1);
    // Undo puts another world in place, so a, b and c must not be used from here on. The checks
    // below ask the inspector for its bodies instead.
    ASSERT_TRUE(inspector.Undo(&test));
    EXPECT_EQ(test.WorldText(nullptr), before);
    EXPECT_EQ(inspector.Selection().size(), 2u); // the same bodies, in the undone world

    // A press on a body outside the selection selects it alone.
    inspector.PressAt(&test, {10.0f, 1.0f}, false, 0.01f);
    inspector.ReleaseAt(&test, {10.0f, 1.0f});
    ASSERT_EQ(inspector.Selection().size(), 1u);
    EXPECT_EQ(inspector.Selected()->GetPosition(), b2Vec2(10.0f, 1.0f));
}

TEST_F(InspectorSelectionTest, ATurnOfSeveralIsAboutTheMiddleOfTheirCentresOfMass)
{
    b2Body* a = test.AddBox({0.0f, 1.0f}, 0.5f);
    b2Body* b = test.AddBox({4.0f, 1.0f}, 0.5f);
    inspector.Select(&test, a);
    inspector.ToggleAt(&test, {4.0f, 1.0f}, k_tol);
    // Two rotation steps make 10 degrees, so one step is 5.
    ASSERT_TRUE(inspector.Rotate(&test, 2));
    const float turn = 10.0f * b2_pi / 180.0f;
    // The pivot is (2, 1), midway between the boxes, and each box sits 2 m from it. After 10
    // degrees the arm is about (1.970, 0.347), which puts a near (0.030, 0.653) and b near (3.970,
    // 1.347).
    const b2Vec2 arm(2.0f * std::cos(turn), 2.0f * std::sin(turn));
    EXPECT_NEAR(a->GetAngle(), turn, 1e-6f);
    EXPECT_NEAR(b->GetAngle(), turn, 1e-6f);
    EXPECT_NEAR(a->GetPosition().x, 2.0f - arm.x, 1e-5f);
    EXPECT_NEAR(a->GetPosition().y, 1.0f - arm.y, 1e-5f);
    EXPECT_NEAR(b->GetPosition().x, 2.0f + arm.x, 1e-5f);
    EXPECT_NEAR(b->GetPosition().y, 1.0f + arm.y, 1e-5f);
    EXPECT_EQ(inspector.UndoDepth(), 1);
}

// Ground, a pendulum on it, a box hinged to the pendulum and a free box: deleting the
// pendulum and the free box takes both joints, keeps the rest in order, as one step.
TEST_F(InspectorSelectionTest, DeleteDuplicateAndCopyTakeTheWholeSelection)
{
    // Builds either the full scene or the scene as it should look after the deletion. Left-out
    // bodies keep their slot as a null pointer, so the indexes mean the same in both cases.
    const auto build = [](TestProbe& t, bool all)
    {
        b2Body* ground = t.AddBox({0.0f, -10.0f}, 1.0f, b2_staticBody);
        b2Body* pendulum = all ? t.AddBox({0.0f, 0.0f}, 0.5f) : nullptr;
        b2Body* hinged = t.AddBox({2.0f, 0.0f}, 0.5f);
        b2Body* free = all ? t.AddBox({8.0f, 0.0f}, 0.5f) : nullptr;
        b2Body* last = t.AddBox({12.0f, 0.0f}, 0.25f);
        // The named body comes after both deleted ones, so the comparison below also shows that a
        // name stays with its body when those ahead of it disappear.
        t.Names().AssignName(last, "last");
        if (all)
        {
            b2RevoluteJointDef revolute;
            // The pendulum is one end of both joints, so removing it must remove both, including
            // the one whose other end, the hinged box, stays.
            revolute.Initialize(ground, pendulum, b2Vec2(0.0f, 1.0f));
            t.World()->CreateJoint(&revolute);
            revolute.Initialize(pendulum, hinged, b2Vec2(1.0f, 0.0f));
            t.World()->CreateJoint(&revolute);
        }
        return std::vector<b2Body*>{ground, pendulum, hinged, free, last};
    };
    const std::vector<b2Body*> bodies = build(test, true);
    const std::string before = test.WorldText(nullptr);

    inspector.Select(&test, bodies[1]);
    inspector.ToggleAt(&test, {8.0f, 0.0f}, k_tol);
    ASSERT_TRUE(inspector.CopySelection(&test));
    EXPECT_EQ(inspector.Clipboard(), WorldFragment(&test, {bodies[1], bodies[3]}));
    ASSERT_TRUE(inspector.DuplicateSelection(&test));
    ASSERT_EQ(inspector.Selection().size(), 2u); // both copies
    // Five bodies and two copies. The count is taken from the saved text, so it shows that the
    // copies are saved too.
    EXPECT_EQ(Reread(test.WorldText(nullptr)).reader.ReadBodies().size(), 7u);
    ASSERT_TRUE(inspector.Undo(&test));
    EXPECT_EQ(test.WorldText(nullptr), before);
    EXPECT_TRUE(inspector.Selection().empty()); // the copies are gone

    // The undo replaced the world, so the pointers in bodies are stale and the two bodies are
    // selected again by their places.
    inspector.SelectAt(&test, {0.0f, 0.0f}, k_tol);
    inspector.ToggleAt(&test, {8.0f, 0.0f}, k_tol);
    ASSERT_TRUE(inspector.DeleteSelection(&test));
    EXPECT_TRUE(inspector.Selection().empty());
    TestProbe without;
    build(without, false);
    // Comparing with a world in which the deleted bodies never existed covers the order, the names
    // and the joints in one check.
    EXPECT_EQ(test.WorldText(nullptr), without.WorldText(nullptr));
    // One and not two: the undone duplication no longer counts, and copying is not a step.
    EXPECT_EQ(inspector.UndoDepth(), 1);
    ASSERT_TRUE(inspector.Undo(&test));
    EXPECT_EQ(test.WorldText(nullptr), before);
}

// Each accepted handle move is one undo step that changes only what it moves.
TEST_F(InspectorSelectionTest, HandlesMoveVerticesRadiiAndAnchors)
{
    // Each accepted move puts a new world in place: the bodies are found again by place.
    b2Body* box = test.AddBox({0.0f, 1.0f}, 0.5f);
    AddCircle(test, {5.0f, 1.0f}, 0.5f);
    AddLoop(test, {20.0f, 0.0f});
    b2Body* arm = test.AddBox({0.0f, 5.0f}, 0.5f);
    b2RevoluteJointDef revolute;
    revolute.Initialize(box, arm, b2Vec2(0.0f, 4.0f));
    test.World()->CreateJoint(&revolute);
    // Returns the first fixture's shape, which is enough here because every body in this test has
    // exactly one fixture.
    const auto shapeOf = [](b2Body* body) { return body->GetFixtureList()->GetShape(); };

    // A box's corner out to (1, 2): the polygon keeps its four points in their order.
    inspector.Select(&test, box);
    EXPECT_EQ(inspector.Handles(&test).size(), 4u); // the corners; the joint is not selected
    // Kept to the end of the test, where it is compared with the world after all six steps are
    // undone.
    Json::Value before = Parsed(test.WorldText(nullptr));
    ASSERT_TRUE(inspector.HandleMoveTo(&test, HandleNear({0.5f, 1.5f}), {1.0f, 2.0f}))
        << inspector.Problem();
    const auto* polygon = static_cast<const b2PolygonShape*>(shapeOf(inspector.Selected()));
    ASSERT_EQ(polygon->m_count, 4);
    // A box's vertices run counter-clockwise from the lower left, so index 2 is the upper right
    // one. They are local to the body: the world point (1, 2) less the body's position (0, 1)
    // gives (1, 1).
    EXPECT_EQ(polygon->m_vertices[2], b2Vec2(1.0f, 1.0f));
    EXPECT_EQ(polygon->m_vertices[0], b2Vec2(-0.5f, -0.5f));
    b2MassData shaped;
    inspector.Selected()->GetFixtureList()->GetMassData(&shaped);
    EXPECT_FLOAT_EQ(inspector.Selected()->GetMass(), shaped.mass) << "the mass of the new shape";
    Json::Value after = Parsed(test.WorldText(nullptr));
    // The members that may differ are set back to their old values, so that comparing the whole
    // trees then proves that nothing else changed.
    after["body"][0]["fixture"][0]["polygon"]["vertices"] =
        before["body"][0]["fixture"][0]["polygon"]["vertices"];
    for (const char* massData : {"massData-mass", "massData-center", "massData-I"})
    {
        // Removed first and put back only if the old save had it, since a mass member may be
        // present in one save and absent from the other.
        after["body"][0].removeMember(massData); // the new shape's
        if (before["body"][0].isMember(massData))
        {
            after["body"][0][massData] = before["body"][0][massData];
        }
    }
    EXPECT_EQ(after, before) << "only the vertex changed";
    EXPECT_EQ(inspector.UndoDepth(), 1);

    // The circle's radius follows the pointer's distance from its centre, at least 5 mm.
    inspector.SelectAt(&test, {5.0f, 1.0f}, k_tol);
    // The circle's handle sits to the right of its centre at (5, 1). The pointer goes to a point
    // 1.5 m above the centre, and that distance becomes the radius whatever the direction.
    ASSERT_TRUE(inspector.HandleMoveTo(&test, HandleNear({5.5f, 1.0f}), {5.0f, 2.5f}));
    EXPECT_FLOAT_EQ(shapeOf(inspector.Selected())->m_radius, 1.5f);
    // The handle has moved out with the radius to x = 5 + 1.5. Dropping it on the centre asks for
    // a radius of 0, which is raised to b2_linearSlop.
    ASSERT_TRUE(inspector.HandleMoveTo(&test, HandleNear({6.5f, 1.0f}), {5.0f, 1.0f}));
    EXPECT_EQ(shapeOf(inspector.Selected())->m_radius, b2_linearSlop);

    // A closed chain's first point is also its last; its ghost points follow their vertices.
    inspector.SelectAt(&test, {18.0f, 0.0f}, k_tol);
    // Five points are stored but four handles are offered, because the first and last points are
    // the same corner.
    EXPECT_EQ(inspector.Handles(&test).size(), 4u);
    // This moves the seam of the loop, so indexes 0 and 4 must change together. The next move
    // changes index 1, which is also the ghost point after the last vertex.
    ASSERT_TRUE(inspector.HandleMoveTo(&test, HandleNear({18.0f, -2.0f}), {17.0f, -3.0f}));
    ASSERT_TRUE(inspector.HandleMoveTo(&test, HandleNear({22.0f, -2.0f}), {23.0f, -3.0f}));
    const auto* chain = static_cast<const b2ChainShape*>(shapeOf(inspector.Selected()));
    ASSERT_EQ(chain->m_count, 5);
    EXPECT_EQ(chain->m_vertices[0], b2Vec2(-3.0f, -3.0f));
    EXPECT_EQ(chain->m_vertices[4], b2Vec2(-3.0f, -3.0f));
    EXPECT_EQ(chain->m_vertices[1], b2Vec2(3.0f, -3.0f));
    EXPECT_EQ(chain->m_nextVertex, b2Vec2(3.0f, -3.0f));

    // The selected joint's anchors are handles: a revolute joint's meet, and one moves both.
    inspector.SelectAt(&test, {0.0f, 5.0f}, k_tol);
    EXPECT_EQ(inspector.Handles(&test).size(), 4u);
    // The event selects the joint in g_inspector. The fixture's own inspector is not touched by
    // it, so the joint is selected there separately before its handles are counted.
    ASSERT_TRUE(ApplyInspectorEvent(&test, JointSelectEvent(&test, test.World()->GetJointList())));
    EXPECT_EQ(g_inspector.SelectedJoint(), test.World()->GetJointList());
    inspector.SelectJoint(&test, test.World()->GetJointList());
    // Four corners and one more: the two anchors of the revolute joint lie on the same point and
    // share a handle.
    EXPECT_EQ(inspector.Handles(&test).size(), 5u);
    ASSERT_TRUE(inspector.HandleMoveTo(&test, HandleNear({0.0f, 4.0f}), {0.3f, 5.5f}));
    const b2Joint* joint = test.World()->GetJointList();
    EXPECT_NEAR(b2Distance(joint->GetAnchorA(), b2Vec2(0.3f, 5.5f)), 0.0f, 1e-5f);
    EXPECT_NEAR(b2Distance(joint->GetAnchorB(), b2Vec2(0.3f, 5.5f)), 0.0f, 1e-5f);

    EXPECT_NE(inspector.SelectedJoint(), nullptr) << "still selected in the new world";
    inspector.SelectAt(&test, {5.0f, 1.0f}, k_tol);
    EXPECT_EQ(inspector.SelectedJoint(), nullptr) << "a body it does not join selected";
    // One step for the corner, two for the radius, two for the chain and one for the anchor.
    // Selecting bodies or joints adds none.
    EXPECT_EQ(inspector.UndoDepth(), 6);
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(inspector.Undo(&test));
    }
    EXPECT_EQ(Parsed(test.WorldText(nullptr)), before);
}

// An edge's end, and a pulley's anchor whose length to its ground anchor follows it.
TEST_F(InspectorSelectionTest, EdgeEndsAndPulleyAnchorsMoveWithWhatDependsOnThem)
{
    b2BodyDef def;
    b2Body* ground = test.World()->CreateBody(&def);
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(-5.0f, 0.0f), b2Vec2(5.0f, 0.0f));
    ground->CreateFixture(&edge, 0.0f);
    b2Body* left = test.AddBox({-2.0f, 2.0f}, 0.5f);
    b2Body* right = test.AddBox({2.0f, 2.0f}, 0.5f);
    b2PulleyJointDef pulley;
    // Both ground anchors are at y = 8 and both body anchors at y = 2, so each rope starts 6 m
    // long.
    pulley.Initialize(left, right, b2Vec2(-2.0f, 8.0f), b2Vec2(2.0f, 8.0f), b2Vec2(-2.0f, 2.0f),
                      b2Vec2(2.0f, 2.0f), 1.0f);
    test.World()->CreateJoint(&pulley);

    inspector.SelectAt(&test, {0.0f, 0.0f}, k_tol);
    ASSERT_TRUE(inspector.HandleMoveTo(&test, HandleNear({5.0f, 0.0f}), {6.0f, 1.0f}));
    const auto* moved =
        static_cast<const b2EdgeShape*>(inspector.Selected()->GetFixtureList()->GetShape());
    // The body stands at the origin without rotation, so local and world coordinates agree, and
    // the end that was not dragged must stay exactly where it was.
    EXPECT_EQ(moved->m_vertex1, b2Vec2(-5.0f, 0.0f));
    EXPECT_EQ(moved->m_vertex2, b2Vec2(6.0f, 1.0f));

    inspector.SelectAt(&test, {-2.0f, 2.0f}, k_tol);
    inspector.SelectJoint(&test, test.World()->GetJointList());
    ASSERT_TRUE(inspector.HandleMoveTo(&test, HandleNear({-2.0f, 2.0f}), {-2.0f, 2.5f}));
    const auto* joint = static_cast<const b2PulleyJoint*>(test.World()->GetJointList());
    EXPECT_NEAR(joint->GetAnchorA().y, 2.5f, 1e-5f);
    // Anchor A rose to 2.5, so its rope is 8 - 2.5 = 5.5 m. A length left at 6 would no longer
    // match the anchors. The other side does not depend on this anchor and keeps its 6 m.
    EXPECT_NEAR(joint->GetLengthA(), 5.5f, 1e-5f);
    EXPECT_NEAR(joint->GetLengthB(), 6.0f, 1e-5f);
}

// A move the reader would not build as asked changes nothing and says why in one line.
TEST_F(InspectorSelectionTest, AHandleMoveThatBreaksTheShapeIsRefused)
{
    b2Body* box = test.AddBox({0.0f, 0.0f}, 0.5f);
    AddLoop(test, {20.0f, 0.0f});
    // Each row names a handle by its place, the point it is dragged to and a piece of the expected
    // explanation. In the first row the neighbours (0.5, -0.5) and (-0.5, 0.5) span the line x + y
    // = 0, and the target's sum of -0.3 lies on the inner side, so the corner would become a dent.
    const struct
    {
        const char* what;
        b2Vec2 handle;
        b2Vec2 to;
        const char* says;
    } cases[] = {
        {"a corner inside the box", {0.5f, 0.5f}, {-0.2f, -0.1f}, "convex"},
        {"a corner across the opposite side", {0.5f, 0.5f}, {-1.0f, -1.0f}, "convex"},
        {"a corner onto its neighbour", {0.5f, 0.5f}, {0.5f, -0.4999f}, "convex"},
        {"a corner outside the limits", {0.5f, 0.5f}, {3000.0f, 0.0f}, ""},
        {"a chain point onto the next", {18.0f, -2.0f}, {22.0f, -1.999f}, "too close"},
    };
    inspector.Select(&test, box);
    // A turn and its reverse put two steps on the undo stack. Each refusal can then be shown
    // neither to add a step nor to drop one.
    inspector.Rotate(&test, 1);
    inspector.Rotate(&test, -1);
    // Taken after the two turns, so that any rounding they leave in the angle is part of the
    // reference text.
    const std::string before = test.WorldText(nullptr);
    for (const auto& c : cases)
    {
        // Box2D puts new bodies at the head of its list, so the head is the loop, which was added
        // last. The box pointer stays usable through all rows because a refused move leaves the
        // world in place.
        inspector.Select(&test, c.handle.x > 10.0f ? test.World()->GetBodyList() : box);
        ShapeHandle handle;
        ASSERT_TRUE(inspector.HandleAt(&test, c.handle, 0.05f, handle)) << c.what;
        EXPECT_FALSE(inspector.HandleMoveTo(&test, handle, c.to)) << c.what;
        // A search from the end limited to position 0 finds the words only at the very start, so
        // this is a test for a prefix.
        EXPECT_EQ(inspector.Problem().rfind("Not changed: ", 0), 0u) << c.what;
        EXPECT_NE(inspector.Problem().find(c.says), std::string::npos)
            << c.what << ": " << inspector.Problem();
        EXPECT_EQ(inspector.Problem().find('\n'), std::string::npos) << inspector.Problem();
        EXPECT_EQ(test.WorldText(nullptr), before) << c.what;
        EXPECT_EQ(inspector.UndoDepth(), 2) << c.what;
    }
}

TEST_F(InspectorSelectionTest, NamesAreEditedAsUndoStepsAndKeptByTheSave)
{
    b2Body* a = test.AddBox({0.0f, 0.0f}, 0.5f);
    b2Body* b = test.AddBox({0.0f, 5.0f}, 0.5f);
    b2RevoluteJointDef revolute;
    revolute.Initialize(a, b, b2Vec2(0.0f, 2.5f));
    b2Joint* joint = test.World()->CreateJoint(&revolute);
    const std::string unnamed = test.WorldText(nullptr);
    // As the panel sends them: a name typed letter by letter is one step.
    for (const std::string& event :
         {BodyNameEvent(&test, b, "c"), BodyNameEvent(&test, b, "cr"),
          BodyNameEvent(&test, b, "crate"), EndEditEvent(),
          FixtureNameEvent(&test, b->GetFixtureList(), "lid"), EndEditEvent(),
          JointNameEvent(&test, joint, "hinge"), EndEditEvent(),
          JointNameEvent(&test, joint, "hinge"), EndEditEvent()})
    {
        // All the event texts were built before the loop began, from the bodies and the joint as
        // they were before the first change.
        ASSERT_TRUE(ApplyInspectorEvent(&test, event)) << event;
    }
    // The three body names up to the first end of editing merge into one step, and the fixture's
    // and the joint's names make one each.
    EXPECT_EQ(g_inspector.UndoDepth(), 3) << "the same name again is no step";
    const std::string named = test.WorldText(nullptr);
    {
        // Read back from the text to show that the names are in the save and not just in memory.
        // Body 1 is b, the second one created. The inner block ends the second world before the
        // undo steps start.
        const Reread saved(named);
        EXPECT_EQ(saved.reader.NameOf(saved.Body(1)), "crate");
        EXPECT_EQ(saved.reader.NameOf(saved.Body(1)->GetFixtureList()), "lid");
        EXPECT_EQ(saved.reader.NameOf(saved.reader.ReadJoints().at(0)), "hinge");
    }
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(g_inspector.Undo(&test));
    }
    EXPECT_EQ(test.WorldText(nullptr), unnamed);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(g_inspector.Redo(&test));
    }
    EXPECT_EQ(test.WorldText(nullptr), named);
}

// Edit, save, undo, redo, save: the second save is the first, and differs from the file
// before the edit by the edit alone.
TEST_F(InspectorSelectionTest, UndoAndRedoKeepTheSavedOrderOfBodiesFixturesAndJoints)
{
    b2Body* ground = test.AddGround();
    std::vector<b2Body*> boxes;
    for (int i = 0; i < 5; ++i)
    {
        boxes.push_back(test.AddBox({float(2 * i), 1.0f}, 0.5f));
        // A second fixture on each box gives the save a fixture order to keep, besides that of the
        // bodies and joints.
        b2CircleShape wheel;
        wheel.m_radius = 0.25f;
        wheel.m_p.Set(0.0f, 0.5f);
        boxes.back()->CreateFixture(&wheel, 1.0f);
        b2RevoluteJointDef revolute;
        revolute.Initialize(ground, boxes.back(), boxes.back()->GetPosition());
        test.World()->CreateJoint(&revolute);
    }
    test.Names().AssignName(boxes[3], "fourth");
    const Json::Value original = Parsed(test.WorldText(nullptr));

    // A box from the middle of the list, so that a body moved to the front or the back by undo
    // would show up in the text.
    inspector.Select(&test, boxes[2]);
    inspector.BeginMove({4.0f, 1.0f});
    inspector.MoveTo(&test, {4.0f, 3.0f});
    inspector.EndMove();
    const std::string saved = test.WorldText(nullptr);
    ASSERT_TRUE(inspector.Undo(&test));
    ASSERT_TRUE(inspector.Redo(&test));
    EXPECT_EQ(test.WorldText(nullptr), saved);

    Json::Value edited = Parsed(saved);
    ASSERT_EQ(edited["body"].size(), 6u);
    // The ground is body 0, so boxes[2] is body 3. This check keeps the next two from passing when
    // the move did nothing.
    EXPECT_NE(edited["body"][3]["position"], original["body"][3]["position"]);
    edited["body"][3]["position"] = original["body"][3]["position"];
    EXPECT_EQ(edited, original) << "the move alone differs";
}

// ---------------------------------------------------------------------------------------------
// Through the shell's mouse handlers

class InspectorMouseTest : public ShellTest
{
protected:
    void TearDown() override
    {
        g_inspector.Reset();
        // A test that stops between a press and its release would otherwise leave the keys held
        // for the next one.
        fakegl::Get().modifiers = 0;
        ShellTest::TearDown();
    }
    /// The pixel of world point p, as the projection in force when the test began draws it
    /// (a frame's drawing resets what the fake GL holds).
    b2Vec2 Pixel(const b2Vec2& p)
    {
        if (!m_projected)
        {
            // Two projected points give the origin and one scale per axis, which is enough because
            // the view is not rotated. The result is kept for the rest of the test.
            m_origin = WorldToPixel(b2Vec2(0.0f, 0.0f));
            m_scale = WorldToPixel(b2Vec2(1.0f, 1.0f)) - m_origin;
            m_projected = true;
        }
        return b2Vec2(m_origin.x + p.x * m_scale.x, m_origin.y + p.y * m_scale.y);
    }
    void Press(int modifiers, const b2Vec2& world)
    {
        // The keys stay held until Release, so the motions and frames in between see them as they
        // would with a real hand on the keyboard.
        fakegl::Get().modifiers = modifiers;
        const b2Vec2 p = Pixel(world);
        // The cast drops the fraction of a pixel, which is why positions reached with the mouse
        // are compared with a tolerance.
        HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, int(p.x), int(p.y));
    }
    void MoveTo(const b2Vec2& world)
    {
        const b2Vec2 p = Pixel(world);
        HandleMouseMotion(int(p.x), int(p.y));
    }
    void Release(const b2Vec2& world)
    {
        const b2Vec2 p = Pixel(world);
        HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, int(p.x), int(p.y));
        fakegl::Get().modifiers = 0;
    }
    /// A frame drawn without the world's shapes, so that what it draws is the selection's.
    void Frame()
    {
        // Called for its side effect: it stores the projection before the reset below wipes it, in
        // case no press came first.
        Pixel(b2Vec2(0.0f, 0.0f));
        fakegl::Reset();
        g_settings.showShapes = 0;
        RunFrame(nullptr);
    }
    /// Whether the last frame drew a closed line of `corners` points in `color`.
    static bool DrewLoop(size_t corners, const b2Color& color)
    {
        for (const fakegl::Primitive& primitive : fakegl::Get().primitives)
        {
            // Looks at the first vertex alone and at its red and green parts, so two colours that
            // differ just in blue count as the same here.
            if (primitive.mode == GL_LINE_LOOP && primitive.vertices.size() == corners &&
                primitive.vertices[0].color.r == color.r &&
                primitive.vertices[0].color.g == color.g)
            {
                return true;
            }
        }
        return false;
    }

    bool m_projected = false;
    b2Vec2 m_origin = b2Vec2(0.0f, 0.0f);
    b2Vec2 m_scale = b2Vec2(1.0f, 1.0f);
};

TEST_F(InspectorMouseTest, ACtrlShiftDragDrawsARectangleThatSelectsAndACtrlDragMovesThemAll)
{
    // Static, so that running frames does not let the boxes fall. They span y from 19 to 21 and
    // lie wholly inside the rectangle drawn below.
    b2Body* a = m_test->AddBox({-4.0f, 20.0f}, 1.0f, b2_staticBody);
    b2Body* b = m_test->AddBox({4.0f, 20.0f}, 1.0f, b2_staticBody);
    const int both = GLUT_ACTIVE_CTRL | GLUT_ACTIVE_SHIFT;
    Press(both, {-8.0f, 25.0f});
    MoveTo({8.0f, 15.0f});
    Frame();
    EXPECT_TRUE(DrewLoop(4, k_handleColor)) << "the rectangle while dragging";
    Release({8.0f, 15.0f});
    EXPECT_EQ(g_inspector.Selection(), std::vector<b2Body*>({a, b}));
    Frame();
    EXPECT_FALSE(DrewLoop(4, k_handleColor)) << "no rectangle after the release";

    // Ctrl alone on a body that is already selected starts a move of the whole selection, here 3 m
    // upwards.
    Press(GLUT_ACTIVE_CTRL, {4.0f, 20.0f});
    MoveTo({4.0f, 23.0f});
    Release({4.0f, 23.0f});
    EXPECT_NEAR(a->GetPosition().y, 23.0f, 0.05f);
    EXPECT_NEAR(b->GetPosition().y, 23.0f, 0.05f);
    // Exact, unlike the heights above: both bodies are shifted by the same amount, so pixel
    // rounding cannot move them apart.
    EXPECT_EQ(a->GetPosition().x, -4.0f + (b->GetPosition().x - 4.0f));
}

TEST_F(InspectorMouseTest, ACtrlDragOfAHandleShowsTheShapeAndChangesItOnRelease)
{
    m_test->AddBox({0.0f, 20.0f}, 2.0f, b2_staticBody);
    Press(GLUT_ACTIVE_CTRL, {0.0f, 20.0f});
    Release({0.0f, 20.0f});
    // The click selected the box alone, which is the condition for handles to exist. The next
    // press lands on its upper right corner at (2, 22).
    ASSERT_EQ(g_inspector.Handles(g_test).size(), 4u);

    Press(GLUT_ACTIVE_CTRL, {2.0f, 22.0f});
    MoveTo({4.0f, 24.0f});
    EXPECT_EQ(
        static_cast<const b2PolygonShape*>(g_inspector.Selected()->GetFixtureList()->GetShape())
            ->m_vertices[2],
        b2Vec2(2.0f, 2.0f))
        << "nothing changes before the release";
    Frame();
    EXPECT_TRUE(DrewLoop(4, k_handleColor)) << "the shape the release would give";
    Release({4.0f, 24.0f});
    // Fetched again through the inspector, since an accepted handle move puts a new world in
    // place. The world point (4, 24) is (4, 4) from the box's centre.
    const auto* box =
        static_cast<const b2PolygonShape*>(g_inspector.Selected()->GetFixtureList()->GetShape());
    EXPECT_NEAR(box->m_vertices[2].x, 4.0f, 0.1f);
    EXPECT_NEAR(box->m_vertices[2].y, 4.0f, 0.1f);
    EXPECT_EQ(g_inspector.UndoDepth(), 1);
}

} // namespace

namespace
{

// ---------------------------------------------------------------------------------------------
// A recorded run of it all replays to the same worlds

/// The window pixel that ScreenToWorld takes to world point p (the camera is affine).
std::pair<int, int> PixelOf(const b2Vec2& p)
{
    // Measures 100 pixels along each axis and divides by it. If 100 pixels were 5 m, a point 2 m
    // right of the origin would be pixel 40. Dividing by the signed step also works for an axis
    // that runs the other way, and rounding picks the nearest pixel.
    const b2Vec2 origin = ScreenToWorld(0, 0);
    const b2Vec2 across = ScreenToWorld(100, 0) - origin;
    const b2Vec2 down = ScreenToWorld(0, 100) - origin;
    return {int(std::lround(100.0f * (p.x - origin.x) / across.x)),
            int(std::lround(100.0f * (p.y - origin.y) / down.y))};
}

void Button(int state, const std::pair<int, int>& pixel, int modifiers)
{
    // The keys are held for this one call, so the motions between a press and its release see
    // none. What a drag does is therefore settled by the press.
    fakegl::Get().modifiers = modifiers;
    HandleMouseButton(GLUT_LEFT_BUTTON, state, pixel.first, pixel.second);
    fakegl::Get().modifiers = 0;
}

/// The particles test's bodies in the view selected by a rectangle and moved, one of them
/// selected alone and its first handle dragged, a joint selected.
void SelectingScript(int frame)
{
    const int ctrl = GLUT_ACTIVE_CTRL;
    // Static because the script is called once a frame: the pixel found in one frame is where a
    // later frame releases or clicks.
    static std::pair<int, int> grab;
    switch (frame)
    {
    case 5:
        Button(GLUT_DOWN, {5, 5}, ctrl | GLUT_ACTIVE_SHIFT);
        HandleMouseMotion(600, 400);
        HandleMouseMotion(1000, 710);
        Button(GLUT_UP, {1000, 710}, ctrl | GLUT_ACTIVE_SHIFT);
        break;
    case 8:
        // A failed ASSERT leaves this function alone. The calling loop carries on with the next
        // frame, so later steps may fail as a consequence.
        ASSERT_GE(g_inspector.Selection().size(), 2u);
        grab = PixelOf(g_inspector.Selection().back()->GetWorldCenter());
        Button(GLUT_DOWN, grab, ctrl);
        // Window y grows downwards, so this is 7 pixels right and 20 up. The release comes one
        // frame later, which makes the recording hold a drag that is still open while a frame
        // runs.
        HandleMouseMotion(grab.first + 7, grab.second - 20);
        break;
    case 9:
        Button(GLUT_UP, {grab.first + 7, grab.second - 20}, ctrl);
        break;
    case 20:
        Button(GLUT_DOWN, {990, 5}, ctrl); // empty space: nothing selected
        Button(GLUT_UP, {990, 5}, ctrl);
        ASSERT_TRUE(g_inspector.Selection().empty());
        // Clicks where the body was dropped in frame 9, so that it is selected alone and offers
        // handles for frame 25.
        Button(GLUT_DOWN, {grab.first + 7, grab.second - 20}, ctrl);
        Button(GLUT_UP, {grab.first + 7, grab.second - 20}, ctrl);
        ASSERT_EQ(g_inspector.Selection().size(), 1u);
        break;
    case 25:
        ASSERT_FALSE(g_inspector.Handles(g_test).empty());
        grab = PixelOf(g_inspector.Handles(g_test).front().point);
        Button(GLUT_DOWN, grab, ctrl);
        HandleMouseMotion(grab.first + 4, grab.second + 3);
        break;
    case 27:
        Button(GLUT_UP, {grab.first + 4, grab.second + 3}, ctrl);
        break;
    default:
        break;
    }
}

// Adds nothing to its base and serves to give the test a suite name of its own.
class InspectorSelectionRecordingTest : public InspectorRunTest
{
};

TEST_F(InspectorSelectionRecordingTest, ARecordedRunOfSelectionsMovesAndHandlesReplaysExactly)
{
    const std::string path = m_folder.Path() + "/select.run";
    std::string error;
    // Started before the first frame, so that the file holds all of the script's input.
    ASSERT_TRUE(StartRecording(path, error)) << error;
    testing::internal::CaptureStdout();
    int undoDepth = 0;
    for (int frame = 0; frame < 120; ++frame)
    {
        SelectingScript(frame);
        RunFrame(
            []
            {
                // Runs inside the frame, where the panel would send its events. It selects the
                // body's first joint and then stays quiet while a joint is selected, so the event
                // is not repeated every frame.
                if (b2Body* body = g_inspector.Selected(); body != nullptr && body->GetJointList())
                {
                    if (g_inspector.SelectedJoint() == nullptr)
                    {
                        HandleInspectorEvent(JointSelectEvent(g_test, body->GetJointList()->joint));
                    }
                }
            });
        undoDepth = g_inspector.UndoDepth();
    }
    StopRecording();
    testing::internal::GetCapturedStdout();
    EXPECT_GE(undoDepth, 2) << "the move and the handle's drag";
    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    // Frame 5, the left button and GLUT_DOWN, both 0, the pixel (5, 5), and the modifiers 3, which
    // is shift 1 plus ctrl 2. The leading line break ties the 5 to the start of a line.
    EXPECT_NE(text.find("\n5 button 0 0 5 5 3\n"), std::string::npos) << text.substr(0, 800);
    EXPECT_NE(text.find(" inspect select joint "), std::string::npos);
    EXPECT_NE(text.find(" digest "), std::string::npos);

    // Loaded after StopRecording, and run by the same process that made the recording.
    ASSERT_TRUE(LoadReplay(path, error)) << error;
    testing::internal::CaptureStdout();
    const int status = RunHeadlessReplay();
    const std::string printed = testing::internal::GetCapturedStdout();
    // Switched on again before the status is checked, so that later tests draw whatever the
    // outcome.
    g_drawingEnabled = true;
    // The replay's own output is shown on failure, because the status alone does not tell where
    // the runs parted.
    EXPECT_EQ(status, 0) << printed;
}

} // namespace
