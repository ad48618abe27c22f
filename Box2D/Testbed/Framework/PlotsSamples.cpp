// The plots' samples: what each kept frame leaves of the world, its bodies and its joints, and
// the shell's samples fed by the timeline.

#include "Plots.h"

#include "Shell.h"
#include "Timeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// NaN marks a value that does not exist: an index out of range, or a joint type without a motor or
// position. It compares unequal even to itself, so readers have to test it with isnan.
constexpr float k_none = std::numeric_limits<float>::quiet_NaN();

/// Whether `joint` holds `body` (Box2D's accessors of a joint's bodies are not const).
bool Holds(const b2Joint* joint, const b2Body* body)
{
    b2Joint* j = const_cast<b2Joint*>(joint);
    // A null body is held by no joint, so without an anchor every joint is kept.
    return body != nullptr && (j->GetBodyA() == body || j->GetBodyB() == body);
}

/// The joint types with a motor or a position of their own, how they name them and read them.
struct JointKind
{
    b2JointType type;
    JointMeasures names;
    float (*motor)(const b2Joint& joint, float inverseStep); ///< null without a motor
    float (*position)(const b2Joint& joint);
};

// Each row's readers downcast without a check, so they may only be called on a joint whose type
// KindOf matched to that row. A joint type that is not listed here still gets its reaction force
// and torque.
const JointKind k_jointKinds[] = {
    {e_revoluteJoint,
     {"motor torque", "N m", "angle", "rad"},
     [](const b2Joint& j, float inverseStep)
     { return static_cast<const b2RevoluteJoint&>(j).GetMotorTorque(inverseStep); },
     [](const b2Joint& j) { return static_cast<const b2RevoluteJoint&>(j).GetJointAngle(); }},
    {e_prismaticJoint,
     {"motor force", "N", "translation", "m"},
     [](const b2Joint& j, float inverseStep)
     { return static_cast<const b2PrismaticJoint&>(j).GetMotorForce(inverseStep); },
     [](const b2Joint& j)
     { return static_cast<const b2PrismaticJoint&>(j).GetJointTranslation(); }},
    {e_wheelJoint,
     {"motor torque", "N m", "translation", "m"},
     [](const b2Joint& j, float inverseStep)
     { return static_cast<const b2WheelJoint&>(j).GetMotorTorque(inverseStep); },
     [](const b2Joint& j) { return static_cast<const b2WheelJoint&>(j).GetJointTranslation(); }},
    {e_distanceJoint,
     {nullptr, nullptr, "length", "m"},
     nullptr,
     [](const b2Joint& j) { return static_cast<const b2DistanceJoint&>(j).GetCurrentLength(); }},
};

const JointKind* KindOf(b2JointType type)
{
    for (const JointKind& kind : k_jointKinds)
    {
        if (kind.type == type)
        {
            return &kind;
        }
    }
    return nullptr;
}

/// The joint's values in JointValue order, forces at `hertz` steps a second.
void JointValues(const b2Joint& joint, float hertz, float* values)
{
    // Box2D keeps impulses and multiplies them by the inverse step to give forces: 0.5 N s at 60
    // steps a second reads as 30 N. A zero, negative or non-finite rate becomes 0, which makes the
    // forces read 0 instead of infinity or NaN.
    const float inverseStep = hertz > 0.0f && std::isfinite(hertz) ? hertz : 0.0f;
    const b2Vec2 force = joint.GetReactionForce(inverseStep);
    values[e_jointForceX] = force.x;
    values[e_jointForceY] = force.y;
    values[e_jointTorque] = joint.GetReactionTorque(inverseStep);
    const JointKind* kind = KindOf(joint.GetType());
    values[e_jointMotor] =
        kind != nullptr && kind->motor != nullptr ? kind->motor(joint, inverseStep) : k_none;
    // Unlike the motor, the position reader is set in every row, so only the row itself is tested.
    values[e_jointPosition] = kind != nullptr ? kind->position(joint) : k_none;
}

/// Feeds the shell's samples from the timeline, with the running test's anchor and steps.
class ShellPlots : public TimelineListener
{
public:
    void TimelineStarted() override { m_samples.Clear(); }
    void FrameKept(int frame, const b2World* world) override
    {
        // A frame without a world leaves a gap in the samples, and IndexAtOrBefore then answers
        // with the sample before it.
        if (world == nullptr)
        {
            return;
        }
        PlotContext context;
        if (g_test != nullptr)
        {
            context.anchor = g_test->AnchorBody();
            context.steps = g_test->StepsTaken();
        }
        context.hertz = g_settings.hertz;
        m_samples.Keep(frame, *world, context);
    }
    void FramesKept(int first, int last) override { m_samples.Trim(first, last); }
    size_t BytesKept() const override { return m_samples.Bytes(); }

    PlotSamples m_samples;
};

ShellPlots s_plots;

} // namespace

float PlotFrame::Body(int body, int value) const
{
    // The bodies' values come first, k_bodyValues to a body, then the joints', k_jointValues to a
    // joint. Only the body index is checked; `value` must be a valid one.
    return body >= 0 && body < bodies ? values[size_t(body) * k_bodyValues + size_t(value)]
                                      : k_none;
}

float PlotFrame::Joint(int joint, int value) const
{
    return joint >= 0 && joint < joints ? values[size_t(bodies) * k_bodyValues +
                                                 size_t(joint) * k_jointValues + size_t(value)]
                                        : k_none;
}

// The order is oldest first without the anchor, the same that PlotSamples::Keep writes in, so for
// an unchanged world entry i here is body i of its sample.
std::vector<const b2Body*> PlotBodies(const b2World& world, const b2Body* anchor)
{
    std::vector<const b2Body*> bodies;
    bodies.reserve(size_t(world.GetBodyCount()));
    for (const b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body != anchor)
        {
            bodies.push_back(body);
        }
    }
    std::reverse(bodies.begin(), bodies.end()); // Box2D lists the newest first
    return bodies;
}

// Leaves out the joints that hold the anchor and reverses the rest, to match the joint indices of
// a sample.
std::vector<const b2Joint*> PlotJoints(const b2World& world, const b2Body* anchor)
{
    std::vector<const b2Joint*> joints;
    for (const b2Joint* joint = world.GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        if (!Holds(joint, anchor))
        {
            joints.push_back(joint);
        }
    }
    std::reverse(joints.begin(), joints.end());
    return joints;
}

// Adds the linear energy of the centre of mass to the rotation about it. The parallel axis theorem
// moves the inertia there: mass 2 with its centre at (1, 0) and 5 about the origin gives 5 - 2 * 1
// = 3. Static and kinematic bodies have zero mass in Box2D and count as 0.
double KineticEnergy(const b2Body& body)
{
    const double mass = body.GetMass();
    const b2Vec2 centre = body.GetLocalCenter();
    // GetInertia is about the body's origin.
    const double inertia = double(body.GetInertia()) - mass * double(b2Dot(centre, centre));
    const b2Vec2 v = body.GetLinearVelocity();
    const double w = body.GetAngularVelocity();
    return 0.5 * mass * (double(v.x) * v.x + double(v.y) * v.y) + 0.5 * inertia * w * w;
}

void PlotSamples::Keep(int frame, const b2World& world, const PlotContext& context)
{
    // Frames stay strictly ascending, which the binary search in IndexAtOrBefore needs. With 10,
    // 11 and 12 kept, keeping 11 again first drops 12 and 11.
    while (!m_frames.empty() && m_frames.back().frame >= frame)
    {
        DropNewest();
    }
    m_frames.emplace_back();
    PlotFrame& sample = m_frames.back();
    sample.frame = frame;
    sample.steps = context.steps;
    sample.stepMs = world.GetProfile().step;

    // The newest first, as Box2D lists them; each written at its place oldest first.
    const int bodies = world.GetBodyCount() - (context.anchor != nullptr ? 1 : 0);
    // The joints are counted in a pass of their own, because the world's count includes those that
    // hold the anchor and the array's size must be known before it is filled.
    int joints = 0;
    for (const b2Joint* joint = world.GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        joints += Holds(joint, context.anchor) ? 0 : 1;
    }
    sample.bodies = bodies;
    sample.joints = joints;
    // The floats start uninitialised and the loops below fill them. Both counts are set before
    // this, since they fix the layout, and must not change later, or BytesOf would take off a
    // different amount than was added.
    sample.values.reset(new float[sample.ValueCount()]);
    m_bytes += BytesOf(sample);

    // Starts one past the end and steps down before each write: of three bodies the newest goes to
    // 2 and the oldest to 0. The count took one off for a non-null anchor, so the anchor has to be
    // in this world's list.
    int place = bodies;
    for (const b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body == context.anchor)
        {
            continue;
        }
        float* values = &sample.values[size_t(--place) * k_bodyValues];
        const b2Vec2 p = body->GetPosition();
        const b2Vec2 v = body->GetLinearVelocity();
        const double energy = KineticEnergy(*body);
        values[e_bodyX] = p.x;
        values[e_bodyY] = p.y;
        values[e_bodyAngle] = body->GetAngle();
        values[e_bodyVelocityX] = v.x;
        values[e_bodyVelocityY] = v.y;
        values[e_bodyAngularVelocity] = body->GetAngularVelocity();
        values[e_bodyKineticEnergy] = float(energy);
        // Sums the double, not the float stored for the body, so the total does not gather each
        // body's rounding.
        sample.kineticEnergy += energy;
        sample.awakeBodies += body->IsAwake() ? 1 : 0;
    }

    place = joints;
    float* const jointValues = sample.values.get() + size_t(bodies) * k_bodyValues;
    for (const b2Joint* joint = world.GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        if (Holds(joint, context.anchor))
        {
            continue;
        }
        JointValues(*joint, context.hertz, jointValues + size_t(--place) * k_jointValues);
    }

    // Box2D lists a contact as soon as two fixtures' bounding boxes overlap, so only the touching
    // ones count. Contacts with the anchor are not left out.
    for (const b2Contact* contact = world.GetContactList(); contact != nullptr;
         contact = contact->GetNext())
    {
        sample.touchingContacts += contact->IsTouching() ? 1 : 0;
    }
}

void PlotSamples::Trim(int first, int last)
{
    // Keeps the frames from `first` to `last`, both included: Trim(5, 9) on frames 3 to 11 drops 3
    // and 4 from the front, then 11 and 10 from the back.
    while (!m_frames.empty() && m_frames.front().frame < first)
    {
        m_bytes -= BytesOf(m_frames.front());
        m_frames.pop_front();
    }
    while (!m_frames.empty() && m_frames.back().frame > last)
    {
        DropNewest();
    }
}

int PlotSamples::IndexAtOrBefore(int frame) const
{
    // Finds the first sample after `frame` and steps back one. With frames 10, 20 and 30, frame 25
    // gives index 1 and frame 5 gives -1, as does an empty list.
    const auto after =
        std::upper_bound(m_frames.begin(), m_frames.end(), frame,
                         [](int f, const PlotFrame& sample) { return f < sample.frame; });
    return int(after - m_frames.begin()) - 1;
}

size_t PlotSamples::BytesOf(const PlotFrame& sample)
{
    // Counts the sample and its array of floats, not the container's own overhead.
    return sizeof(PlotFrame) + sample.ValueCount() * sizeof(float);
}

void PlotSamples::DropNewest()
{
    // The size is read before the pop destroys the sample; callers make sure there is one.
    m_bytes -= BytesOf(m_frames.back());
    m_frames.pop_back();
}

JointMeasures JointMeasuresOf(b2JointType type)
{
    const JointKind* kind = KindOf(type);
    return kind != nullptr ? kind->names : JointMeasures();
}

PlotSamples& ThePlotSamples()
{
    return s_plots.m_samples;
}

TimelineListener& PlotsListener()
{
    return s_plots;
}

void AddPlotsToTimeline()
{
    // The timeline is given a pointer to a static object, the same one ThePlotSamples reads from.
    AddTimelineListener(&s_plots);
}
