// The polygon builder: a polygon shape from a document's points, made in Box2D's own float
// operations to the bit (this file alone is compiled without fused multiply-adds), with the
// reason where Box2D would not accept the points. Internal to the world JSON library.

#ifndef WORLD_JSON_POLYGON_H
#define WORLD_JSON_POLYGON_H

#include <box2d/box2d.h>

#include <string>
#include <vector>

namespace worldjson::reader
{

/// Does to `polygon` what b2PolygonShape::Set does with the points (3 to 8), where Set accepts
/// them; otherwise says why, leaving `polygon` as it was. Set asserts where its own steps fail,
/// so they are done here as it does them, in the same float operations, which makes the shape
/// the same to the bit without doing them twice: welding of points closer than half of
/// b2_linearSlop, gift wrapping into a hull of 3 to 8 points, edges longer than b2_epsilon and
/// their normals, and the centroid of an area above b2_epsilon.
///
/// With `keepStart`, a hull that is every point in the order given (counter-clockwise) starts
/// at the first point given instead of Box2D's rightmost one; its normals and centroid are
/// made from that order in the same operations.
std::string BuildPolygon(const std::vector<b2Vec2>& points, b2PolygonShape& polygon,
                         bool keepStart);

} // namespace worldjson::reader

#endif
