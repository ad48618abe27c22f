/*
 * Fills a Box2D world with a fixed starting scene: walled ground made of two static bodies, and a
 * car of one hull and two wheels, caught already in motion. The scene is held as constant tables.
 * Shape tables are referenced by the body rows, and joint rows refer to body rows by index, so
 * reordering bodies means renumbering joints. A single build function walks the tables, creating
 * each body with its fixtures first and the joints last. Everything it creates belongs to the
 * world afterwards; no particles are made here.
 */
#include "ParticlesScene.h"

namespace
{

/// Gravity of the scene, m/s².
const b2Vec2 k_sceneGravity(0.0f, -10.0f);
// Carried by the ground and the car alike. Two fixtures collide only if each one's mask accepts
// the other's category: car against ground gives 0x0001 & 0xFFFD = 1 and 0x0001 & 0xFFFF = 1, so
// they touch, while category 0x0002 & 0xFFFD = 0 passes through the car.
constexpr uint16 k_sceneCategoryBits = 0x0001;
/// The car's fixtures leave out category 0x0002, the particles.
constexpr uint16 k_carMaskBits = 0xFFFD;

// The length is deduced from the array's type, so the shape counts below follow their tables when
// rows are added or removed. A plain pointer does not match the parameter and fails to compile.
template <typename T, size_t N> constexpr int32 CountOf(const T (&)[N])
{
    return static_cast<int32>(N);
}

// Vertices are in the body's frame, in metres, and each row is one convex piece, because a Box2D
// polygon cannot be concave. The uneven surface is therefore split into fans that share corner
// points, with thin triangles for the bumps. With the body at x = 26.784, the piece spans world x
// from 26.784 - 0.518 = 26.266 to 26.784 + 59.319 = 86.103, and exactly fills the gap left in the
// outer ground. Moving either body or an end vertex would open a step or a hole there.
const SceneShape k_middleGround[] = {
    {4,
     {{5.8115044f, 20.472961f},
      {4.032586f, 20.500832f},
      {-0.5177555f, 20.500872f},
      {-0.5177555f, 14.367212f}}},
    {3, {{5.8115044f, 20.472961f}, {4.832535f, 20.580408f}, {4.032586f, 20.500832f}}},
    {4,
     {{6.635273f, 20.496838f},
      {6.0025253f, 20.56847f},
      {5.8115044f, 20.472961f},
      {-0.5177555f, 14.367212f}}},
    {4,
     {{9.166271f, 20.413267f},
      {7.900772f, 20.65204f},
      {6.635273f, 20.496838f},
      {-0.5177555f, 14.367212f}}},
    {4,
     {{11.565941f, 20.472961f},
      {10.324322f, 20.544592f},
      {9.166271f, 20.413267f},
      {-0.5177555f, 14.367212f}}},
    {4,
     {{12.592667f, 20.4849f},
      {11.82859f, 20.520716f},
      {11.565941f, 20.472961f},
      {-0.5177555f, 14.367212f}}},
    {6,
     {{31.690739f, 14.366979f},
      {16.322857f, 20.481104f},
      {15.212734f, 20.686682f},
      {14.013367f, 20.616224f},
      {12.592667f, 20.4849f},
      {-0.5177555f, 14.367212f}}},
    {4,
     {{31.690739f, 14.366979f},
      {18.42215f, 20.435667f},
      {17.076885f, 20.516718f},
      {16.322857f, 20.481104f}}},
    {4,
     {{31.690739f, 14.366979f},
      {20.145744f, 20.495102f},
      {19.591026f, 20.574348f},
      {18.42215f, 20.435667f}}},
    {5,
     {{31.690739f, 14.366979f},
      {25.732582f, 20.73284f},
      {24.702385f, 20.772463f},
      {22.027836f, 20.772463f},
      {20.145744f, 20.495102f}}},
    {3, {{22.027836f, 20.772463f}, {21.215569f, 20.911142f}, {20.145744f, 20.495102f}}},
    {3, {{24.702385f, 20.772463f}, {23.275959f, 20.970577f}, {22.027836f, 20.772463f}}},
    {6,
     {{31.690739f, 14.366979f},
      {30.249603f, 20.772463f},
      {29.199593f, 20.930954f},
      {28.367512f, 20.970577f},
      {27.317497f, 20.89133f},
      {25.732582f, 20.73284f}}},
    {3, {{27.317497f, 20.89133f}, {26.465607f, 21.069635f}, {25.732582f, 20.73284f}}},
    {6,
     {{35.024166f, 20.59416f},
      {33.71661f, 20.831898f},
      {32.76566f, 20.871521f},
      {31.18074f, 20.930954f},
      {30.249603f, 20.772463f},
      {31.690739f, 14.366979f}}},
    {3, {{32.76566f, 20.871521f}, {31.814709f, 21.049824f}, {31.18074f, 20.930954f}}},
    {3, {{35.024166f, 20.59416f}, {34.27133f, 20.950766f}, {33.71661f, 20.831898f}}},
    {5,
     {{59.319435f, 14.366777f},
      {37.13806f, 20.661814f},
      {35.717567f, 20.812086f},
      {35.024166f, 20.59416f},
      {31.690739f, 14.366979f}}},
    {4,
     {{59.319435f, 14.366777f},
      {40.504562f, 20.661814f},
      {38.901466f, 20.886248f},
      {37.13806f, 20.661814f}}},
    {5,
     {{59.319435f, 14.366777f},
      {48.29561f, 20.565628f},
      {45.73065f, 20.758f},
      {43.678688f, 20.725937f},
      {40.504562f, 20.661814f}}},
    {3, {{43.678688f, 20.725937f}, {42.10766f, 20.886248f}, {40.504562f, 20.661814f}}},
    {3, {{48.29561f, 20.565628f}, {46.788696f, 20.918308f}, {45.73065f, 20.758f}}},
    {6,
     {{59.319435f, 14.366777f},
      {56.27903f, 20.469442f},
      {53.297264f, 20.693876f},
      {51.79036f, 20.725937f},
      {50.764374f, 20.725937f},
      {48.29561f, 20.565628f}}},
    {3, {{50.764374f, 20.725937f}, {49.51396f, 20.822123f}, {48.29561f, 20.565628f}}},
    {3, {{56.27903f, 20.469442f}, {54.227066f, 20.886248f}, {53.297264f, 20.693876f}}},
    {4,
     {{59.319435f, 14.366777f},
      {59.319435f, 20.500437f},
      {58.330994f, 20.565628f},
      {56.27903f, 20.469442f}}},
    {3, {{58.330994f, 20.565628f}, {57.240883f, 20.725937f}, {56.27903f, 20.469442f}}},
};

// Ground on both sides of the middle piece, closed by a wall at each far end. The left part stops
// at local x 26.301 and the right part resumes at 86.139; with the body at x = -0.035 these are
// world 26.266 and 86.104, where the middle ground begins and ends. The flat top lies at world y =
// 20.5 - 20.579 = -0.079, and the walls rise to 28.491 - 20.579 = 7.912.
const SceneShape k_outerGround[] = {
    {4,
     {{-4.865343f, 20.5f},
      {-57.751644f, 20.5f},
      {-58.65258f, 14.366341f},
      {-6.320858f, 14.366341f}}},
    {4,
     {{-57.751644f, 20.5f},
      {-57.751644f, 28.49147f},
      {-58.65258f, 28.49147f},
      {-58.65258f, 14.366341f}}},
    {4,
     {{-4.865343f, 20.5f},
      {-5.4393177f, 20.738659f},
      {-7.352566f, 20.738659f},
      {-7.981205f, 20.5f}}},
    {4,
     {{11.340784f, 14.366341f}, {8.904533f, 20.5f}, {-4.865343f, 20.5f}, {-6.320858f, 14.366341f}}},
    {5,
     {{11.349863f, 20.57275f},
      {10.985622f, 20.838547f},
      {9.597748f, 20.838547f},
      {8.904533f, 20.5f},
      {11.340784f, 14.366341f}}},
    {5,
     {{13.595825f, 20.5f},
      {12.918732f, 20.838547f},
      {11.758402f, 20.838547f},
      {11.349863f, 20.57275f},
      {11.340784f, 14.366341f}}},
    {4,
     {{26.301413f, 14.365469f},
      {26.301413f, 20.499128f},
      {13.595825f, 20.5f},
      {11.340784f, 14.366341f}}},
    {3, {{101.09146f, 20.57275f}, {100.68292f, 20.838547f}, {99.52259f, 20.838547f}}},
    {3, {{101.09146f, 20.57275f}, {99.52259f, 20.838547f}, {98.8455f, 20.5f}}},
    {3, {{102.843575f, 20.838547f}, {101.455696f, 20.838547f}, {101.09146f, 20.57275f}}},
    {3, {{103.53679f, 20.5f}, {102.843575f, 20.838547f}, {101.09146f, 20.57275f}}},
    {3, {{119.79389f, 20.738659f}, {117.88064f, 20.738659f}, {117.30666f, 20.5f}}},
    {3, {{127.05445f, 28.49147f}, {126.15351f, 28.49147f}, {126.15351f, 20.5f}}},
    {3, {{127.05445f, 14.366341f}, {127.05445f, 28.49147f}, {126.15351f, 20.5f}}},
    {3, {{127.05445f, 14.366341f}, {126.15351f, 20.5f}, {120.42252f, 20.5f}}},
    {3, {{127.05445f, 14.366341f}, {120.42252f, 20.5f}, {118.762184f, 14.366341f}}},
    {3, {{120.42252f, 20.5f}, {119.79389f, 20.738659f}, {118.762184f, 14.366341f}}},
    {3, {{119.79389f, 20.738659f}, {117.30666f, 20.5f}, {118.762184f, 14.366341f}}},
    {3, {{118.762184f, 14.366341f}, {117.30666f, 20.5f}, {103.53679f, 20.5f}}},
    {3, {{118.762184f, 14.366341f}, {103.53679f, 20.5f}, {101.10054f, 14.366341f}}},
    {3, {{103.53679f, 20.5f}, {101.09146f, 20.57275f}, {101.10054f, 14.366341f}}},
    {3, {{101.10054f, 14.366341f}, {101.09146f, 20.57275f}, {98.8455f, 20.5f}}},
    {3, {{101.10054f, 14.366341f}, {98.8455f, 20.5f}, {86.1386f, 14.365032f}}},
    {3, {{98.8455f, 20.5f}, {86.1386f, 20.498692f}, {86.1386f, 14.365032f}}},
};

// A vertex count of 0 marks a circle, and only then is the third value, the radius, used.
const SceneShape k_frontWheel[] = {
    {0, {}, 0.4f},
};

// Bottom edge at y = -0.5, and the wheel anchors at -0.6 and -0.65 lie just below it, so changing
// this outline also affects how the wheels sit.
const SceneShape k_carHull[] = {
    {6, {{1.5f, -0.5f}, {1.5f, 0.0f}, {0.0f, 0.9f}, {-1.15f, 0.9f}, {-1.5f, 0.2f}, {-1.5f, -0.5f}}},
};

// Same size as the front wheel but lighter: the body rows give it density 1.0 instead of 1.5, so
// about 0.50 kg against 0.75 kg.
const SceneShape k_rearWheel[] = {
    {0, {}, 0.4f},
};

} // namespace

// The row number is the body's index in the joint table: 2 is the front wheel, 3 the hull, 4 the
// rear wheel. Angles may exceed a full turn; the hull's 6.247 is the same pose as -0.036 rad, a
// slight nose-down tilt. Friction, density and mask apply to every fixture of the body.
const SceneBody k_sceneBodies[k_sceneBodyCount] = {
    {b2_staticBody,                // type
     {26.78408f, -20.580944f},     // position (m)
     0.0f,                         // angle (rad)
     {0.0f, 0.0f},                 // linear velocity (m/s)
     0.0f,                         // angular velocity (rad/s)
     0.25f,                        // friction
     1.0f,                         // density (kg/m²)
     0xFFFF,                       // mask bits
     k_middleGround,               // shapes
     CountOf(k_middleGround)},     // shape count
    {b2_staticBody,                // type
     {-0.035087585f, -20.579199f}, // position (m)
     0.0f,                         // angle (rad)
     {0.0f, 0.0f},                 // linear velocity (m/s)
     0.0f,                         // angular velocity (rad/s)
     0.8f,                         // friction
     1.0f,                         // density (kg/m²)
     0xFFFF,                       // mask bits
     k_outerGround,                // shapes
     CountOf(k_outerGround)},      // shape count
    {b2_dynamicBody,               // type
     {-51.578648f, 0.3655048f},    // position (m)
     10.187813f,                   // angle (rad)
     {0.0437046f, 0.0f},           // linear velocity (m/s)
     -0.10997757f,                 // angular velocity (rad/s)
     0.9f,                         // friction
     1.5f,                         // density (kg/m²)
     k_carMaskBits,                // mask bits
     k_frontWheel,                 // shapes
     CountOf(k_frontWheel)},       // shape count
    {b2_dynamicBody,               // type
     {-52.560413f, 0.8890351f},    // position (m)
     6.247134f,                    // angle (rad)
     {0.18594174f, 0.4062659f},    // linear velocity (m/s)
     -0.104570836f,                // angular velocity (rad/s)
     0.5f,                         // friction
     1.0f,                         // density (kg/m²)
     k_carMaskBits,                // mask bits
     k_carHull,                    // shapes
     CountOf(k_carHull)},          // shape count
    {b2_dynamicBody,               // type
     {-53.579792f, 0.3696106f},    // position (m)
     6.526381f,                    // angle (rad)
     {0.03949823f, 0.0f},          // linear velocity (m/s)
     -0.09887694f,                 // angular velocity (rad/s)
     0.9f,                         // friction
     1.0f,                         // density (kg/m²)
     k_carMaskBits,                // mask bits
     k_rearWheel,                  // shapes
     CountOf(k_rearWheel)},        // shape count
};

// The hull is body A, so the anchor and the suspension axis turn with it, and anchor B is the
// wheel's centre. The bodies start with the springs already loaded: the front anchor (1.0, -0.6)
// maps through the hull's pose to about (-51.583, 0.253), while the wheel is at (-51.579, 0.366),
// some 0.11 m up the axis. A motor enabled at speed 0 acts as a brake of up to 20 N·m. Changing a
// body's position or angle without its partners makes the joint pull them together in the first
// steps.
const SceneWheelJoint k_sceneJoints[k_sceneJointCount] = {
    // body A, body B, local anchor A (m), local anchor B (m), local axis A, motor enabled,
    // maximum motor torque (N·m), motor speed (rad/s), spring {frequency (Hz), damping ratio}
    {3, 2, {1.0f, -0.6f}, {0.0f, 0.0f}, {0.0f, 1.0f}, true, 20.0f, 0.0f, {3.8f, 0.7f}},
    {3, 4, {-0.9999982f, -0.65f}, {0.0f, 0.0f}, {0.0f, 1.0f}, true, 20.0f, 0.0f, {3.8f, 0.7f}},
};

// Adds to whatever the world already holds and replaces its gravity. The world must not be in the
// middle of a step, since Box2D refuses to create bodies, fixtures and joints while it is locked.
void BuildParticlesScene(b2World* world)
{
    world->SetGravity(k_sceneGravity);

    // Joints name their bodies by index; the handles are needed only while the scene is built.
    // The test keeps no joint handle: it finds its wheel joints in the world afterwards.
    b2Body** bodies = static_cast<b2Body**>(b2Alloc(k_sceneBodyCount * sizeof(b2Body*)));

    // All bodies must exist before the joint loop, which looks them up in this array.
    for (int32 i = 0; i < k_sceneBodyCount; ++i)
    {
        const SceneBody& row = k_sceneBodies[i];
        b2BodyDef bodyDef;
        bodyDef.type = row.type;
        bodyDef.position = row.position;
        bodyDef.angle = row.angle;
        bodyDef.linearVelocity = row.linearVelocity;
        bodyDef.angularVelocity = row.angularVelocity;
        bodies[i] = world->CreateBody(&bodyDef);

        for (int32 j = 0; j < row.shapeCount; ++j)
        {
            const SceneShape& shape = row.shapes[j];
            // Both shapes are declared outside the branch because the fixture definition keeps
            // only a pointer, which must stay valid until CreateFixture has cloned the shape.
            b2PolygonShape polygon;
            b2CircleShape circle;
            b2FixtureDef fixtureDef;
            if (shape.vertexCount > 0)
            {
                // Needs at least 3 vertices and at most b2_maxPolygonVertices; the tables use 3 to
                // 6.
                polygon.Set(shape.vertices, shape.vertexCount);
                fixtureDef.shape = &polygon;
            }
            else
            {
                // The circle's centre keeps its default of (0, 0), the body's origin, which is why
                // the wheel joints can use a zero anchor B.
                circle.m_radius = shape.radius;
                fixtureDef.shape = &circle;
            }
            fixtureDef.friction = row.friction;
            fixtureDef.restitution = 0.0f;
            // Gives the car its mass, which Box2D updates as each fixture is added; static bodies
            // stay immovable whatever the density.
            fixtureDef.density = row.density;
            fixtureDef.isSensor = false;
            fixtureDef.filter.categoryBits = k_sceneCategoryBits;
            fixtureDef.filter.maskBits = row.maskBits;
            // Group 0 leaves the decision to the category and mask bits.
            fixtureDef.filter.groupIndex = 0;
            bodies[i]->CreateFixture(&fixtureDef);
        }
    }

    for (int32 i = 0; i < k_sceneJointCount; ++i)
    {
        const SceneWheelJoint& row = k_sceneJoints[i];
        b2WheelJointDef jointDef;
        jointDef.bodyA = bodies[row.bodyA];
        jointDef.bodyB = bodies[row.bodyB];
        // Hull and wheels overlap by design: a wheel centred near y = -0.6 with radius 0.4 reaches
        // up to -0.2, inside the hull whose bottom is at -0.5. Their filter bits would let them
        // collide, so without this the contacts would fight the suspension.
        jointDef.collideConnected = false;
        jointDef.localAnchorA = row.localAnchorA;
        jointDef.localAnchorB = row.localAnchorB;
        jointDef.localAxisA = row.localAxisA;
        jointDef.enableMotor = row.enableMotor;
        jointDef.maxMotorTorque = row.maxMotorTorque;
        jointDef.motorSpeed = row.motorSpeed;
        // The bodies carry their fixtures, hence their final mass, which the spring needs.
        compat::SetWheelSpring(jointDef, row.spring);
        world->CreateJoint(&jointDef);
    }

    // Releases only the array of pointers; the bodies stay alive in the world.
    b2Free(bodies);
}
