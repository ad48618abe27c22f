// The fixed scene of the physics-driven particles test: a two-part terrain between two walls
// and a car on two sprung, motorised wheels, held as constant tables.

#ifndef PARTICLES_SCENE_H
#define PARTICLES_SCENE_H

#include "Box2DCompat.h"

#include <box2d/box2d.h>

/// Most vertices of one polygon of the scene (within b2_maxPolygonVertices).
constexpr int32 k_maxSceneVertices = 6;

/// One fixture's shape, in its body's frame (m). A polygon lists `vertexCount` vertices,
/// counter-clockwise from the right-most one, so that Box2D's hull keeps the list as it is;
/// a vertexCount of 0 means a circle of `radius` (m) centred on the body origin.
struct SceneShape
{
    int32 vertexCount;
    b2Vec2 vertices[k_maxSceneVertices];
    float radius = 0.0f;
};

/// One body and the shapes of its fixtures, in creation order. Every fixture of a body shares
/// its friction, density (kg/m²) and mask bits; restitution is 0, category bits 0x0001.
struct SceneBody
{
    b2BodyType type;
    b2Vec2 position;       ///< m
    float angle;           ///< rad
    b2Vec2 linearVelocity; ///< m/s
    float angularVelocity; ///< rad/s
    float friction;
    float density;
    uint16 maskBits;
    const SceneShape* shapes; ///< shapeCount entries
    int32 shapeCount;
};

/// One wheel joint; bodies are indices into k_sceneBodies.
struct SceneWheelJoint
{
    int32 bodyA;
    int32 bodyB;
    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    b2Vec2 localAxisA;
    bool enableMotor;
    float maxMotorTorque; ///< N·m
    float motorSpeed;     ///< rad/s
    compat::Spring spring;
};

constexpr int32 k_sceneBodyCount = 5;
constexpr int32 k_sceneJointCount = 2;

/// Bodies in creation order: middle ground, outer ground with the walls, front wheel, car body,
/// rear wheel.
extern const SceneBody k_sceneBodies[k_sceneBodyCount];
/// Joints in creation order: front wheel joint, rear wheel joint.
extern const SceneWheelJoint k_sceneJoints[k_sceneJointCount];

/// Fills `world` with the scene: gravity (0, -10), then the bodies with their fixtures and the
/// joints, in table order.
void BuildParticlesScene(b2World* world);

#endif
