// The polygon builder (WorldJsonPolygon.h). Built with -ffp-contract=off: the shape must be the
// one Box2D's own b2PolygonShape::Set makes, to the bit.

#include "WorldJsonPolygon.h"

#include "WorldJsonRules.h"

#include <algorithm>

namespace worldjson::reader
{

// Each stage hands the next a smaller or reordered copy: the points go to ps without near
// duplicates, hull holds indices into ps, and vs holds the final order from which normals and
// centroid are made. Every failure returns its text from a stage that has touched only locals. ps
// has b2_maxPolygonVertices places and is filled without a bound check, so callers must not pass
// more points than that.
std::string BuildPolygon(const std::vector<b2Vec2>& points, b2PolygonShape& polygon, bool keepStart)
{
    const std::string pointProblem = PointsProblem("polygon", points);
    if (!pointProblem.empty())
    {
        return pointProblem;
    }
    b2Vec2 ps[b2_maxPolygonVertices];
    int32 n = 0;
    for (const b2Vec2& v : points)
    {
        bool unique = true;
        for (int32 j = 0; j < n; ++j)
        {
            // Compares with kept points only, so the first of a close group stays.
            if (b2DistanceSquared(v, ps[j]) < ((0.5f * b2_linearSlop) * (0.5f * b2_linearSlop)))
            {
                unique = false;
                break;
            }
        }
        if (unique)
        {
            ps[n++] = v;
        }
    }
    if (n < 3)
    {
        return PointCountText("polygon", size_t(n), " distinct");
    }

    int32 i0 = 0;
    float x0 = ps[0].x;
    for (int32 i = 1; i < n; ++i)
    {
        const float x = ps[i].x;
        // The rightmost point, the lower one on a tie, is a hull corner, so the wrap can end on
        // returning to it.
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y))
        {
            i0 = i;
            x0 = x;
        }
    }
    int32 hull[b2_maxPolygonVertices];
    int32 m = 0;
    int32 ih = i0;
    for (;;)
    {
        // Rounding could keep the wrap from returning to i0; this stops it before hull overflows.
        if (m >= b2_maxPolygonVertices)
        {
            return "polygon has no convex hull";
        }
        hull[m] = ih;
        int32 ie = 0;
        for (int32 j = 1; j < n; ++j)
        {
            if (ie == ih)
            {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - ps[hull[m]];
            const b2Vec2 v = ps[j] - ps[hull[m]];
            const float c = b2Cross(r, v);
            // A negative cross product puts j clockwise of the candidate. From (1,0) with
            // candidate (0,0), point (1,1) gives -1 and is taken, so the hull runs
            // counter-clockwise.
            if (c < 0.0f)
            {
                ie = j;
            }
            // Of collinear points the farthest wins, which drops points in the middle of an edge.
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared())
            {
                ie = j;
            }
        }
        ++m;
        ih = ie;
        if (ie == i0)
        {
            break;
        }
    }
    if (m < 3)
    {
        return "polygon has no area";
    }

    // The hull lists every point in their order when each index follows the one before it,
    // around the end: then it only starts elsewhere.
    bool inOrder = keepStart && size_t(m) == points.size();
    for (int32 i = 1; inOrder && i < m; ++i)
    {
        // A unit square given from (0,0) wraps as 1, 2, 3, 0, which passes.
        inOrder = hull[i] == (hull[i - 1] + 1) % m;
    }
    b2Vec2 vs[b2_maxPolygonVertices];
    b2Vec2 normals[b2_maxPolygonVertices];
    for (int32 i = 0; i < m; ++i)
    {
        vs[i] = ps[inOrder ? i : hull[i]];
    }
    for (int32 i = 0; i < m; ++i)
    {
        const b2Vec2 edge = vs[i + 1 < m ? i + 1 : 0] - vs[i];
        // The negated test also refuses NaN.
        if (!(edge.LengthSquared() > b2_epsilon * b2_epsilon))
        {
            return "polygon has an edge too short";
        }
        normals[i] = b2Cross(edge, 1.0f);
        normals[i].Normalize();
    }
    // The centroid as Box2D computes it: triangles fanned from the first vertex, relative to it.
    const b2Vec2 s = vs[0];
    const float inv3 = 1.0f / 3.0f;
    b2Vec2 centroid(0.0f, 0.0f);
    float area = 0.0f;
    // The first and last triangles have no area; the square's other two add 0.5 each.
    for (int32 i = 0; i < m; ++i)
    {
        const b2Vec2 p1 = vs[0] - s;
        const b2Vec2 p2 = vs[i] - s;
        const b2Vec2 p3 = i + 1 < m ? vs[i + 1] - s : vs[0] - s;
        const float a = 0.5f * b2Cross(p2 - p1, p3 - p1);
        area += a;
        centroid += a * inv3 * (p1 + p2 + p3);
    }
    if (!(area > b2_epsilon))
    {
        return "polygon has no area";
    }
    polygon.m_count = m;
    std::copy(vs, vs + m, polygon.m_vertices);
    std::copy(normals, normals + m, polygon.m_normals);
    polygon.m_centroid = (1.0f / area) * centroid + s;
    return std::string();
}

} // namespace worldjson::reader
