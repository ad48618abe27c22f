// The create tools: the keys b, c, g, e, n and j (and the "Create" section's buttons) choose a
// tool that makes boxes, circles, polygons, edges, chains or joints with left clicks in the
// scene, on the grid when its switch is on; the "New World" button starts an empty world file.
//
// What a tool makes goes into the world through the inspector (AddBodies, AddJoint): as a
// fragment of the world format that the library's reader checks before Box2D sees it, so that a
// shape Box2D would not take is refused with one line, everything made reads back after a save,
// and each creation is one undo step. The tool, the body type, the joint kind and the grid are
// rows of the settings table, so that a recording holds them; the tools act only on the input
// events the shell journals, so that a recorded building session replays.

#ifndef CREATE_TOOLS_H
#define CREATE_TOOLS_H

#include <box2d/box2d.h>

#include <string>
#include <vector>

class DebugDraw;
class Test;
struct KeyHelp;

/// The tools, in the order of their buttons; the value is the "createTool" setting.
enum class CreateTool
{
    e_none,
    e_box,
    e_circle,
    e_polygon,
    e_edge,
    e_chain,
    e_joint,
};

/// The tools but e_none.
constexpr int k_createToolCount = int(CreateTool::e_joint);

struct CreateToolRow
{
    CreateTool tool;
    unsigned char key;
    const char* keyText; ///< the key as the help overlay shows it
    const char* name;    ///< the button's label and the on-screen line's
    const char* action;  ///< what a click does, for the help overlay
};
/// Every tool but e_none, in the order of their buttons.
const std::vector<CreateToolRow>& CreateTools();

/// The joint kinds of the joint tool, in the order of its list; the value is the
/// "createJointKind" setting.
enum class CreateJointKind
{
    e_revolute,
    e_weld,
    e_distance,
    e_prismatic,
    e_wheel,
    e_rope,
    e_pulley,
    e_gear,
    e_friction,
    e_motor,
};

constexpr int k_createJointKindCount = int(CreateJointKind::e_motor) + 1;

struct CreateJointRow
{
    CreateJointKind kind;
    const char* name; ///< as the list shows it
};
const std::vector<CreateJointRow>& CreateJointKinds();

/// What a tool gives what it makes.
constexpr float k_createBoxSide = 1.0f;      ///< a click's box, m
constexpr float k_createCircleRadius = 0.5f; ///< a click's circle, m
constexpr float k_createDensity = 1.0f;      ///< kg/m^2
constexpr float k_createFriction = 0.6f;
/// The grid's spacing at start-up and its limits, m.
constexpr float k_createGridDefault = 0.25f;
constexpr float k_createGridMin = 0.05f;
constexpr float k_createGridMax = 10.0f;
/// A press and release closer than this many pixels is a click, not a drag.
constexpr float k_createClickPixels = 4.0f;
/// A click this near the first point (pixels) closes a polygon or a chain.
constexpr float k_createClosePixels = 8.0f;
/// The smallest side of a box, radius of a circle or length of an edge or chain segment, m:
/// below it Box2D welds points together.
constexpr float k_createMinSize = 2.0f * b2_linearSlop;
/// How far above the higher of its two anchors a pulley's ground anchors are, m.
constexpr float k_createPulleyHeight = 2.0f;

/// The grid's spacing, m: the "gridSize" setting's variable.
float& CreateGridSize();
/// Puts the tools back as the program starts: no tool, nothing begun, the grid at its default.
void ResetCreateTools();

/// The active tool (the "createTool" setting), e_none when none is.
CreateTool ActiveCreateTool();
/// Whether `key` chooses or ends a tool (which changes nothing of the world: at a past frame of
/// the timeline it acts at once).
bool ChoosesCreateTool(unsigned char key);
/// A key of the shell's keyboard handler, before the test gets it: a tool's key chooses that
/// tool or, pressed again, ends it; Return ends the polygon or open chain in progress. True
/// when the key was taken.
bool CreateToolKey(unsigned char key);
/// A left press (`down`) or release at world point p while a tool is active, `metresPerPixel`
/// at the camera now. False (the event is not the tool's) when no tool is active.
bool CreateToolButton(bool down, const b2Vec2& p, float metresPerPixel);
/// Motion with a button held: what the drag of a box or circle would make follows it.
void CreateToolMotion(const b2Vec2& p);

/// The points the polygon or chain in progress has, in the order clicked (snapped).
const std::vector<b2Vec2>& CreatePoints();
/// The convex hull of `points`, counter-clockwise from the lowest-leftmost one; points within
/// b2_linearSlop / 2 of another count once.
std::vector<b2Vec2> ConvexHull(const std::vector<b2Vec2>& points);
/// p on the grid when its switch is on, else p.
b2Vec2 SnapToGrid(const b2Vec2& p);

/// The line that shows the active tool on screen ("Tool: box - click or drag; b ends it"),
/// empty when none is.
std::string CreateToolLine();
/// The grid, when its switch is on, over the scene between world corners `lower` and `upper`,
/// its lines at least a few pixels apart; drawn before the world, which it lies under. Returns
/// whether it drew anything.
bool DrawCreateGrid(DebugDraw& draw, const b2Vec2& lower, const b2Vec2& upper,
                    float metresPerPixel);
/// What the active tool has begun, over the world: the hull or points so far, the box or circle
/// of a drag, the first body of a joint.
void DrawCreateTools(DebugDraw& draw);
/// The help overlay's rows of the tools.
std::vector<KeyHelp> CreateToolHelp();

/// The panel's "Create" section: a button per tool, the new bodies' type, the joint kind, the
/// grid, and "New World" with its name field.
void DrawCreateSection();
/// "New World": adds a row for a new world file `name` (".json" added when it has no
/// extension) in the save folder and switches to it; Ctrl+S writes it. A name with a folder in
/// it or of a file that exists is refused with a status line. Returns whether it added the row.
bool AddNewWorld(const std::string& name);

#endif
