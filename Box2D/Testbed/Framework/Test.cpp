/*
 * Runs one physics scene for an interactive viewer: it owns a b2World, advances it frame by frame,
 * draws it with text and overlays, and turns mouse input into a drag joint or a launched bomb.
 * Step sets the draw flags and world switches, empties the contact buffer, advances the world,
 * during which PreSolve refills that buffer, then takes out bodies beyond the limits and draws.
 * The anchor, the bomb and the drag joint are raw pointers into the current world, so a change of
 * world has to pass through AttachWorld, which resets them and registers the listeners again.
 * Saving works on a fresh serializer that receives the names held in m_names and skips the
 * viewer's own anchor and drag joint.
 */
#include "Test.h"

#include "Box2DCompat.h"
#include "Camera.h"
#include "LongWork.h"
#include "SettingsTable.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>

namespace
{

const b2Vec2 k_gravity(0.0f, -10.0f);

/// Half-size of the box queried for a pick, metres.
constexpr float k_pickHalfSize = 0.001f;
/// Maximum mouse force per kilogram of the picked body (N/kg).
constexpr float k_mouseForcePerMass = 1000.0f;
const compat::Spring k_mouseSpring = {5.0f, 0.7f};

constexpr float k_bombRadius = 0.3f;
constexpr float k_bombDensity = 20.0f;
constexpr float k_bombFriction = 0.2f;
constexpr float k_randomBombHalfWidth = 15.0f;
constexpr float k_randomBombHeight = 30.0f;
constexpr float k_randomBombVelocityScale = -5.0f;

constexpr float k_mousePointSize = 4.0f;
constexpr float k_addedPointSize = 10.0f;
constexpr float k_persistedPointSize = 5.0f;
const b2Color k_mouseAnchorColor(0.0f, 1.0f, 0.0f);
const b2Color k_bombAimColor(0.0f, 0.0f, 1.0f);
const b2Color k_mouseLineColor(0.8f, 0.8f, 0.8f);
const b2Color k_addedPointColor(0.3f, 0.95f, 0.3f);
const b2Color k_persistedPointColor(0.3f, 0.3f, 0.95f);
const b2Color k_normalColor(0.9f, 0.9f, 0.9f);
const b2Color k_impulseColor(0.9f, 0.9f, 0.3f);

/// One profile line: its label and the field it shows, in drawing order.
struct ProfileLine
{
    const char* label;
    // A pointer to member, so one entry picks the same field out of the current, the maximum and
    // the total profile.
    float b2Profile::*field;
};

// DrawProfile both accumulates and prints through this table, so a b2Profile field without an
// entry is neither summed nor shown.
const ProfileLine k_profileLines[] = {
    {"step", &b2Profile::step},
    {"collide", &b2Profile::collide},
    {"solve", &b2Profile::solve},
    {"solve init", &b2Profile::solveInit},
    {"solve velocity", &b2Profile::solveVelocity},
    {"solve position", &b2Profile::solvePosition},
    {"solveTOI", &b2Profile::solveTOI},
    {"broad-phase", &b2Profile::broadphase},
};

// Rejects NaN and infinity in either component before a position reaches a world query, a joint
// target or a new body.
bool IsFinite(const b2Vec2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

Settings::Settings() : viewCenter(0.0f, 20.0f), hertz(60.0f)
{
    for (const SettingRow& row : SettingRows())
    {
        // A row may have no field; writing through a null member pointer would be undefined.
        if (row.field != nullptr)
        {
            this->*row.field = int32(row.initial);
        }
    }
}

// Percentage of the frame spent in the step, capped at 100: 4 ms of a 16 ms frame gives 25, while
// 20 ms of 16 ms would be 125 and gives 100.
float StepShare(float stepMs, float frameMs)
{
    // Written as negated comparisons so that NaN, which compares false, also ends here, as do zero
    // and negative times.
    if (!(frameMs > 0.0f) || !(stepMs > 0.0f))
    {
        return 0.0f;
    }
    return b2Min(100.0f, 100.0f * stepMs / frameMs);
}

float RandomInRange(float lo, float hi)
{
    const float r = static_cast<float>(std::rand() & k_randomLimit) / k_randomLimit;
    return (hi - lo) * r + lo;
}

// The table has to end with an entry whose create is null; without it the loop would read past the
// end.
int RegistryRowCount()
{
    int rows = 0;
    while (g_testRegistry[rows].create != nullptr)
    {
        ++rows;
    }
    return rows;
}

// Box2D calls this for a joint that goes because one of its bodies is destroyed, not for an
// explicit DestroyJoint. Code that destroys the drag joint itself must therefore clear
// m_mouseJoint by hand.
void DestructionListener::SayGoodbye(b2Joint* joint)
{
    // Without this, the next MouseMove or MouseUp would use a joint that has already been freed.
    if (m_test->m_mouseJoint == joint)
    {
        m_test->m_mouseJoint = nullptr;
    }
    else
    {
        m_test->JointDestroyed(joint);
    }
}

void DestructionListener::SayGoodbye(b2Fixture*) {}

QueryCallback::QueryCallback(const b2Vec2& point) : m_queryPoint(point), m_pickedFixture(nullptr) {}

// Returning true asks the query for the next fixture and false ends it, so the first dynamic
// fixture that contains the point wins.
bool QueryCallback::ReportFixture(b2Fixture* fixture)
{
    if (fixture->GetBody()->GetType() != b2_dynamicBody)
    {
        return true;
    }
    // The query matches bounding boxes only; the exact shape test keeps a click beside a round or
    // tilted shape from picking it.
    if (fixture->TestPoint(m_queryPoint))
    {
        m_pickedFixture = fixture;
        return false;
    }
    return true;
}

// The old pointer is only a lookup key and is not dereferenced, so this also works once the old
// world is deleted. Null means the object has no counterpart in the new world; the two lookups
// below behave the same.
b2Body* WorldRemap::Body(const b2Body* old) const
{
    const auto it = bodies.find(old);
    return it == bodies.end() ? nullptr : it->second;
}

b2Fixture* WorldRemap::Fixture(const b2Fixture* old) const
{
    const auto it = fixtures.find(old);
    return it == fixtures.end() ? nullptr : it->second;
}

b2Joint* WorldRemap::Joint(const b2Joint* old) const
{
    const auto it = joints.find(old);
    return it == joints.end() ? nullptr : it->second;
}

// The world and the listener's back pointer are set before AttachWorld, which registers that
// listener and creates the anchor in the world.
Test::Test()
{
    m_names = std::make_unique<WorldJsonSerializer>(false);
    m_world = new b2World(k_gravity);
    m_textY = k_textTopY;
    m_destructionListener.m_test = this;
    m_bombAiming = false;
    m_bombAimStart.SetZero();
    m_mouseWorldPos.SetZero();
    AttachWorld();
}

// Binds the test to whatever m_world now points at and starts its counters from zero. The old
// pointers are dropped without being destroyed, since they belonged to the previous world; the
// caller deals with that world first.
void Test::AttachWorld()
{
    m_bombBody = nullptr;
    m_mouseJoint = nullptr;
    m_contactPointCount = 0;

    m_world->SetDestructionListener(&m_destructionListener);
    m_world->SetContactListener(this);
    m_world->SetDebugDraw(&m_debugDraw);

    m_stepsTaken = 0;
    m_takenOutLine.clear();
    m_takenOutSince = 0;
    // A default body definition is static and sits at the origin, which gives the mouse joint a
    // fixed first body.
    b2BodyDef anchorDef;
    m_anchorBody = m_world->CreateBody(&anchorDef);

    m_profileMax = b2Profile();
    m_profileTotal = b2Profile();
}

// Takes ownership of the world and starts afresh: step count, profile, bomb and taken-out line are
// all reset, unlike in ReplaceWorld, and the generation goes up.
void Test::AdoptWorld(b2World* world)
{
    compat::DeleteWorld(m_world);
    m_world = world;
    AttachWorld();
    ++m_worldGeneration;
}

// Swaps in a counterpart of the current world while the session appears to go on: bomb, step
// count, profile and taken-out line survive. A drag in progress ends, because AttachWorld clears
// m_mouseJoint.
void Test::ReplaceWorld(b2World* world, std::unique_ptr<WorldJsonSerializer> names,
                        const WorldRemap& remap)
{
    // Everything to be kept is read before AttachWorld resets it. The bomb is translated to its
    // new body, or to null if it has none, since the old address dies with the old world.
    b2Body* const bomb = remap.Body(m_bombBody);
    const int32 stepsTaken = m_stepsTaken;
    const b2Profile profileMax = m_profileMax;
    const b2Profile profileTotal = m_profileTotal;
    const std::string takenOutLine = m_takenOutLine;
    const int32 takenOutSince = m_takenOutSince;
    compat::DeleteWorld(m_world);
    m_world = world;
    AttachWorld();
    m_bombBody = bomb;
    m_stepsTaken = stepsTaken;
    m_takenOutLine = takenOutLine;
    m_takenOutSince = takenOutSince;
    m_profileMax = profileMax;
    m_profileTotal = profileTotal;
    m_names = std::move(names);
    // Called last, so an override finds the new world and the new names in place. The old objects
    // are gone by now and may serve only as keys into the remap.
    WorldReplaced(remap);
}

void Test::WorldReplaced(const WorldRemap&) {}

// The debug draw is attached just for this drawing, so the kept world holds no pointer to this
// test's m_debugDraw afterwards.
void Test::DrawKeptWorld(b2World* world, const BodyThen&, const std::vector<float>&,
                         const Settings&)
{
    world->SetDebugDraw(&m_debugDraw);
    m_debugDraw.DrawWorld(world);
    world->SetDebugDraw(nullptr);
}

void Test::KeepDrawingState(std::vector<float>&) const {}

// Draws the fixtures straight from their shapes, moving local coordinates into the world with the
// body's transform, so the world's debug draw and its flags play no part.
void Test::DrawOutline(const b2Body* body, const b2Color& color)
{
    const b2Transform& xf = body->GetTransform();
    for (const b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
         fixture = fixture->GetNext())
    {
        const b2Shape* shape = fixture->GetShape();
        switch (shape->GetType())
        {
        case b2Shape::e_circle:
        {
            const auto* circle = static_cast<const b2CircleShape*>(shape);
            m_debugDraw.DrawCircle(b2Mul(xf, circle->m_p), circle->m_radius, color);
            break;
        }
        case b2Shape::e_edge:
        {
            const auto* edge = static_cast<const b2EdgeShape*>(shape);
            m_debugDraw.DrawSegment(b2Mul(xf, edge->m_vertex1), b2Mul(xf, edge->m_vertex2), color);
            break;
        }
        case b2Shape::e_chain:
        {
            const auto* chain = static_cast<const b2ChainShape*>(shape);
            // Joins neighbours only, so 4 vertices give 3 segments. A closed loop needs no extra
            // one, because Box2D stores its first vertex again at the end.
            for (int32 i = 0; i + 1 < chain->m_count; ++i)
            {
                m_debugDraw.DrawSegment(b2Mul(xf, chain->m_vertices[i]),
                                        b2Mul(xf, chain->m_vertices[i + 1]), color);
            }
            break;
        }
        case b2Shape::e_polygon:
        {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            // Box2D limits a polygon to b2_maxPolygonVertices, so the fixed array is large enough.
            b2Vec2 vertices[b2_maxPolygonVertices];
            for (int32 i = 0; i < polygon->m_count; ++i)
            {
                vertices[i] = b2Mul(xf, polygon->m_vertices[i]);
            }
            m_debugDraw.DrawPolygon(vertices, polygon->m_count, color);
            break;
        }
        default:
            break;
        }
    }
}

Test::~Test()
{
    compat::DeleteWorld(m_world);
    m_world = nullptr;
}

void Test::BeginContact(b2Contact*) {}

void Test::EndContact(b2Contact*) {}

// Runs inside the world step and appends the contact's points to the buffer that DrawContactPoints
// reads later in the same frame.
void Test::PreSolve(b2Contact* contact, const b2Manifold* oldManifold)
{
    const b2Manifold* manifold = contact->GetManifold();
    if (manifold->pointCount == 0)
    {
        return;
    }

    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();

    b2PointState oldStates[b2_maxManifoldPoints];
    b2PointState newStates[b2_maxManifoldPoints];
    b2GetPointStates(oldStates, newStates, oldManifold, manifold);

    b2WorldManifold worldManifold;
    contact->GetWorldManifold(&worldManifold);

    // Points beyond the buffer's capacity are dropped, so a crowded scene shows only the first
    // ones recorded.
    for (int32 i = 0; i < manifold->pointCount && m_contactPointCount < k_contactPointCapacity; ++i)
    {
        ContactPoint& cp = m_contactPoints[m_contactPointCount];
        cp.fixtureA = fixtureA;
        cp.fixtureB = fixtureB;
        cp.normal = worldManifold.normal;
        cp.position = worldManifold.points[i];
        cp.state = newStates[i];
        // The solver has not run yet for this contact, so these are the impulses carried over from
        // the previous solve; a newly added point has zero.
        cp.normalImpulse = manifold->points[i].normalImpulse;
        cp.tangentImpulse = manifold->points[i].tangentImpulse;
        ++m_contactPointCount;
    }
}

void Test::PostSolve(b2Contact*, const b2ContactImpulse*) {}

// One frame. The order matters: switches before the world step, removal of bodies after it, and
// drawing once both are done.
void Test::Step(Settings* settings)
{

    // 60 hertz gives about 0.0167 s; zero or a negative rate gives a zero step instead of a
    // division by zero or time running backwards.
    float timeStep = settings->hertz > 0.0f ? 1.0f / settings->hertz : 0.0f;
    // A minute positive rate such as 1e-39 overflows the division to infinity, and an infinite
    // step would ruin every moving body's position.
    if (!std::isfinite(timeStep))
    {
        timeStep = 0.0f;
    }

    if (settings->paused)
    {
        if (settings->stepOnce)
        {
            // The request is used up here, so one press advances exactly one frame while the pause
            // stays on.
            settings->stepOnce = 0;
        }
        else
        {
            // The world is still stepped with zero time: contacts are updated and can be drawn,
            // but nothing moves.
            timeStep = 0.0f;
        }
        DrawTextLine("****PAUSED****");
    }

    m_debugDraw.SetFlags(DrawFlags(*settings));
    ApplyWorldSwitches(*settings, *m_world);

    // Must come before the world step, as PreSolve appends to the buffer during it.
    m_contactPointCount = 0;
    m_world->Step(timeStep, settings->velocityIters, settings->positionIters);
    if (timeStep > 0.0f)
    {
        ++m_stepsTaken;
    }
    // Has to wait until the world step is over, because the world is locked during it and joints
    // cannot be destroyed then.
    TakeOutBodiesThatLeftTheLimits();
    m_debugDraw.DrawWorld(m_world);

    if (!m_takenOutLine.empty())
    {
        if (m_takenOutSince > 0)
        {
            DrawTextLine("%s (%d more since)", m_takenOutLine.c_str(), m_takenOutSince);
        }
        else
        {
            DrawTextLine("%s", m_takenOutLine.c_str());
        }
    }

    if (settings->showStatistics)
    {
        DrawStatistics();
    }
    DrawProfile(*settings);
    DrawMouseOverlays();
    if (settings->showContactPoints)
    {
        DrawContactPoints(*settings);
    }
}

void Test::TakeOutBodiesThatLeftTheLimits()
{
    for (b2Body* body = m_world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // A static body is not moved by the step and a disabled one is not simulated, so neither
        // needs checking.
        if (!body->IsEnabled() || body->GetType() == b2_staticBody)
        {
            continue;
        }
        const worldjson::BodyState state = worldjson::StateOf(body);
        if (state == worldjson::BodyState::e_within)
        {
            continue;
        }
        // The drag joint goes first and its pointer is cleared here, since an explicit
        // DestroyJoint does not reach SayGoodbye. Only body B is compared, because body A is the
        // anchor.
        if (m_mouseJoint != nullptr && m_mouseJoint->GetBodyB() == body)
        {
            m_world->DestroyJoint(m_mouseJoint);
            m_mouseJoint = nullptr;
        }
        // Joints reported through the callback reach the same JointDestroyed hook that SayGoodbye
        // uses.
        worldjson::TakeOutOfSimulation(body, [this](b2Joint* gear) { JointDestroyed(gear); });
        // Only the first body is described and later ones are counted: if three leave, the line
        // names the first and Step adds "(2 more since)".
        if (m_takenOutLine.empty())
        {
            m_takenOutLine = BodyTitle(body) + " " + worldjson::LeftText(state) + " at step " +
                             std::to_string(m_stepsTaken) + ": taken out";
        }
        else
        {
            ++m_takenOutSince;
        }
    }
}

// Builds a title such as: body 2 "crate". The number counts from zero, and the quoted part is left
// out when the name is absent or empty.
std::string Test::BodyTitle(b2Body* body) const
{
    // Its place in the file it was read from, else in the order the bodies were made.
    const std::vector<b2Body*>& read = m_names->ReadBodies();
    const auto found = std::find(read.begin(), read.end(), body);
    long place = found - read.begin();
    if (found == read.end())
    {
        place = 0;
        // Box2D puts new bodies at the head of the list, so those after this one are older. With
        // the anchor made first, then A, B and C, walking on from C meets B, A and the anchor,
        // which gives place 2.
        for (b2Body* earlier = body->GetNext(); earlier != nullptr; earlier = earlier->GetNext())
        {
            place += earlier == m_anchorBody ? 0 : 1; // the anchor is not written
        }
    }
    const std::string* name = m_names->NameEntry(body);
    return "body " + std::to_string(place) +
           (name != nullptr && !name->empty() ? " \"" + *name + "\"" : std::string());
}

void Test::KeyPressed(unsigned char) {}

void Test::KeyReleased(unsigned char) {}

// Starts a drag if a dynamic body lies under the point. The position is stored even when no drag
// starts, because the aiming line also uses it.
void Test::MouseDown(const b2Vec2& p)
{
    m_mouseWorldPos = p;
    // One drag at a time: a second joint would overwrite the pointer to the first, which could
    // then no longer be released.
    if (m_mouseJoint != nullptr || !IsFinite(p))
    {
        return;
    }

    // The query needs an area, so the point becomes a tiny box: x = 1 is searched from 0.999 to
    // 1.001.
    const b2Vec2 d(k_pickHalfSize, k_pickHalfSize);
    b2AABB aabb;
    aabb.lowerBound = p - d;
    aabb.upperBound = p + d;
    QueryCallback callback(p);
    m_world->QueryAABB(&callback, aabb);
    if (callback.m_pickedFixture == nullptr)
    {
        return;
    }

    b2Body* body = callback.m_pickedFixture->GetBody();
    b2MouseJointDef def;
    def.bodyA = m_anchorBody;
    def.bodyB = body;
    def.collideConnected = false;
    def.target = p;
    // Scaling by mass lets light and heavy bodies follow the mouse alike: a 2 kg body may be
    // pulled with up to 2000 N.
    def.maxForce = k_mouseForcePerMass * body->GetMass();
    compat::SetMouseSpring(def, k_mouseSpring);
    m_mouseJoint = static_cast<b2MouseJoint*>(m_world->CreateJoint(&def));
    // A sleeping body would not respond to the joint until something else woke it.
    body->SetAwake(true);
}

// Ends whichever action is in progress: a drag drops its body, an aim launches the bomb.
void Test::MouseUp(const b2Vec2& p)
{
    if (m_mouseJoint != nullptr)
    {
        m_world->DestroyJoint(m_mouseJoint);
        m_mouseJoint = nullptr;
    }
    if (m_bombAiming)
    {
        ReleaseBombAim(p);
    }
}

void Test::JointDestroyed(b2Joint*) {}

void Test::MouseMove(const b2Vec2& p)
{
    m_mouseWorldPos = p;
    // The stored position may be non-finite, but the joint keeps its last valid target.
    if (m_mouseJoint != nullptr && IsFinite(p))
    {
        m_mouseJoint->SetTarget(p);
    }
}

void Test::MouseDownShift(const b2Vec2& p)
{
    m_mouseWorldPos = p;
    if (m_mouseJoint != nullptr)
    {
        return;
    }
    BeginBombAim(p);
}

// The velocity is the position times a negative factor, so the bomb starts off towards the origin:
// from (10, 30) it leaves with (-50, -150).
void Test::LaunchRandomBomb()
{
    const b2Vec2 position(RandomInRange(-k_randomBombHalfWidth, k_randomBombHalfWidth),
                          k_randomBombHeight);
    LaunchBomb(position, k_randomBombVelocityScale * position);
}

// Keeps at most one bomb in the world. Non-finite input is refused before the old bomb is touched,
// so a bad call changes nothing.
void Test::LaunchBomb(const b2Vec2& position, const b2Vec2& velocity)
{
    if (!IsFinite(position) || !IsFinite(velocity))
    {
        return;
    }

    if (m_bombBody != nullptr)
    {
        // If this bomb is being dragged, destroying it also destroys the drag joint, and
        // SayGoodbye then clears m_mouseJoint.
        m_world->DestroyBody(m_bombBody);
        m_bombBody = nullptr;
    }

    b2BodyDef bodyDef;
    bodyDef.type = b2_dynamicBody;
    bodyDef.position = position;
    // Bullets get continuous collision against other dynamic bodies too, so a fast, small bomb
    // does not pass through them between steps.
    bodyDef.bullet = true;
    m_bombBody = m_world->CreateBody(&bodyDef);
    m_bombBody->SetLinearVelocity(velocity);

    b2CircleShape circle;
    circle.m_radius = k_bombRadius;
    b2FixtureDef fixtureDef;
    // A local shape is enough, because CreateFixture makes its own copy.
    fixtureDef.shape = &circle;
    fixtureDef.density = k_bombDensity;
    fixtureDef.friction = k_bombFriction;
    fixtureDef.restitution = 0.0f;
    m_bombBody->CreateFixture(&fixtureDef);
}

void Test::BeginBombAim(const b2Vec2& p)
{
    m_bombAimStart = p;
    m_bombAiming = true;
}

// Works like a slingshot: the bomb starts where the aim began and flies opposite to the pull.
// Pulling from (0, 10) to (-2, 9) gives the direction (2, 1), multiplied by the launch scale.
void Test::ReleaseBombAim(const b2Vec2& p)
{
    if (!m_bombAiming)
    {
        return;
    }
    LaunchBomb(m_bombAimStart, k_bombLaunchScale * (m_bombAimStart - p));
    m_bombAiming = false;
}

// Shared frame of the save paths: prepares a new serializer, lets the given function do the
// writing and returns false if a failure message came up meanwhile.
template <typename Write>
bool Test::WriteWorld(const SaveStyle& style, const worldjson::MessageHandler& handler, Write write)
{
    bool failed = false;
    WorldJsonSerializer writer(style.numericFloats);
    // Shortest floats take effect only together with numeric floats; asked for alone, they are
    // ignored.
    writer.m_shortestFloats = style.numericFloats && style.shortestFloats;
    writer.m_plainJson = style.plainJson;
    writer.m_keepOrder = true; // a world read from a file is saved in the file's order
    // The anchor and a drag's mouse joint are the test's, not the scene's: the writer leaves them
    // out, and the world (a drag in progress, the order of the bodies) stays as it is.
    writer.LeaveOut(m_anchorBody);
    if (m_mouseJoint != nullptr)
    {
        writer.LeaveOut(m_mouseJoint);
    }
    writer.SetMessageHandler(
        [&](const WorldJsonMessage& message)
        {
            // Once set, the flag stays set, so later messages of another kind cannot hide a
            // failure. It is tracked even when the caller passes no handler.
            failed = failed || message.kind == WorldJsonMessage::e_failure;
            if (handler)
            {
                handler(message);
            }
        });
    // Names must be in the writer before it runs, since the writer starts without those held in
    // m_names.
    NameObjects(writer);
    write(writer);
    return !failed;
}

bool Test::SaveWorld(const std::string& path, bool numericFloats,
                     const worldjson::MessageHandler& handler)
{
    // "Readable floats": 0.35, not 0.34999999403953552
    return SaveWorld(path, SaveStyle{numericFloats, numericFloats, false}, handler);
}

bool Test::SaveWorld(const std::string& path, const SaveStyle& style,
                     const worldjson::MessageHandler& handler)
{
    return WriteWorld(style, handler,
                      [&](WorldJsonSerializer& writer)
                      {
                          if (path.empty())
                          {
                              // A replayed save: the same messages, nothing written.
                              writer.WorldToString(m_world);
                          }
                          else
                          {
                              // A large world shows its progress in the window; Esc cancels.
                              writer.SetProgressHandler(LongWorkProgress("Saving " + path));
                              writer.WorldToFile(m_world, path.c_str());
                          }
                      });
}

// Only the text comes back, so a caller that needs to know about failures must pass a handler.
std::string Test::WorldText(const worldjson::MessageHandler& handler, bool bodiesAtTheLimits)
{
    std::string text;
    WriteWorld(SaveStyle(), handler,
               [&](WorldJsonSerializer& writer)
               {
                   writer.m_bodiesAtTheLimits = bodiesAtTheLimits;
                   text = writer.WorldToString(m_world);
               });
    return text;
}

void Test::NameObjects(WorldJsonSerializer& serializer) const
{
    // Only the objects still in the world: the registry keeps entries by address.
    const WorldJsonSerializer& names = *m_names;
    for (b2Body* body = m_world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (const std::string* name = names.NameEntry(body))
        {
            serializer.AssignName(body, name->c_str());
        }
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext())
        {
            if (const std::string* name = names.NameEntry(fixture))
            {
                serializer.AssignName(fixture, name->c_str());
            }
        }
    }
    for (b2Joint* joint = m_world->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        if (const std::string* name = names.NameEntry(joint))
        {
            serializer.AssignName(joint, name->c_str());
        }
    }
}

std::vector<KeyHelp> Test::OwnKeys() const
{
    return {};
}

bool Test::OwnWorldSwitches(Settings*) const
{
    return false;
}

bool Test::WorldBounds(b2AABB* box) const
{
    return FixtureBounds(*m_world, box);
}

void Test::DrawTitle(int x, int y, const char* text)
{
    // The text is passed as an argument, not as the format, so a percent sign in a title is
    // printed as it is.
    m_debugDraw.DrawScreenText(x, y, "%s", text);
}

// Each call moves m_textY down by one line, so the order of calls is the order on the screen.
// Arguments must match the format as for printf.
void Test::DrawTextLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_debugDraw.DrawScreenTextV(5, m_textY, format, args);
    va_end(args);
    m_textY += k_textLineStep;
}

void Test::DrawStatistics()
{
    DrawTextLine("bodies/contacts/joints = %d/%d/%d", m_world->GetBodyCount(),
                 m_world->GetContactCount(), m_world->GetJointCount());
    DrawTextLine("proxies/height/balance/quality = %d/%d/%d/%g", m_world->GetProxyCount(),
                 m_world->GetTreeHeight(), m_world->GetTreeBalance(),
                 static_cast<double>(m_world->GetTreeQuality()));
    if (m_frameRate.measured)
    {
        DrawTextLine("frame time/fps = %.2f ms/%.0f (last second)",
                     static_cast<double>(m_frameRate.frameMs),
                     static_cast<double>(m_frameRate.fps));
    }
    else
    {
        DrawTextLine("frame time/fps = -/- (measuring)");
    }
    // A frame that a slow step holds up shows why: the step's share of the frame's time.
    const float stepMs = m_world->GetProfile().step;
    if (m_frameRate.measured)
    {
        DrawTextLine("step = %.2f ms, %.0f%% of the frame", static_cast<double>(stepMs),
                     static_cast<double>(StepShare(stepMs, m_frameRate.frameMs)));
    }
    else
    {
        DrawTextLine("step = %.2f ms", static_cast<double>(stepMs));
    }
}

// Maxima and totals are updated before the visibility check, so switching the profile on shows
// figures gathered since the world was attached, not just from that moment.
void Test::DrawProfile(const Settings& settings)
{
    const b2Profile& p = m_world->GetProfile();
    for (const ProfileLine& line : k_profileLines)
    {
        m_profileMax.*line.field = b2Max(m_profileMax.*line.field, p.*line.field);
        m_profileTotal.*line.field += p.*line.field;
    }

    if (!settings.showProfile)
    {
        return;
    }
    // Zero before the first real step avoids dividing by zero. After 200 steps the factor is
    // 0.005, so a total of 300 ms shows as 1.5.
    const float scale = m_stepsTaken > 0 ? 1.0f / m_stepsTaken : 0.0f;
    for (const ProfileLine& line : k_profileLines)
    {
        DrawTextLine("%s [ave] (max) = %5.2f [%6.2f] (%6.2f)", line.label,
                     static_cast<double>(p.*line.field),
                     static_cast<double>(scale * (m_profileTotal.*line.field)),
                     static_cast<double>(m_profileMax.*line.field));
    }
}

// During a drag, the line between the gripped point and the target shows how far the body lags
// behind the mouse.
void Test::DrawMouseOverlays()
{
    if (m_mouseJoint != nullptr)
    {
        const b2Vec2 p1 = m_mouseJoint->GetAnchorB();
        const b2Vec2 p2 = m_mouseJoint->GetTarget();
        m_debugDraw.DrawPoint(p1, k_mousePointSize, k_mouseAnchorColor);
        m_debugDraw.DrawPoint(p2, k_mousePointSize, k_mouseAnchorColor);
        m_debugDraw.DrawSegment(p1, p2, k_mouseLineColor);
    }
    if (m_bombAiming)
    {
        m_debugDraw.DrawPoint(m_bombAimStart, k_mousePointSize, k_bombAimColor);
        m_debugDraw.DrawSegment(m_mouseWorldPos, m_bombAimStart, k_mouseLineColor);
    }
}

void Test::DrawContactPoints(const Settings& settings)
{
    for (int32 i = 0; i < m_contactPointCount; ++i)
    {
        const ContactPoint& point = m_contactPoints[i];
        if (point.state == b2_addState)
        {
            m_debugDraw.DrawPoint(point.position, k_addedPointSize, k_addedPointColor);
        }
        else if (point.state == b2_persistState)
        {
            m_debugDraw.DrawPoint(point.position, k_persistedPointSize, k_persistedPointColor);
        }

        // Normals win when both switches are on, because the impulse line runs along the same
        // direction and would overlap it.
        if (settings.showContactNormals == 1)
        {
            m_debugDraw.DrawSegment(
                point.position, point.position + k_normalDrawScale * point.normal, k_normalColor);
        }
        else if (settings.showContactImpulses == 1)
        {
            m_debugDraw.DrawSegment(point.position,
                                    point.position +
                                        k_impulseDrawScale * point.normalImpulse * point.normal,
                                    k_impulseColor);
        }

        if (settings.showFrictionImpulses == 1)
        {
            // The normal turned a quarter clockwise, as Box2D defines a contact's tangent: (0, 1)
            // becomes (1, 0). The sign of the tangent impulse then decides which way the line
            // points.
            const b2Vec2 tangent(point.normal.y, -point.normal.x);
            m_debugDraw.DrawSegment(point.position,
                                    point.position +
                                        k_impulseDrawScale * point.tangentImpulse * tangent,
                                    k_impulseColor);
        }
    }
}
