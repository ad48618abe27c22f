// What the world JSON library remembers of each world while it lives: numbers read that Box2D
// keeps only in another form, so that writing the world gives them back. A spring's frequency
// and damping ratio that no float stiffness and damping read back to exactly (the 2.3 layer's
// springs remember them here), a prismatic joint's axis before Box2D normalised it, and joint
// anchors that a joint keeps in other coordinates than the document's: a pulley's local anchors
// (kept as world points), a mouse joint's world anchor (kept on body B). And each spring joint's
// frequency and damping ratio, its settings, which stay when masses change (Box2DCompat.h).
//
// An entry is applied only while it matches the object it was taken from (the numbers it is
// keyed by, or the stiffness a joint's spring settings gave it), so that what is left of a world
// freed without ForgetWorld cannot pass to a new object at the same address. The writer writes them
// back; the reader fills them and refuses a joint whose anchor would be written outside the
// limits of WorldJsonFormat.h.
//
// Each world's entries are kept apart from every other world's, without a bound, until the
// world is forgotten. Thread-safe.

#ifndef WORLD_JSON_MEMORY_H
#define WORLD_JSON_MEMORY_H

#include <box2d/box2d.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace worldjson
{

/// Drops what is remembered of `world`: call it when deleting a world (a new world may get a
/// deleted one's address). Reading a world into a new b2World forgets its address first.
void ForgetWorld(const b2World* world);
/// How many entries are remembered of `world`.
size_t RememberedCount(const b2World* world);
/// Forgets `world` and deletes it; as a unique_ptr deleter, WorldDeleter.
void DeleteWorld(b2World* world);
struct WorldDeleter
{
    void operator()(b2World* world) const { DeleteWorld(world); }
};

/// Remembers that a spring of `frequencyHz` and `dampingRatio` on effective mass `mass` became
/// `stiffness` and `damping` in `world`, which do not read back to them.
void RememberSpring(const b2World* world, double mass, float stiffness, float damping,
                    float frequencyHz, float dampingRatio);
/// The frequency and ratio remembered for such a spring; false when none is.
bool RecallSpring(const b2World* world, double mass, float stiffness, float damping,
                  float* frequencyHz, float* dampingRatio);

/// Remembers `frequencyHz` and `dampingRatio` as the spring settings of `joint`, which they gave
/// `stiffness` and `damping` for its bodies' masses at the time.
void RememberJointSpring(const b2Joint* joint, float stiffness, float damping, float frequencyHz,
                         float dampingRatio);
/// The settings remembered for `joint` while it still has the stiffness and damping they gave;
/// false otherwise, and an entry that no longer matches (taken from another joint at the same
/// address, or a spring set since through Box2D) is dropped.
bool RecallJointSpring(const b2Joint* joint, float stiffness, float damping, float* frequencyHz,
                       float* dampingRatio);


/// Which coordinates a remembered anchor was read in.
enum class AnchorKind
{
    e_local, ///< body coordinates, kept by the joint in world coordinates (pulley)
    e_world, ///< world coordinates, kept by the joint in body coordinates (mouse)
};

/// Remembers that the document point `read` gave the joint the world anchor `anchor` on `body`
/// where it now is: a later write of such an anchor on a body so placed writes `read` again,
/// which gives the same joint. Remembered with the body's world, keyed by the numbers alone.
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

} // namespace worldjson

#endif
