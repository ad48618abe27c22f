// The handles of a body selected alone (its shapes' points, its circles' rims) and of the
// selected joint (its anchors), and the drawing of the selection over the scene.

#include "Inspector.h"

#include <limits>

namespace
{

/// Anchors of one joint nearer than this are one handle, m.
constexpr float k_sameAnchor = b2_linearSlop;

/// The handles of `fixture`'s shape, in world coordinates.
void AddShapeHandles(b2Fixture* fixture, std::vector<ShapeHandle>& handles)
{
    // Shape points are stored in the body's frame, so each goes through the body's transform to
    // reach the world. The index kept with it is the position MovedShape looks up later, so both
    // must number the points alike.
    const b2Transform& xf = fixture->GetBody()->GetTransform();
    const auto add = [&](ShapeHandle::Kind kind, int index, const b2Vec2& local)
    {
        ShapeHandle handle;
        handle.kind = kind;
        handle.fixture = fixture;
        handle.index = index;
        handle.point = b2Mul(xf, local);
        handles.push_back(handle);
    };
    const b2Shape* shape = fixture->GetShape();
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
    {
        const auto* circle = static_cast<const b2CircleShape*>(shape);
        // The radius handle sits on the rim in the direction of the body's own x axis, so it turns
        // with the body: a centre of (1, 0) and a radius of 0.5 put it at local (1.5, 0).
        add(ShapeHandle::e_radius, 0, circle->m_p + b2Vec2(circle->m_radius, 0.0f));
        break;
    }
    case b2Shape::e_edge:
    {
        const auto* edge = static_cast<const b2EdgeShape*>(shape);
        add(ShapeHandle::e_vertex, 0, edge->m_vertex1);
        add(ShapeHandle::e_vertex, 1, edge->m_vertex2);
        break;
    }
    case b2Shape::e_chain:
    {
        const auto* chain = static_cast<const b2ChainShape*>(shape);
        // A closed chain stores its first point again at its end: one handle moves both.
        const bool closed =
            chain->m_count > 2 && chain->m_vertices[0] == chain->m_vertices[chain->m_count - 1];
        // A closed square is stored as five points, the fifth equal to the first, and gets handles
        // 0 to 3.
        for (int32 i = 0; i < chain->m_count - (closed ? 1 : 0); ++i)
        {
            add(ShapeHandle::e_vertex, i, chain->m_vertices[i]);
        }
        break;
    }
    case b2Shape::e_polygon:
    {
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        for (int32 i = 0; i < polygon->m_count; ++i)
        {
            add(ShapeHandle::e_vertex, i, polygon->m_vertices[i]);
        }
        break;
    }
    case b2Shape::e_typeCount:
        break;
    }
}

/// True for a joint whose anchors are points on its bodies that the world file keeps.
bool HasBodyAnchors(const b2Joint* joint)
{
    // Without a default case a compiler can warn when a new joint type is not sorted here; the
    // return after the switch covers values outside the enum.
    switch (joint->GetType())
    {
    case e_revoluteJoint:
    case e_prismaticJoint:
    case e_distanceJoint:
    case e_pulleyJoint:
    case e_wheelJoint:
    case e_weldJoint:
    case e_frictionJoint:
    case e_ropeJoint:
        return true;
    case e_unknownJoint:
    case e_mouseJoint: // its anchor is the drag's
    case e_gearJoint:
    case e_motorJoint:
        return false;
    }
    return false;
}

/// The world points a drag of `handle` to `to` gives the shape of its fixture, in order; for a
/// circle its centre and the point on its rim.
std::vector<b2Vec2> MovedShape(const ShapeHandle& handle, const b2Vec2& to, bool& closed)
{
    const b2Transform& xf = handle.fixture->GetBody()->GetTransform();
    std::vector<b2Vec2> points;
    const b2Shape* shape = handle.fixture->GetShape();
    // Finds the dragged point by value rather than by index, so a closed chain's first and last
    // points, which are equal, both move to `to` and the loop stays shut. `to` is a world point
    // already and skips the transform. The clamp keeps the lookup inside the array: index 7 of 4
    // points reads the last one.
    const auto fill = [&](const b2Vec2* vertices, int32 count)
    {
        const b2Vec2 old = vertices[b2Clamp(handle.index, 0, count - 1)];
        for (int32 i = 0; i < count; ++i)
        {
            points.push_back(vertices[i] == old ? to : b2Mul(xf, vertices[i]));
        }
    };
    closed = false;
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
        points = {b2Mul(xf, static_cast<const b2CircleShape*>(shape)->m_p), to};
        break;
    case b2Shape::e_edge:
    {
        const auto* edge = static_cast<const b2EdgeShape*>(shape);
        const b2Vec2 vertices[] = {edge->m_vertex1, edge->m_vertex2};
        fill(vertices, 2);
        break;
    }
    case b2Shape::e_chain:
    {
        const auto* chain = static_cast<const b2ChainShape*>(shape);
        // `closed` stays false even for a looped chain: its last point repeats the first, so
        // drawing it as an open line already joins the ends.
        fill(chain->m_vertices, chain->m_count);
        break;
    }
    case b2Shape::e_polygon:
    {
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        fill(polygon->m_vertices, polygon->m_count);
        // A polygon does not store its first point again, so the edge from last to first has to be
        // asked for.
        closed = true;
        break;
    }
    case b2Shape::e_typeCount:
        break;
    }
    return points;
}

} // namespace

// Builds the list afresh on each call from the current transforms and anchors, shape handles first
// and the joint's after them. That order decides ties in HandleAt.
std::vector<ShapeHandle> Inspector::Handles(Test* test) const
{
    std::vector<ShapeHandle> handles;
    if (test != m_test)
    {
        return handles;
    }
    // With several bodies selected there are no shape handles, but the selected joint's anchors
    // are still added below.
    if (m_selection.size() == 1)
    {
        for (b2Fixture* fixture = m_selection.front()->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext())
        {
            AddShapeHandles(fixture, handles);
        }
    }
    b2Joint* joint = m_joint;
    if (joint == nullptr || !HasBodyAnchors(joint))
    {
        return handles;
    }
    ShapeHandle handle;
    handle.kind = ShapeHandle::e_anchor;
    handle.joint = joint;
    const b2Vec2 a = joint->GetAnchorA();
    const b2Vec2 b = joint->GetAnchorB();
    // Comparing squares gives the same answer as comparing distances, without a square root.
    if (b2DistanceSquared(a, b) < k_sameAnchor * k_sameAnchor)
    {
        // Index 0 stands for anchor A, 1 for anchor B and 2 for both together.
        handle.index = 2;
        handle.point = a;
        handles.push_back(handle);
        return handles;
    }
    handle.index = 0;
    handle.point = a;
    handles.push_back(handle);
    handle.index = 1;
    handle.point = b;
    handles.push_back(handle);
    return handles;
}

// Picks the closest handle within `tolerance`, a distance in world units. The strict comparison
// keeps the earlier of two equally near handles. `handle` is written only on a hit; on a miss it
// keeps what the caller had in it, so the result must be checked first.
bool Inspector::HandleAt(Test* test, const b2Vec2& p, float tolerance, ShapeHandle& handle) const
{
    float nearest = std::numeric_limits<float>::infinity();
    for (const ShapeHandle& candidate : Handles(test))
    {
        const float distance = b2Distance(candidate.point, p);
        if (distance <= tolerance && distance < nearest)
        {
            nearest = distance;
            handle = candidate;
        }
    }
    // `nearest` is still infinite when nothing was in reach, which makes this false for a finite
    // tolerance.
    return nearest <= tolerance;
}

void DrawSelection(Test* test, const Inspector& inspector)
{
    for (const b2Body* body : inspector.Selection())
    {
        test->DrawOutline(body, k_selectionColor);
    }
    DebugDraw& draw = test->Drawer();
    if (b2Joint* joint = inspector.SelectedJoint())
    {
        // As Box2D draws a joint: from each body's origin to its anchor, and between them.
        const b2Vec2 a = joint->GetAnchorA();
        const b2Vec2 b = joint->GetAnchorB();
        draw.DrawSegment(joint->GetBodyA()->GetPosition(), a, k_selectionColor);
        draw.DrawSegment(a, b, k_selectionColor);
        draw.DrawSegment(joint->GetBodyB()->GetPosition(), b, k_selectionColor);
    }
    for (const ShapeHandle& handle : inspector.Handles(test))
    {
        draw.DrawPoint(handle.point, k_handlePixels, k_handleColor);
    }
    if (inspector.DraggingHandle())
    {
        // The shape (or the anchor's line) as the release would make it.
        const ShapeHandle& handle = inspector.DraggedHandle();
        if (handle.kind == ShapeHandle::e_anchor)
        {
            // Index 2 falls to anchor A, which lies within k_sameAnchor of anchor B, so one line
            // serves for both.
            const b2Vec2 from =
                handle.index == 1 ? handle.joint->GetAnchorB() : handle.joint->GetAnchorA();
            draw.DrawSegment(from, handle.point, k_handleColor);
        }
        else
        {
            bool closed = false;
            // The dragged handle's point is where the drag is now, while the fixture still has its
            // old shape; MovedShape combines the two without changing the fixture.
            const std::vector<b2Vec2> points = MovedShape(handle, handle.point, closed);
            // The size test guards the two reads below, since MovedShape returns no points for a
            // shape type it has no case for.
            if (handle.kind == ShapeHandle::e_radius && points.size() == 2)
            {
                draw.DrawCircle(points[0], b2Distance(points[0], points[1]), k_handleColor);
            }
            else if (closed)
            {
                draw.DrawPolygon(points.data(), int32(points.size()), k_handleColor);
            }
            else
            {
                // Writing i + 1 < size() instead of i < size() - 1 keeps an empty list from
                // wrapping round to a huge unsigned bound.
                for (size_t i = 0; i + 1 < points.size(); ++i)
                {
                    draw.DrawSegment(points[i], points[i + 1], k_handleColor);
                }
            }
        }
        draw.DrawPoint(handle.point, k_handlePixels, k_handleColor);
    }
    b2Vec2 a, b;
    if (inspector.Boxing(a, b))
    {
        // `a` and `b` are opposite corners in any order; (0, 0) and (2, 1) give (0, 0), (2, 0),
        // (2, 1), (0, 1), going round the box.
        const b2Vec2 corners[] = {a, b2Vec2(b.x, a.y), b, b2Vec2(a.x, b.y)};
        draw.DrawPolygon(corners, 4, k_handleColor);
    }
}
