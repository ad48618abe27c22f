// The inspector: which bodies (one or several) and which joint are selected, the fields of a
// body, its fixtures and its joints that the panel shows and edits, moving and turning the
// selection, the handles that reshape a body and move a joint's anchors, and undo and redo.
//
// Undo is one mechanism: before each edit the running world is written in the library's exact
// hex text (with its names; a body that left the limits is written at them rather than left out,
// so that no undo loses it) and kept; an undo reads that text back into a new world that takes
// the running one's place (Test::ReplaceWorld). The test's pointers into the world follow their
// objects: each body, fixture and joint has a stamp in the inspector's own map (given when a
// snapshot first sees it; Box2D's user data stays the program's) and each snapshot lists the
// stamps in the order it writes the objects, so the object the text reads back as gets the
// stamp, and the test's pointer its new object. Each snapshot keeps only the stamps of objects
// that exist then (one made where a destroyed one was, before the next snapshot, takes its
// stamp). Objects made after a snapshot have no place in it and are gone after its undo; the
// contacts begin again at the next step.
//
// Nothing here draws or needs a window: the shell routes its input here, the panel
// (InspectorPanel.cpp) draws the fields, and the unit tests drive both through this interface.

#ifndef INSPECTOR_H
#define INSPECTOR_H

#include "Test.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

/// Pixels around the pointer within which an edge or chain (which contain no point) is hit.
constexpr float k_pickTolerancePixels = 4.0f;
/// The turn of the selected body per wheel notch, radians (5 degrees).
constexpr float k_rotateStep = 5.0f * b2_pi / 180.0f;
/// Undo steps kept at least; older ones are dropped.
constexpr int k_undoDepth = 64;
/// Space between a selection and its duplicate, m.
constexpr float k_duplicateGap = 0.5f;
/// Colour of the selected body's outline.
const b2Color k_selectionColor(1.0f, 0.3f, 1.0f);

/// How a field is shown and edited, and the kind of value it holds.
enum class FieldKind
{
    e_number,  ///< a float
    e_vector,  ///< a b2Vec2
    e_flag,    ///< a bool
    e_integer, ///< an integer, kept exactly whatever its size
    e_bits,    ///< an integer shown as hexadecimal bits (filter masks)
};

/// A field's value in its own kind: a float, a vector, a bool or an integer (bit masks too).
/// An integer travels as one: a float would lose its low bits above 2^24.
using FieldValue = std::variant<float, b2Vec2, bool, int64_t>;

/// `value` in the kind a field of `kind` holds: a number or an integer of a vector is its x, a
/// flag is on when not 0, an integer of a float is its nearest (0 when it is not finite).
FieldValue ValueAs(FieldKind kind, const FieldValue& value);
/// The value as a float, a vector, a flag or an integer, converted as ValueAs does.
float AsNumber(const FieldValue& value);
b2Vec2 AsVector(const FieldValue& value);
bool AsFlag(const FieldValue& value);
int64_t AsInteger(const FieldValue& value);

/// One editable field of an object of type Object (b2Body, b2Fixture or a joint class). Values
/// are brought to the field's kind and clamped to [low, high] (each component of a vector)
/// before they are set; every int32 and every float is exact as a limit.
template <typename Object> struct Field
{
    const char* label;
    FieldKind kind;
    double low;
    double high;
    FieldValue (*get)(Object* object);
    void (*set)(Object* object, const FieldValue& value);
};

using BodyField = Field<b2Body>;
using FixtureField = Field<b2Fixture>;
using JointField = Field<b2Joint>;

/// The body's fields: position, angle, linear and angular velocity, awake, fixed rotation,
/// bullet, gravity scale, linear and angular damping.
const std::vector<BodyField>& BodyFields();
/// The fixture's fields: density (the body's mass recomputed from its fixtures, as Box2D does),
/// friction, restitution, sensor, category and mask bits.
const std::vector<FixtureField>& FixtureFields();
/// The fields of this joint: its motor, limit and spring, as its type (and for a distance
/// joint its kind: rigid, soft or rope) has them; none for some types.
const std::vector<JointField>& JointFields(const b2Joint* joint);

/// The joint's kind as the world file names it ("revolute", "wheel", "rope", ...), or "joint"
/// for one the format has no name for.
const char* JointKindText(b2Joint* joint);
/// "circle r 0.5", "polygon 4 points 1 x 0.5", "edge 2 m", "chain 12 points".
std::string ShapeSummary(const b2Fixture* fixture);
/// True when the body's mass, centre or inertia differ from what its fixtures give: they came
/// from the document's mass data (or a program's SetMassData).
bool MassFromMassData(const b2Body* body);
/// False for a body that must stay dynamic: a gear joint's body (the reader keeps a gear joint
/// only between dynamic bodies).
bool TypeChangeAllowed(const b2Body* body);

/// `bodies` of the test's world as a fragment of the world format: a JSON object with the
/// "body" array of those bodies (in the world's order, names included) and the "joint" array of
/// the joints between them, indices within the fragment, floats in exact hex; written by the
/// library's writer as the undo snapshots are.
std::string WorldFragment(Test* test, const std::vector<b2Body*>& bodies);

/// The world as one undo step: its text and the stamps of its objects in the text's order.
struct WorldSnapshot
{
    std::string text;
    std::vector<uintptr_t> bodies;
    std::vector<std::vector<uintptr_t>> fixtures; ///< per body, in the text's order
    std::vector<uintptr_t> joints;
};

/// A point of the selected body that a Ctrl + drag moves: a shape's vertex, a circle's rim (its
/// radius) or a joint's anchor.
struct ShapeHandle
{
    enum Kind
    {
        e_vertex, ///< point `index` of the fixture's polygon, edge (0, 1) or chain
        e_radius, ///< the fixture's circle's radius
        e_anchor, ///< the joint's anchor A (index 0), B (1) or both where they meet (2)
    };
    Kind kind = e_vertex;
    b2Fixture* fixture = nullptr;
    b2Joint* joint = nullptr;
    int index = 0;
    b2Vec2 point = b2Vec2(0.0f, 0.0f); ///< where it is, world m (the drag: where it goes)
};

/// Pixels around a handle within which a Ctrl + press takes it; also its drawn size.
constexpr float k_handlePixels = 6.0f;
/// Colour of the handles and of the selection rectangle.
const b2Color k_handleColor(1.0f, 0.85f, 0.2f);

class Inspector
{
public:
    /// Forgets the selection and the history (a test switch, a restart, a reload), not the
    /// clipboard.
    void Reset();
    /// Forgets everything when `test` is not the one the history is of, or has adopted another
    /// world (a reload) since. The shell calls it before each use.
    void Follow(Test* test);

    /// Ctrl + press at world point p: selects the body under it (of any type; where several
    /// are, the next after the selected one among them), or clears the selection over empty
    /// space. `tolerance` (m) is how near an edge or chain must pass.
    void SelectAt(Test* test, const b2Vec2& p, float tolerance);
    /// Ctrl+Shift + click at p: adds the body under it to the selection, or takes it out when
    /// it is in; false over empty space.
    bool ToggleAt(Test* test, const b2Vec2& p, float tolerance);
    /// Adds to the selection every body (the anchor left out) whose fixtures lie wholly inside
    /// the rectangle with corners a and b (a body without fixtures: its origin).
    void SelectInRectangle(Test* test, const b2Vec2& a, const b2Vec2& b);
    /// The bodies under p in the order SelectAt cycles through them.
    static std::vector<b2Body*> BodiesAt(Test* test, const b2Vec2& p, float tolerance);
    /// The first body of the selection (the one the panel shows), or null.
    b2Body* Selected() const { return m_selection.empty() ? nullptr : m_selection.front(); }
    bool IsSelected(const b2Body* body) const;
    /// Selects `body` of the test's world alone (null: nothing).
    void Select(Test* test, b2Body* body)
    {
        Follow(test);
        m_selection.clear();
        if (body != nullptr)
        {
            m_selection.push_back(body);
        }
    }

    /// What a Ctrl + press at p starts, in this order: a drag of the handle under p
    /// (HandleAt); with `shift`, the toggle of the body under p, or over empty
    /// space a selection rectangle; else a move of the selection when the body under p is in a
    /// selection of several, or SelectAt and a move. `metresPerPixel` sizes the tolerances.
    void PressAt(Test* test, const b2Vec2& p, bool shift, float metresPerPixel);
    /// The pointer's motion while the button is held: moves the selection, the handle or the
    /// rectangle's corner.
    void DragTo(Test* test, const b2Vec2& p);
    /// The release: ends the move, commits the handle's drag (HandleMoveTo) or selects the
    /// rectangle's bodies.
    void ReleaseAt(Test* test, const b2Vec2& p);

    /// Ctrl + drag: the selected bodies' origins follow p, each keeping its offset from the
    /// press (BeginMove). One drag is one undo step.
    void BeginMove(const b2Vec2& p);
    void MoveTo(Test* test, const b2Vec2& p);
    void EndMove();
    /// Ctrl + wheel: turns the selection by `notches` × k_rotateStep about the centre of the box
    /// around its bodies' centres of mass (one body: its centre of mass). Returns false without
    /// a selection.
    bool Rotate(Test* test, int notches);

    /// The selected joint (the panel's "Selected" section selects one of the selected body's
    /// joints), or null. A Ctrl + click that selects a body it does not join clears it.
    b2Joint* SelectedJoint() const { return m_joint; }
    void SelectJoint(Test* test, b2Joint* joint)
    {
        Follow(test);
        m_joint = joint;
    }

    /// The handles: of a body selected alone, its polygons' and edges' vertices, its chains'
    /// points (a closed chain's repeated first point once) and a point on each circle's rim for
    /// its radius; of the selected joint, its anchors (one handle where they are at the same
    /// place, as a revolute joint's are). A joint's anchors are handles only once it is
    /// selected, so that a Ctrl + drag at a wheel's axle still moves the wheel.
    std::vector<ShapeHandle> Handles(Test* test) const;
    /// The handle within `tolerance` (m) of p nearest to it, if any.
    bool HandleAt(Test* test, const b2Vec2& p, float tolerance, ShapeHandle& handle) const;
    /// Moves a handle to world point `to` as one undo step: the vertex (with every point of its
    /// shape at the same place, so that a closed chain stays closed), the radius (kept within
    /// [b2_linearSlop, the format's largest length]) or the anchor (a pulley's lengths follow
    /// its anchors). Refused, the world unchanged and Problem() saying why, where the reader
    /// would not build the shape as edited: a polygon that would not stay convex with all its
    /// points, points too close, a coordinate outside the limits.
    bool HandleMoveTo(Test* test, const ShapeHandle& handle, const b2Vec2& to);
    /// The drag of a handle in progress, and where its point is now.
    bool DraggingHandle() const { return m_dragging; }
    const ShapeHandle& DraggedHandle() const { return m_handle; }
    /// The selection rectangle being dragged, if any.
    bool Boxing(b2Vec2& a, b2Vec2& b) const
    {
        a = m_boxStart;
        b = m_boxEnd;
        return m_boxing;
    }

    /// Sets a field (clamped), after a snapshot unless it continues the edit in progress on the
    /// same field of the same object (a drag of a number). The body is woken as the field's
    /// setter wakes it. Returns the field's value now. Where what the value leads to would be
    /// outside the limits, that is clamped too (a density keeps its body's mass and inertia
    /// within them). An edit after which a save would still leave out a body or joint that it
    /// wrote before (a type change to dynamic of heavy fixtures, a joint's bodies too light for
    /// its anchors) is taken back: the world returns to the edit's snapshot (the object is then
    /// another world's, so `object` must not be used again) and Problem() says why.
    FieldValue Set(Test* test, b2Body* body, const BodyField& field, const FieldValue& value);
    FieldValue Set(Test* test, b2Fixture* fixture, const FixtureField& field,
                   const FieldValue& value);
    FieldValue Set(Test* test, b2Joint* joint, const JointField& field, const FieldValue& value);
    /// Changes the body's type, unless TypeChangeAllowed says no or the body would not read back
    /// (as Set). Returns whether it did.
    bool SetType(Test* test, b2Body* body, b2BodyType type);
    /// Names an object in the test's name registry (what a save writes); an empty name removes
    /// the name.
    void SetName(Test* test, b2Body* body, const std::string& name);
    void SetName(Test* test, b2Fixture* fixture, const std::string& name);
    void SetName(Test* test, b2Joint* joint, const std::string& name);
    /// Ends the edit in progress (not a move, which its release ends): the next edit is a new
    /// undo step.
    void EndEdit()
    {
        if (!m_moving)
        {
            m_editKey = nullptr;
        }
    }

    /// True while an edit is open that EndEdit would end.
    bool EditOpen() const { return m_editKey != nullptr && !m_moving; }

    /// The bodies the editing actions below act on, the first one first, then in the order
    /// they were added.
    const std::vector<b2Body*>& Selection() const { return m_selection; }
    /// Delete: removes the selection with its joints (and the gear joints of those) as one undo
    /// step; the other objects keep their order. False without a selection or in a read-only
    /// test.
    bool DeleteSelection(Test* test);
    /// Ctrl+D: a copy of the selection (its bodies, the joints between them, their names), to
    /// the right of it by its width and k_duplicateGap, as one undo step; the copy is selected
    /// (all its bodies) and comes after every object of the world. False without a selection.
    bool DuplicateSelection(Test* test);
    /// Ctrl+C: the selection as a fragment of the world format (WorldFragment) into the
    /// clipboard. False without a selection.
    bool CopySelection(Test* test);
    /// Ctrl+V: the clipboard's fragment added to the test's world as one undo step, moved so that
    /// the centre of the box around its bodies' origins is at `p`; its bodies are selected.
    /// False (Problem() says why, when there was something to paste) when the clipboard is
    /// empty, the fragment does not read cleanly or a body would leave the limits.
    bool PasteAt(Test* test, const b2Vec2& p);
    /// The create tools' new bodies: `fragment` (a fragment of the world format, as WorldFragment
    /// writes one) added where it stands, as Ctrl+V adds one: one undo step, its first body
    /// selected. False, with Problem() saying why ("Not created: ..."), where a paste would be.
    bool AddBodies(Test* test, const std::string& fragment);
    /// The create tools' new joint: `entry` (one joint of the world format, as a JSON object's
    /// text) between bodies `a` and `b` of the world (a gear: between joints `j1` and `j2`), which
    /// give it its indices, as one undo step after the world's other joints (a gear: after every
    /// joint). False, with Problem() saying why, when the library's reader would not build it.
    bool AddJoint(Test* test, const std::string& entry, b2Body* a, b2Body* b, b2Joint* j1 = nullptr,
                  b2Joint* j2 = nullptr);
    /// The fragment that Ctrl+V pastes. It lives for the session: test switches, restarts and
    /// reloads keep it, so that a copy goes into another world.
    const std::string& Clipboard() const { return m_clipboard; }
    void SetClipboard(const std::string& fragment) { m_clipboard = fragment; }

    /// Ctrl+Z and Ctrl+Shift+Z. Each returns false when there is nothing to undo or redo.
    bool Undo(Test* test);
    bool Redo(Test* test);
    /// Counts the edits, undos and redos made since the program started (Reset keeps it): a
    /// world whose count moved since it was read or saved differs from its file.
    unsigned long Changes() const { return m_changes; }
    int UndoDepth() const { return int(m_undo.size()); }
    int RedoDepth() const { return int(m_redo.size()); }

    /// Why the last edit was taken back, or what the last undo or redo said when its text did
    /// not read back cleanly; else empty.
    const std::string& Problem() const { return m_problem; }

private:
    /// Opens an edit of `key` (an object and a field): snapshots the world unless that edit is
    /// open already.
    void BeginEdit(Test* test, const void* object, const void* field);
    WorldSnapshot Snapshot(Test* test);
    /// Takes the edit in progress back when a save would now leave `body` or one of its joints
    /// out (or the reader drop it), where `before` (the reason before the edit) was empty; true
    /// if it did.
    bool RefuseUnsaveable(Test* test, b2Body* body, const std::string& before);
    /// Puts the world of `snapshot` in place of the test's; false when it did not read.
    bool Restore(Test* test, const WorldSnapshot& snapshot);
    void Push(std::deque<WorldSnapshot>& stack, WorldSnapshot snapshot);
    /// Undo (from the undo stack to the redo stack) or redo (the other way).
    bool StepThrough(Test* test, std::deque<WorldSnapshot>& from, std::deque<WorldSnapshot>& to);
    template <typename Object>
    FieldValue SetField(Test* test, Object* object, const Field<Object>& field,
                        const FieldValue& value);
    /// The stamp of `object` in m_stamps, given now (the next one) when it has none.
    uintptr_t StampOf(const void* object);
    template <typename Object> void Rename(Test* test, Object* object, const std::string& name);

    /// Adds `fragment` to the world as one undo step, its bodies moved by the offset that
    /// takes the centre of their origins to `placeCentre(centre)`; selects its bodies.
    /// `refusal` begins Problem() when it refuses ("Not pasted: ").
    bool Insert(Test* test, const std::string& fragment,
                const std::function<b2Vec2(const b2Vec2& centre)>& placeCentre,
                const char* refusal);
    /// Stamps of the objects `writer` wrote last, in its text's order.
    WorldSnapshot StampsOfWritten(Test* test, WorldJsonSerializer& writer);

    Test* m_test = nullptr;
    unsigned m_generation = 0;
    /// Takes destroyed bodies out of the selection.
    void DropDestroyed(Test* test);

    std::vector<b2Body*> m_selection;
    b2Joint* m_joint = nullptr; ///< the selected joint
    bool m_moving = false;
    b2Vec2 m_grabPoint = b2Vec2(0.0f, 0.0f); ///< where the move's press was
    std::vector<b2Vec2> m_grabOrigins;       ///< the selection's origins at the press
    bool m_dragging = false;                 ///< a handle's drag, m_handle, is in progress
    ShapeHandle m_handle;
    bool m_boxing = false; ///< a selection rectangle from m_boxStart to m_boxEnd is dragged
    b2Vec2 m_boxStart = b2Vec2(0.0f, 0.0f);
    b2Vec2 m_boxEnd = b2Vec2(0.0f, 0.0f);
    const void* m_editObject = nullptr;
    const void* m_editKey = nullptr; ///< the field of the open edit, or null
    std::deque<WorldSnapshot> m_undo;
    std::deque<WorldSnapshot> m_redo;
    /// The stamps of the running world's objects (bodies, fixtures, joints) by address.
    std::unordered_map<const void*, uintptr_t> m_stamps;
    uintptr_t m_nextStamp = 1;
    std::string m_problem;
    unsigned long m_changes = 0;
    std::string m_clipboard; ///< not cleared by Reset: see Clipboard()
};

/// The shell's inspector.
extern Inspector g_inspector;

// Edits from the panel travel as events, so that a recorded run holds them like every other
// input: "inspect body B FIELD X Y", "inspect fixture B F FIELD X Y", "inspect joint J FIELD X
// Y", "inspect type B TYPE", "inspect name body B TEXT" (also "name fixture B F", "name joint
// J"), "inspect select joint J" (the selected joint; "inspect select none" clears it), "inspect
// end". B is a body's place among the test's bodies oldest first (the anchor left
// out), F a fixture's among its body's, J a joint's among the world's, all oldest first; FIELD
// is the field's place in its table; the value is written in the field's kind (FieldValueText)
// and, for any kind, may also be "X Y", two exact hex floats; TEXT runs to the line's end.
std::string BodyEditEvent(Test* test, b2Body* body, size_t field, const FieldValue& value);
std::string FixtureEditEvent(Test* test, b2Fixture* fixture, size_t field, const FieldValue& value);
std::string JointEditEvent(Test* test, b2Joint* joint, size_t field, const FieldValue& value);
/// A value of a field of `kind` as an event writes it: a number as one exact hex float, a vector
/// as two, a flag as 0 or 1, an integer in decimal.
std::string FieldValueText(FieldKind kind, const FieldValue& value);
/// Reads the value of a field of `kind` from `text` (FieldValueText's form, or two hex floats);
/// false when it is neither.
bool FieldValueFromText(FieldKind kind, const std::string& text, FieldValue& value);
std::string TypeEditEvent(Test* test, b2Body* body, b2BodyType type);
std::string BodyNameEvent(Test* test, b2Body* body, const std::string& name);
std::string FixtureNameEvent(Test* test, b2Fixture* fixture, const std::string& name);
std::string JointNameEvent(Test* test, b2Joint* joint, const std::string& name);
/// "inspect select joint J", or "inspect select none" for a null joint.
std::string JointSelectEvent(Test* test, b2Joint* joint);
/// "inspect end": the edit in progress ends (Inspector::EndEdit).
const std::string& EndEditEvent();
/// Carries out one such event on g_inspector for `test`. An event that names no object of the
/// world, or is not one of the above, changes nothing and returns false.
bool ApplyInspectorEvent(Test* test, const std::string& event);

/// Draws the selection over the scene: each selected body outlined, the handles of a body
/// selected alone, a handle's drag as the shape it would give, the selection rectangle.
void DrawSelection(Test* test, const Inspector& inspector);

/// The panel's "Selected" section for g_inspector's selection in g_test (nothing without one):
/// Dear ImGui widgets in the current window, each edit through g_inspector.
void DrawSelectedSection();

#endif
