// Deterministic benchmark worlds, kept as prepared definitions (plain structs) so that the same
// world can be built directly with Box2D calls or travel through the JSON serializer.
//
// A world of n bodies holds every body type, every shape kind of the JSON format (polygons of 3
// to 8 vertices, circles, two-sided edges, open chains of 10 to 100 points) and every joint kind
// of the format, all valid for Box2D 2.4.1 (which asserts on bad input); a tenth of the bodies,
// fixtures and joints carry names.

#ifndef BENCH_WORLD_GEN_H
#define BENCH_WORLD_GEN_H

#include "Box2DCompat.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <string>
#include <vector>

class WorldJsonSerializer;

namespace bench
{

enum class ShapeKind
{
    e_circle,
    e_edge,
    e_chain,
    e_polygon,
};

struct ShapeDefinition
{
    ShapeKind kind = ShapeKind::e_circle;
    float radius = 0.5f;                ///< circle radius, m
    b2Vec2 center = b2Vec2(0.0f, 0.0f); ///< circle centre, body coordinates
    std::vector<b2Vec2> points; ///< edge: 2, chain: 10 to 100, polygon: 3 to 8 (convex, CCW)
    bool hasPrevVertex = false; ///< chain ghost vertices
    bool hasNextVertex = false;
    b2Vec2 prevVertex = b2Vec2(0.0f, 0.0f);
    b2Vec2 nextVertex = b2Vec2(0.0f, 0.0f);
};

struct FixtureDefinition
{
    b2FixtureDef def; ///< every field but `shape`, which the build points at `shape`
    ShapeDefinition shape;
    std::string name; ///< empty: unnamed
};

struct BodyDefinition
{
    b2BodyDef def;
    std::vector<FixtureDefinition> fixtures;
    std::string name;
};

/// One joint. Fields a kind does not use keep their defaults.
struct JointDefinition
{
    b2JointType kind =
        e_revoluteJoint; ///< one of the format's joint kinds (worldjson::k_jointKinds)
    int bodyA = 0;       ///< positions in WorldDefinition::bodies; bodyB is always dynamic
    int bodyB = 0;
    bool collideConnected = false;
    b2Vec2 anchorA = b2Vec2(0.0f, 0.0f); ///< local anchors; mouse: anchorB is the world grab point
    b2Vec2 anchorB = b2Vec2(0.0f, 0.0f);
    b2Vec2 axis = b2Vec2(1.0f, 0.0f);    ///< prismatic, wheel: unit axis in body A coordinates
    b2Vec2 groundA = b2Vec2(0.0f, 0.0f); ///< pulley ground anchors, world coordinates
    b2Vec2 groundB = b2Vec2(0.0f, 0.0f);
    b2Vec2 target = b2Vec2(0.0f, 0.0f); ///< mouse target, world coordinates
    float referenceAngle = 0.0f;        ///< revolute, prismatic (rad)
    bool enableLimit = false;
    float lower = 0.0f; ///< limits: rad (revolute) or m (prismatic); lower <= upper
    float upper = 0.0f;
    bool enableMotor = false;
    float motorSpeed = 0.0f; ///< rad/s or m/s
    float maxMotor = 0.0f;   ///< maximum motor torque (N·m) or force (N)
    float length = 0.0f;     ///< distance rest length, rope maximum length, pulley length A (m)
    float lengthB = 0.0f;    ///< pulley length B (m)
    float ratio = 1.0f;      ///< pulley and gear ratio, never 0
    float maxForce = 0.0f;   ///< friction, mouse (N)
    float maxTorque = 0.0f;  ///< friction (N·m)
    compat::Spring spring;   ///< distance (frequency 0: rigid), wheel, mouse
    int joint1 = 0;          ///< gear: positions in WorldDefinition::joints of earlier revolute or
    int joint2 = 0;          ///< prismatic joints
    std::string name;
};

struct WorldDefinition
{
    b2Vec2 gravity = b2Vec2(0.0f, -10.0f);
    std::vector<BodyDefinition> bodies;
    std::vector<JointDefinition> joints; ///< every gear after the joints it couples
};

/// The world of `bodyCount` bodies for `seed`; the same arguments always give the same world.
WorldDefinition GenerateWorld(int bodyCount, uint32_t seed = 20261222u);

/// How the bodies of a scene move (GenerateScene).
enum class SceneKind
{
    e_drifting, ///< no gravity, bodies drift and spin and never sleep
    e_resting,  ///< gravity, bodies in rows on a static ground, every one asleep
};

/// A scene for the testbed to run, unlike GenerateWorld's worlds, which exercise the format:
/// `bodyCount` dynamic bodies of one polygon (3 to 8 vertices) or circle each, made like
/// GenerateWorld's, on a grid of cells that they never overlap, and no joints. The grid lies
/// within 64 m by 44 m centred on x = 0 above y = 0, all of it in the testbed's home view:
/// where the cells are too many for GenerateWorld's sizes, the shapes are scaled down to fit
/// theirs. Resting scenes add a static ground box under the grid (one more body).
WorldDefinition GenerateScene(int bodyCount, SceneKind kind, uint32_t seed = 20261225u);

/// Builds the world with Box2D calls, bodies and joints in the order `definition` lists them, and
/// enters the names into `names` when it is not null. The caller owns the world.
b2World* BuildWorld(const WorldDefinition& definition, WorldJsonSerializer* names);

} // namespace bench

#endif
