// The base class of every test: one physics world, one frame of simulation, mouse dragging,
// bombs, contact recording and the text and point overlays.

#ifndef TEST_H
#define TEST_H

#include "DebugDraw.h"
#include "WorldJsonSerializer.h"

#include <box2d/box2d.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

/// Run-time options, read by the running test every frame. Flags are 0 or 1.
struct Settings
{
    Settings();

    b2Vec2 viewCenter;   ///< world point at the centre of the view
    float hertz;         ///< steps per second of simulated time; time step = 1 / hertz
    int32 velocityIters; ///< velocity iterations per world step
    int32 positionIters; ///< position iterations per world step
    int32 showShapes;
    int32 showJoints;
    int32 showAABBs;
    int32 showContactPoints;
    int32 showContactNormals;
    int32 showContactImpulses;
    int32 showFrictionImpulses;
    int32 showCentersOfMass;
    int32 showStatistics;
    int32 showProfile;
    int32 useWarmStarting;
    int32 useTimeOfImpact;
    int32 useSubStepping;
    int32 useSleep;
    int32 paused;
    int32 stepOnce;        ///< cleared by the step that takes the single step
    int32 createTool;      ///< the active create tool (CreateTools.h), 0 for none
    int32 createBodyType;  ///< b2BodyType of the bodies the tools make (edges, chains: static)
    int32 createJointKind; ///< the joint tool's kind, its place in CreateJointKinds()
    int32 createGrid;      ///< 1: the tools' points snap to the grid, which is drawn
};

class Test;
class WorldFileSource;

/// How a save writes a world's text: floats as JSON numbers or exact hex strings, numbers in
/// their shortest form (0.35, not 0.34999999403953552), and without the line comments.
struct SaveStyle
{
    bool numericFloats = false;
    bool shortestFloats = false;
    bool plainJson = false;
};

/// One line of the help overlay: the keys or mouse action and what it does.
struct KeyHelp
{
    const char* keys;
    const char* action;
};

/// Frame figures of the last second, drawn with the statistics.
struct FrameRate
{
    bool measured = false; ///< false until a whole second has been seen
    float frameMs = 0.0f;  ///< mean time the shell spent in one frame, ms
    float fps = 0.0f;      ///< frames drawn in the last second
};

/// Returns a new test; the caller owns it.
using TestCreateFcn = Test* (*)();

/// One row of the test registry.
struct TestEntry
{
    const char* name;
    TestCreateFcn create;
};

/// The registered tests, ended by a row whose two fields are null.
extern TestEntry g_testRegistry[];
/// The registry's leading rows with a factory: the tests the shell can run.
int RegistryRowCount();

/// A switch that a test keeps in file-scope state, shared by all its objects (a restart keeps
/// it), which a recorded run saves and restores by name.
struct TestSwitch
{
    const char* name;
    bool* value;
};
/// The tests' shared switches, ended by a row whose two fields are null.
extern const TestSwitch g_testSwitches[];

/// Opens a world file as a test; the caller owns it. Never null: a file that does not read gives
/// a test with an empty world that says why.
using WorldFileCreateFcn = Test* (*)(const std::string& path, bool newFile);
/// The factory of the world-file rows that follow the registry's rows in the test list.
extern const WorldFileCreateFcn g_worldFileFactory;

/// Capacity of the contact points recorded in one world step; further points are dropped.
constexpr int32 k_contactPointCapacity = 2048;
/// Pixels between consecutive text lines.
constexpr int32 k_textLineStep = 15;
/// Window y, in pixels from the top, of the first text line below the title.
constexpr int32 k_textTopY = 30;
/// Mask and divisor of RandomInRange.
constexpr int k_randomLimit = 32767;
/// Length factor of drawn contact normals.
constexpr float k_normalDrawScale = 0.3f;
/// Length factor of drawn normal and friction impulses.
constexpr float k_impulseDrawScale = 0.1f;
/// Slingshot bomb velocity per metre of aim (1/s).
constexpr float k_bombLaunchScale = 30.0f;

/// The share of a frame of `frameMs` that a step of `stepMs` took, percent (0 to 100); 0 for a
/// frame of no length.
float StepShare(float stepMs, float frameMs);

/// A uniform value in [lo, hi] from rand(), which is never seeded: every run repeats.
float RandomInRange(float lo, float hi);

/// One contact point recorded during the last world step.
struct ContactPoint
{
    b2Fixture* fixtureA;
    b2Fixture* fixtureB;
    b2Vec2 normal;   ///< world normal, from A to B
    b2Vec2 position; ///< world position of the manifold point
    b2PointState state;
    float normalImpulse;  ///< carried over from the previous step; 0 for a new point
    float tangentImpulse; ///< likewise
};

/// Clears the test's mouse joint when the world destroys it implicitly and reports every other
/// implicitly destroyed joint to the test.
class DestructionListener : public b2DestructionListener
{
public:
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture* fixture) override;

    Test* m_test = nullptr; ///< not owned
};

/// Finds the first fixture of a dynamic body that contains a point.
class QueryCallback : public b2QueryCallback
{
public:
    explicit QueryCallback(const b2Vec2& point);

    bool ReportFixture(b2Fixture* fixture) override;

    b2Vec2 m_queryPoint;
    b2Fixture* m_pickedFixture;
};

/// Where the objects of a world went when another world took its place: for each old object,
/// the new one that stands for it, or null when the new world has none. Old objects are keys
/// only; they are never dereferenced.
struct WorldRemap
{
    std::unordered_map<const b2Body*, b2Body*> bodies;
    std::unordered_map<const b2Fixture*, b2Fixture*> fixtures;
    std::unordered_map<const b2Joint*, b2Joint*> joints;

    b2Body* Body(const b2Body* old) const;
    b2Fixture* Fixture(const b2Fixture* old) const;
    b2Joint* Joint(const b2Joint* old) const;
};

/// The interface between the shell and a test. A test owns its world and everything in it.
class Test : public b2ContactListener
{
public:
    Test();
    virtual ~Test();
    Test(const Test&) = delete;
    Test& operator=(const Test&) = delete;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    /// Records the contact's points into m_contactPoints.
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;
    /// One frame: applies the settings, steps the world unless paused, draws the world and the
    /// overlays. May clear settings->stepOnce.
    virtual void Step(Settings* settings);
    virtual void KeyPressed(unsigned char key);
    virtual void KeyReleased(unsigned char key);
    /// Left press without shift: picks a dynamic body under p and drags it.
    virtual void MouseDown(const b2Vec2& p);
    /// Left release: ends dragging, launches an aimed bomb.
    virtual void MouseUp(const b2Vec2& p);
    /// A joint destroyed implicitly with one of its bodies, other than the mouse joint.
    virtual void JointDestroyed(b2Joint* joint);

    void MouseMove(const b2Vec2& p);
    void MouseDownShift(const b2Vec2& p);
    /// Launches a bomb from (x, 30), x in [-15, 15], with velocity -5 x its position.
    void LaunchRandomBomb();
    /// Replaces the bomb by a new one at `position` (m) with `velocity` (m/s). Non-finite
    /// input launches nothing.
    void LaunchBomb(const b2Vec2& position, const b2Vec2& velocity);
    void BeginBombAim(const b2Vec2& p);
    void ReleaseBombAim(const b2Vec2& p);

    /// Writes the world to `path` with the library's atomic WorldToFile: every body and joint but
    /// the test's own anchor body and mouse joint, which the writer leaves out (the world stays
    /// as it is: a drag in progress goes on), named as NameObjects says. The serializer's
    /// messages go to `handler`; returns false when it reported a failure. An empty path writes
    /// nothing but says what a save says (a replayed save).
    bool SaveWorld(const std::string& path, bool numericFloats,
                   const worldjson::MessageHandler& handler);
    /// The same in the text style `style` (a file saved into keeps its own).
    bool SaveWorld(const std::string& path, const SaveStyle& style,
                   const worldjson::MessageHandler& handler);
    /// The world's text in exact hex floats, written as SaveWorld writes a file (names
    /// included, the anchor body and a drag in progress left out).
    /// With `bodiesAtTheLimits` (an undo snapshot's text), a body whose state left the limits is
    /// written at them instead of left out, so that the text keeps every body.
    std::string WorldText(const worldjson::MessageHandler& handler, bool bodiesAtTheLimits = false);
    /// Names the world's objects in a serializer that is about to write the world: the names of
    /// Names() that belong to objects still in the world.
    virtual void NameObjects(WorldJsonSerializer& serializer) const;
    /// How the line about a body taken out and the inspector's panel name it: "body 3
    /// \"crate\"", its place in the file the world was read from (else in the order the bodies
    /// were made, the anchor left out: a save's order) and its name, if any.
    std::string BodyTitle(b2Body* body) const;

    /// The test's world; owned by the test.
    b2World* World() const { return m_world; }
    /// A test whose world is shown, not edited (a live world): the inspector shows its values
    /// without letting them change.
    virtual bool ReadOnly() const { return false; }
    /// A save of the world is about to write it (a live row at a past frame of the timeline
    /// takes that frame first, so that its copy is the world on screen); nothing by default.
    virtual void PrepareSave() {}
    /// The file the test's world was read from, which a save goes into; null for a test whose
    /// world is built (or shown) by the program.
    virtual WorldFileSource* FileSource() { return nullptr; }
    /// The keys the test handles itself, for the help overlay; none by default.
    virtual std::vector<KeyHelp> OwnKeys() const;
    /// For a test whose world brought its own switches (sleep, warm starting, time of impact,
    /// sub-stepping): writes them into `settings` and returns true. False by default: the test
    /// runs with the panel's.
    virtual bool OwnWorldSwitches(Settings* settings) const;
    /// The body a body of the test's world was at a past frame, in the world as it was then (or
    /// null: it was not there); see DrawKeptWorld.
    using BodyThen = std::function<const b2Body*(const b2Body*)>;
    /// Draws `world`, a copy of the test's world as it was at a past frame (read from the
    /// world's text, its bodies where they were), as the test's step draws its own world, with
    /// what KeepDrawingState gave at that frame in `state`. The default draws it as the world's
    /// own drawing does, with the flags of the last step.
    virtual void DrawKeptWorld(b2World* world, const BodyThen& then,
                               const std::vector<float>& state, const Settings& settings);
    /// Appends what the test's drawing needs of a frame beyond its world (its own state, such
    /// as the particles' fading), for DrawKeptWorld; nothing by default.
    virtual void KeepDrawingState(std::vector<float>& state) const;
    /// The box around every fixture of the world (exact shape boxes, without Box2D's margins);
    /// false when the world has none.
    bool WorldBounds(b2AABB* box) const;
    /// The test's own fixture-less static body that mouse joints pull from; not the scene's.
    const b2Body* AnchorBody() const { return m_anchorBody; }
    /// The name registry of the running world: the names a save writes.
    WorldJsonSerializer& Names() { return *m_names; }
    const WorldJsonSerializer& Names() const { return *m_names; }
    /// Steps of the world with a time step greater than 0 since it was adopted.
    int32 StepsTaken() const { return m_stepsTaken; }
    /// Counts the worlds the test adopted (a reload); ReplaceWorld does not count.
    unsigned WorldGeneration() const { return m_worldGeneration; }
    /// Puts `world` (owned from now on) in place of the running one, named by `names`, as one
    /// state of the same scene (an undo): the test's pointers into the old world follow `remap`
    /// (WorldReplaced), contact points start again, the step counts and profile go on.
    void ReplaceWorld(b2World* world, std::unique_ptr<WorldJsonSerializer> names,
                      const WorldRemap& remap);
    /// Draws the outline of every fixture of `body` in `color` (the selection's highlight).
    void DrawOutline(const b2Body* body, const b2Color& color);

    void SetTextY(int32 y) { m_textY = y; }
    /// The test's drawer, which the shell batches over a frame's step.
    DebugDraw& Drawer() { return m_debugDraw; }
    /// Window y of the next text line: below the lines the last step drew.
    int32 TextY() const { return m_textY; }
    /// Characters of the bitmap font that fit on a text line from x = 5 to the scene's right
    /// edge; 0 (the default) for lines that are never wrapped.
    void SetTextColumns(int columns) { m_textColumns = columns; }
    /// The figures the statistics show on their last line.
    void SetFrameRate(const FrameRate& rate) { m_frameRate = rate; }
    /// Draws `text` as it stands at window pixel (x, y).
    void DrawTitle(int x, int y, const char* text);

protected:
    friend class DestructionListener;

    /// Replaces the world by `world`, owned from now on: the old one goes with everything in it
    /// (bomb, mouse joint, contact points); the new one gets the test's listeners, drawer and a
    /// new anchor body, and the step counts and profile start again.
    void AdoptWorld(b2World* world);
    /// Called by ReplaceWorld once the new world is attached: a test that keeps pointers into
    /// its world moves them with `remap`. The bomb is moved already.
    virtual void WorldReplaced(const WorldRemap& remap);

    /// The names of the running world's objects; never null.
    std::unique_ptr<WorldJsonSerializer> m_names;

    b2Body* m_anchorBody; ///< static, no fixtures; body A of every mouse joint
    ContactPoint m_contactPoints[k_contactPointCapacity];
    int32 m_contactPointCount; ///< valid entries of m_contactPoints; reset before each step
    DestructionListener m_destructionListener;
    DebugDraw m_debugDraw;
    int32 m_textY; ///< window y of the next text line, pixels from the top
    b2World* m_world;
    b2Body* m_bombBody;         ///< owned by the world; null without a bomb
    b2MouseJoint* m_mouseJoint; ///< owned by the world; null when not dragging
    b2Vec2 m_bombAimStart;
    bool m_bombAiming;
    b2Vec2 m_mouseWorldPos;   ///< last left press or motion, world coordinates
    int32 m_stepsTaken;       ///< frames whose time step was greater than 0
    b2Profile m_profileMax;   ///< per-field maximum over all frames, ms
    b2Profile m_profileTotal; ///< per-field sum over all frames, ms
    int m_textColumns = 0;    ///< see SetTextColumns
    FrameRate m_frameRate;
    /// The line about the first body taken out of the simulation (empty while none was), shown
    /// on every frame from then on, and how many were taken out since.
    std::string m_takenOutLine;
    int32 m_takenOutSince;

private:
    /// Registers the test with m_world, creates the anchor body and clears the per-world state.
    void AttachWorld();
    /// Calls `write` with every body and joint but the anchor body and the mouse joint in the
    /// world, and a serializer of `numericFloats` that names them and passes its messages to
    /// `handler`; returns false when it reported a failure.
    template <typename Write>
    bool WriteWorld(const SaveStyle& style, const worldjson::MessageHandler& handler, Write write);

    unsigned m_worldGeneration = 0;
    /// Draws one line at (5, m_textY) and moves m_textY one line down.
    void DrawTextLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void DrawStatistics();
    /// Adds the last step's profile to m_profileMax and m_profileTotal on every frame, then
    /// draws the profile lines if the settings ask for them.
    void DrawProfile(const Settings& settings);
    void DrawMouseOverlays();
    void DrawContactPoints(const Settings& settings);
    /// Takes out of the simulation every enabled body whose position, angle or velocities left
    /// the finite range or the limits of the world JSON reader in the last step (its physics
    /// blew up), so that the rest of the world steps on and the world can still be saved.
    void TakeOutBodiesThatLeftTheLimits();
};

#endif
