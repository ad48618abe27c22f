// Joint anchors that a joint keeps only in world coordinates (pulley) or in body coordinates but
// written in world coordinates (mouse), chosen so that a document written again holds the same
// anchor. Shared by the writer, which writes them, and the reader, which refuses a joint whose
// anchor would be written outside the limits of WorldJsonSerializer.h.

#ifndef WORLD_JSON_ANCHORS_H
#define WORLD_JSON_ANCHORS_H

#include <box2d/box2d.h>

/// Which coordinates a remembered anchor was read in.
enum class AnchorKind
{
    e_local, ///< body coordinates, kept by the joint in world coordinates (pulley)
    e_world, ///< world coordinates, kept by the joint in body coordinates (mouse)
};

/// Remembers that the document point `read` gave the joint the world anchor `anchor` on `body`
/// where it now is: a later write of such an anchor on a body so placed writes `read` again,
/// which gives the same joint. Remembered with the body's world (compat::Remember), keyed by
/// the numbers alone.
void RememberAnchor(const b2Body* body, AnchorKind kind, b2Vec2 anchor, b2Vec2 read);

/// The local point of `body` to write for the world anchor `anchor`: the one remembered, or one
/// that maps to a world point and back to itself, within k_maxLength where one is.
b2Vec2 StableLocalPoint(const b2Body* body, b2Vec2 anchor);

/// The world point to write for the anchor `anchor` that a joint keeps on `body`: the one
/// remembered, or one whose local point maps back to it, within k_maxLength where one is.
b2Vec2 StableWorldPoint(const b2Body* body, b2Vec2 anchor);

/// Remembers that the document axis `read` gave a prismatic joint of `world`, which keeps its
/// axis normalised, the axis `axis`.
void RememberAxis(const b2World* world, b2Vec2 axis, b2Vec2 read);

/// The axis to write for a prismatic joint's normalised `axis` in `world`: the one remembered,
/// or one that normalises into it (itself where normalising leaves it unchanged).
b2Vec2 AxisNormalisedTo(const b2World* world, b2Vec2 axis);

#endif
