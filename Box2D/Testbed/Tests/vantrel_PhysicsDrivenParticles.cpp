/*
 * Drives a car over rough and smooth ground and throws up coloured particles where heavy bodies
 * slide on it. The contact callbacks only sort touching pairs into four sets, because Box2D
 * forbids creating bodies while the world steps; the next unpaused step walks those sets and
 * spawns from them before it advances the world. Particles come from a pool that grows to a limit
 * and is then reused in turn, and a particle's kind is simply the set that holds it. Drawing goes
 * through mapping functions, so the same code paints the live world or a kept copy. Raw pointers
 * to bodies, fixtures and joints are held throughout and must be translated when the world is
 * replaced.
 */
#include "vantrel_PhysicsDrivenParticles.h"

#include "Box2DCompat.h"
#include "ParticlesScene.h"

#include <GL/gl.h>

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>
#include <vector>

/// Whether the camera follows the car; shared by all test objects, so it survives restarts.
static bool s_followCar = true;

// Hands out the address of the shared flag itself, so a write through the pointer and the f key
// change the same setting, and the next step sees either.
bool* vantrel_PhysicsDrivenParticles::FollowCarSwitch()
{
    return &s_followCar;
}

// Two of these colours serve twice: the particle table below uses the wheel colour for floating
// particles and the low-friction ground colour for falling ones, so a change here recolours those
// too.
static const b2Color k_carColor(1.0f, 0.0f, 0.0f);
static const b2Color k_wheelColor(0.5f, 0.5f, 0.5f);
static const b2Color k_highFrictionGroundColor(0.9f, 0.9f, 0.9f);
static const b2Color k_lowFrictionGroundColor(1.0f, 0.6f, 0.4f);
static const b2Color k_bouncingParticleColor(0.9f, 1.0f, 0.1f);

namespace
{

/// A dynamic body heavier than this many kilograms, other than the car, counts as heavy.
constexpr double k_heavyMass = 0.4;
/// Ground friction above this is high, below it low; exactly this is neither.
constexpr float k_frictionThreshold = 0.5f;
/// A dynamic body heavier than this many kilograms is the car.
constexpr float k_carMass = 3.0f;
/// Friction-weighted sliding speed (m/s) a contact must exceed to spawn a particle.
constexpr float k_spawnStrength = 1.0f;
/// Starting alpha per unit of strength.
constexpr double k_alphaPerStrength = 0.3;
/// The ray that finds the ground runs down from this height to its negative (m).
constexpr float k_rayHeight = 1000.0f;
/// Height of a particle above the ground it is put on (m).
constexpr double k_particleLift = 0.05;
/// Motor speed driving left (rad/s), 1600 degrees per second; its negative drives right.
constexpr float k_driveSpeed = 27.925268f;
// In pixels, as OpenGL measures points, so particles look equally large at every zoom and
// unrelated to k_particleRadius.
constexpr float k_particlePointSize = 8.0f;
constexpr int k_helpTextX = 5;

// With density 1 this radius gives a mass of about 0.0003 kg, far below k_heavyMass, so a particle
// touching the ground never counts as heavy and cannot spawn further particles.
constexpr float k_particleRadius = 0.01f;
constexpr float k_particleFriction = 0.2f;
constexpr float k_particleDensity = 1.0f;
/// Particles collide with the ground only: the car's fixtures leave this category out.
constexpr uint16 k_particleCategoryBits = 0x0002;
// Box2D needs each fixture's mask to accept the other's category. This mask lacks 0x0002, so
// particles pass through one another, while the scene's fixtures are all in 0x0001 and leave the
// decision to their own masks.
constexpr uint16 k_particleMaskBits = 0x0001;

/// What a spawn gives a particle of each kind, indexed by ParticleKind.
struct ParticleKindRow
{
    // A pointer to member, so that one constant table serves every test object; it is applied with
    // this->* to reach the set of the object at hand.
    std::set<Particle*> vantrel_PhysicsDrivenParticles::*particles;
    /// Spawn velocity: this times the sum of the contact velocities, plus a random part in
    /// [-2, 2] on each axis; a factor of 0 means a random velocity in [-3, 3] on each axis alone.
    float contactVelocityFactor;
    // Multiplies the world's gravity: 0 lets a particle hang where its velocity carries it, 1
    // makes it fall like the other bodies.
    float gravityScale;
    float linearDamping; ///< 1/s
    float restitution;
    float friction;
    float fade; ///< alpha lost per unpaused step
    const b2Color* color;
};

// The rows must stay in the order floating, bouncing, falling, since SpawnParticle indexes them by
// kind and KeepDrawingState stores the row number. The fade sets the life of a particle: from
// alpha 1 a floating one lasts about 100 unpaused steps, a bouncing one 67 and a falling one 200.
const ParticleKindRow k_particleKinds[] = {
    // particle set, contact velocity factor, gravity scale, linear damping (1/s), restitution,
    // friction, fade (alpha per step), colour
    {&vantrel_PhysicsDrivenParticles::m_floatingParticles, 0.1f, 0.0f, 4.0f, 0.1f, 2.0f, 0.01f,
     &k_wheelColor},
    {&vantrel_PhysicsDrivenParticles::m_bouncingParticles, 0.0f, 0.5f, 1.0f, 0.8f, 2.0f, 0.015f,
     &k_bouncingParticleColor},
    {&vantrel_PhysicsDrivenParticles::m_fallingParticles, 0.3f, 1.0f, 0.1f, 0.2f, 2.0f, 0.005f,
     &k_lowFrictionGroundColor},
};

bool IsStatic(const b2Fixture* fixture)
{
    return fixture->GetBody()->GetType() == b2_staticBody;
}

// Strictly above the threshold, as the low test is strictly below it, so ground with a friction of
// exactly 0.5 passes neither and its contacts are not collected.
bool IsHighFrictionGround(const b2Fixture* fixture)
{
    return IsStatic(fixture) && fixture->GetFriction() > k_frictionThreshold;
}

bool IsLowFrictionGround(const b2Fixture* fixture)
{
    return IsStatic(fixture) && fixture->GetFriction() < k_frictionThreshold;
}

} // namespace

// Keeps the static fixture nearest to the start of the ray. Box2D reports hits in no fixed order,
// but the returned fraction shortens the ray to this hit, so a later report can only be nearer and
// may overwrite the stored one.
float FirstHitGroundRayCastCallback::ReportFixture(b2Fixture* fixture, const b2Vec2& point,
                                                   const b2Vec2&, float fraction)
{
    if (!IsStatic(fixture))
    {
        // Tells Box2D to ignore this fixture and go on with the ray at its present length, so the
        // car and the particles do not hide the ground under them.
        return -1.0f;
    }
    m_hitPoint = point;
    m_hitFixture = fixture;
    return fraction;
}

vantrel_PhysicsDrivenParticles::vantrel_PhysicsDrivenParticles()
    : vantrel_PhysicsDrivenParticles(BuildParticlesScene)
{
}

// The builder must have filled the world before the roles are scanned, and the scan must be done
// before the own fixtures are gathered from it. Those fixtures are the ones DrawFixtures paints,
// so DrawOtherFixtures leaves them out.
vantrel_PhysicsDrivenParticles::vantrel_PhysicsDrivenParticles(const SceneBuilder& buildScene)
{
    buildScene(m_world);
    ScanRoles();
    m_ownFixtures.insert(m_groundFixtures.begin(), m_groundFixtures.end());
    m_ownFixtures.insert(m_wheelFixtures.begin(), m_wheelFixtures.end());
    m_ownFixtures.insert(m_carFixture);
}

// Finds the car, ground and wheels by their properties instead of by table index, so that another
// scene builder can be used.
void vantrel_PhysicsDrivenParticles::ScanRoles()
{
    // Box2D lists bodies, joints and fixtures newest first.
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext())
    {
        // A later match overwrites an earlier one, and the list runs newest first, so of several
        // bodies above 3 kg the oldest becomes the car. Its fixture is the head of the list, the
        // one created last.
        if (body->GetType() == b2_dynamicBody && body->GetMass() > k_carMass)
        {
            m_carBody = body;
            m_carFixture = body->GetFixtureList();
        }
        else if (body->GetType() == b2_staticBody)
        {
            for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
            {
                m_groundFixtures.push_back(fixture);
            }
        }
    }

    for (b2Joint* joint = m_world->GetJointList(); joint; joint = joint->GetNext())
    {
        if (joint->GetType() != e_wheelJoint)
        {
            continue;
        }
        b2WheelJoint* wheelJoint = static_cast<b2WheelJoint*>(joint);
        // The first wheel joint met goes to the front and any later one to the rear, which is
        // provisional: in the scene's tables the front joint is created first, so it is met last
        // and lands in the rear slot.
        if (!m_frontWheelJoint)
        {
            m_frontWheelJoint = wheelJoint;
        }
        else
        {
            m_rearWheelJoint = wheelJoint;
        }
    }

    if (m_frontWheelJoint && m_rearWheelJoint)
    {
        // Settles which is which by position: the wheel further right is the front one. This
        // relies on body B being the wheel and on the car facing right when the scene is built.
        if (m_rearWheelJoint->GetBodyB()->GetPosition().x >
            m_frontWheelJoint->GetBodyB()->GetPosition().x)
        {
            std::swap(m_frontWheelJoint, m_rearWheelJoint);
        }
        for (b2WheelJoint* joint : {m_frontWheelJoint, m_rearWheelJoint})
        {
            if (b2Fixture* fixture = joint->GetBodyB()->GetFixtureList())
            {
                m_wheelFixtures.push_back(fixture);
            }
        }
    }
}

// Picks the set for a pair of fixtures in either order, or null when the pair spawns nothing.
// BeginContact and EndContact both ask here, so a fixture's friction and its body's type and mass
// must not change while it touches, or the end would look in a different set from the one that
// holds the contact.
ContactSet* vantrel_PhysicsDrivenParticles::ContactSetFor(const b2Contact* contact)
{
    const b2Fixture* a = contact->GetFixtureA();
    const b2Fixture* b = contact->GetFixtureB();
    const auto isHeavy = [this](const b2Fixture* fixture)
    {
        const b2Body* body = fixture->GetBody();
        // The car's fixture is excluded here, so the car and heavy tests cannot both hold for one
        // fixture and the order of the four checks does not affect the result.
        return fixture != m_carFixture && body->GetType() == b2_dynamicBody &&
               static_cast<double>(body->GetMass()) > k_heavyMass;
    };
    const bool carA = a == m_carFixture;
    const bool carB = b == m_carFixture;

    if ((carA && IsHighFrictionGround(b)) || (carB && IsHighFrictionGround(a)))
    {
        return &m_carHighFrictionContacts;
    }
    if ((isHeavy(a) && IsHighFrictionGround(b)) || (isHeavy(b) && IsHighFrictionGround(a)))
    {
        return &m_heavyHighFrictionContacts;
    }
    if ((carA && IsLowFrictionGround(b)) || (carB && IsLowFrictionGround(a)))
    {
        return &m_carLowFrictionContacts;
    }
    if ((isHeavy(a) && IsLowFrictionGround(b)) || (isHeavy(b) && IsLowFrictionGround(a)))
    {
        return &m_heavyLowFrictionContacts;
    }
    return nullptr;
}

void vantrel_PhysicsDrivenParticles::BeginContact(b2Contact* contact)
{
    if (ContactSet* contacts = ContactSetFor(contact))
    {
        contacts->insert(contact);
    }
}

// Box2D also calls this when a touching body is destroyed, which takes the contact out of its set
// before the pointer becomes stale.
void vantrel_PhysicsDrivenParticles::EndContact(b2Contact* contact)
{
    if (ContactSet* contacts = ContactSetFor(contact))
    {
        contacts->erase(contact);
    }
}

std::vector<KeyHelp> vantrel_PhysicsDrivenParticles::OwnKeys() const
{
    return {{"a / d", "drive left / right"},
            {"s", "brake both wheels"},
            {"4", "toggle four-wheel drive"},
            {"f", "toggle the camera following the car"}};
}

// Held keys are kept as bits, so several can be down together and each release clears just its
// own; ApplyMotors turns the combination into motor settings at the next step.
void vantrel_PhysicsDrivenParticles::KeyPressed(unsigned char key)
{
    switch (key)
    {
    case 'a':
        m_controlState |= e_driveLeft;
        break;
    case 'd':
        m_controlState |= e_driveRight;
        break;
    case 's':
        m_controlState |= e_brake;
        break;
    case '4':
        // Kept as 0 or 1 because ApplyMotors also multiplies the front wheel's speed by it.
        m_fourWheelDrive = m_fourWheelDrive == 0 ? 1 : 0;
        break;
    case 'f':
        s_followCar = !s_followCar;
        break;
    default:
        break;
    }
}

void vantrel_PhysicsDrivenParticles::KeyReleased(unsigned char key)
{
    switch (key)
    {
    case 'a':
        m_controlState &= ~e_driveLeft;
        break;
    case 'd':
        m_controlState &= ~e_driveRight;
        break;
    case 's':
        m_controlState &= ~e_brake;
        break;
    default:
        break;
    }
}

// Motors are set before the world advances so that a key acts in the same step, and they are set
// even while paused. Spawning uses the contacts left by the previous step, and the camera takes
// the car's position from before this one.
void vantrel_PhysicsDrivenParticles::Step(Settings* settings)
{
    ApplyMotors();
    if (!settings->paused)
    {
        UpdateParticles();
    }
    if (s_followCar && m_carBody)
    {
        settings->viewCenter = m_carBody->GetPosition();
    }

    // The world's own drawing is replaced by the test's colours below.
    m_world->SetDebugDraw(nullptr);
    Test::Step(settings);
    m_world->SetDebugDraw(&m_debugDraw);

    // The live world needs no translation, so each fixture maps to itself; DrawKeptWorld passes a
    // real mapping in its place.
    const auto same = [](const auto* object) { return object; };
    DrawFixtures(same);
    DrawOtherFixtures(m_world, m_ownFixtures, *settings);
    DrawParticles(
        [this](size_t row, const auto& point)
        {
            for (const Particle* particle : this->*k_particleKinds[row].particles)
            {
                point(particle->body->GetPosition(), particle->alpha);
            }
        });

    m_debugDraw.DrawScreenText(
        k_helpTextX, m_textY,
        "Keys: a/s/d = left/brake/right, 4 = toggle 4wd, f = toggle follow car");
    m_textY += k_textLineStep;
    m_debugDraw.DrawScreenText(k_helpTextX, m_textY, "4wd is %s", m_fourWheelDrive ? "on" : "off");
    m_textY += k_textLineStep;
}

// Turns the held keys into motor states. With no key down both motors are off and the wheels roll
// freely; a brake keeps the motors on at speed 0, so they resist turning up to their maximum
// torque.
void vantrel_PhysicsDrivenParticles::ApplyMotors()
{
    if (!m_frontWheelJoint || !m_rearWheelJoint)
    {
        return;
    }
    if (m_controlState == 0)
    {
        compat::EnableMotor(m_frontWheelJoint, false);
        compat::EnableMotor(m_rearWheelJoint, false);
        return;
    }

    compat::EnableMotor(m_rearWheelJoint, true);
    if (m_controlState & e_brake)
    {
        compat::EnableMotor(m_frontWheelJoint, true);
        compat::SetMotorSpeed(m_frontWheelJoint, 0.0f);
        compat::SetMotorSpeed(m_rearWheelJoint, 0.0f);
        // Returning here lets the brake win over left and right when they are held with it.
        return;
    }

    compat::EnableMotor(m_frontWheelJoint, m_fourWheelDrive != 0);
    // Left and right held together keep the speeds the motors last had.
    if (m_controlState == e_driveLeft || m_controlState == e_driveRight)
    {
        const float speed = m_controlState == e_driveLeft ? k_driveSpeed : -k_driveSpeed;
        compat::SetMotorSpeed(m_rearWheelJoint, speed);
        // With four-wheel drive off this stores 0 for the front wheel, whose motor is disabled
        // anyway. With it on, holding a gives both wheels 27.925268 and holding d gives both the
        // negative.
        compat::SetMotorSpeed(m_frontWheelJoint, speed * m_fourWheelDrive);
    }
}

void vantrel_PhysicsDrivenParticles::UpdateParticles()
{
    // Fading comes first, so a particle spawned in this step is drawn with its starting alpha.
    for (const ParticleKindRow& row : k_particleKinds)
    {
        for (Particle* particle : this->*row.particles)
        {
            // Alpha may drop below 0. The particle then stays in its set and in the world,
            // undrawn, until the pool hands it out again.
            particle->alpha -= row.fade;
        }
    }

    SpawnFromContacts(m_carHighFrictionContacts, e_bouncingParticle);
    SpawnFromContacts(m_heavyHighFrictionContacts, e_floatingParticle);
    SpawnFromContacts(m_carLowFrictionContacts, e_fallingParticle);
    SpawnFromContacts(m_heavyLowFrictionContacts, e_fallingParticle);
}

// Spawns at most one particle per contact and step, at the contact's first point. For example, a
// slip of 4 m/s between frictions 0.9 and 0.9 gives 3.24 and spawns, while 0.9 against 0.2 gives
// 0.72 and does not.
void vantrel_PhysicsDrivenParticles::SpawnFromContacts(const ContactSet& contacts,
                                                       ParticleKind kind)
{
    // Spawning creates and moves bodies but ends no contact before the next world step, so the
    // set stays as it is while it is walked.
    for (b2Contact* contact : contacts)
    {
        // Without manifold points, points[0] below would hold no usable position.
        if (contact->GetManifold()->pointCount <= 0)
        {
            continue;
        }
        b2WorldManifold worldManifold;
        contact->GetWorldManifold(&worldManifold);
        const b2Vec2 point = worldManifold.points[0];

        const b2Fixture* fixtureA = contact->GetFixtureA();
        const b2Fixture* fixtureB = contact->GetFixtureB();
        // The velocity at the point includes the body's spin, so a wheel that rolls without
        // slipping has almost none relative to the ground and spawns nothing, while a spinning or
        // locked one does.
        const b2Vec2 velocityA = fixtureA->GetBody()->GetLinearVelocityFromWorldPoint(point);
        const b2Vec2 velocityB = fixtureB->GetBody()->GetLinearVelocityFromWorldPoint(point);
        const float strength =
            (velocityA - velocityB).Length() * fixtureA->GetFriction() * fixtureB->GetFriction();
        if (strength > k_spawnStrength)
        {
            SpawnParticle(kind, point, velocityA, velocityB, strength);
        }
    }
}

// Moves every stored pointer to its counterpart in the new world, where a null result means there
// is none. The containers that hold addresses are rebuilt or emptied, since an old address means
// nothing there.
void vantrel_PhysicsDrivenParticles::WorldReplaced(const WorldRemap& remap)
{
    m_carBody = remap.Body(m_carBody);
    m_carFixture = remap.Fixture(m_carFixture);
    m_frontWheelJoint = static_cast<b2WheelJoint*>(remap.Joint(m_frontWheelJoint));
    m_rearWheelJoint = static_cast<b2WheelJoint*>(remap.Joint(m_rearWheelJoint));
    // The motor code works with both wheels or not at all, so losing one joint drops the other as
    // well.
    if (m_frontWheelJoint == nullptr || m_rearWheelJoint == nullptr)
    {
        m_frontWheelJoint = nullptr;
        m_rearWheelJoint = nullptr;
    }
    const auto remapFixtures = [&](std::vector<b2Fixture*>& fixtures)
    {
        std::vector<b2Fixture*> kept;
        for (b2Fixture* fixture : fixtures)
        {
            if (b2Fixture* moved = remap.Fixture(fixture))
            {
                kept.push_back(moved);
            }
        }
        fixtures.swap(kept);
    };
    remapFixtures(m_wheelFixtures);
    remapFixtures(m_groundFixtures);
    // Contacts have no counterpart to map to, so the sets start empty and fill again through
    // BeginContact.
    for (ContactSet* contacts : {&m_carHighFrictionContacts, &m_heavyHighFrictionContacts,
                                 &m_carLowFrictionContacts, &m_heavyLowFrictionContacts})
    {
        *contacts = ContactSet();
    }

    m_ownFixtures.clear();
    m_ownFixtures.insert(m_groundFixtures.begin(), m_groundFixtures.end());
    m_ownFixtures.insert(m_wheelFixtures.begin(), m_wheelFixtures.end());
    if (m_carFixture != nullptr)
    {
        m_ownFixtures.insert(m_carFixture);
    }
    const size_t poolSize = m_particles.size();
    std::vector<std::unique_ptr<Particle>> kept;
    for (std::unique_ptr<Particle>& particle : m_particles)
    {
        Particle* const record = particle.get();
        record->body = remap.Body(record->body);
        if (record->body == nullptr)
        {
            // The record is freed when the old pool goes out of scope, so it must leave the kind
            // sets first or they would keep a dangling pointer.
            for (std::set<Particle*>* kind :
                 {&m_floatingParticles, &m_bouncingParticles, &m_fallingParticles})
            {
                kind->erase(record);
            }
            continue;
        }
        for (b2Fixture* fixture = record->body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext())
        {
            m_ownFixtures.insert(fixture);
        }
        // Only the owning pointer moves; the record keeps its address, so the kind sets that refer
        // to it stay valid.
        kept.push_back(std::move(particle));
    }
    m_particles.swap(kept);
    for (size_t i = 0; i < m_particles.size(); ++i)
    {
        // A slot must equal the index in the pool, because DrawKeptWorld looks particles up by it.
        // If a pool of 10 loses 3, the survivors become 0 to 6 in their old order and the next new
        // particle gets slot 7.
        m_particles[i]->slot = static_cast<int32>(i);
    }
    if (m_particles.size() != poolSize)
    {
        m_nextParticle = static_cast<int32>(m_particles.size()); // the pool grows again
    }
}

// Returns a new particle until the pool holds k_maxParticles, then the records in turn, starting
// with the oldest. It creates bodies, so it must not be called from a contact callback. The caller
// sets the position, velocity and kind, which on reuse are still those of the particle's earlier
// life.
Particle* vantrel_PhysicsDrivenParticles::NextParticle()
{
    const int32 slot = m_nextParticle;
    if (static_cast<int32>(m_particles.size()) < k_maxParticles)
    {
        b2BodyDef bodyDef;
        bodyDef.type = b2_dynamicBody;
        bodyDef.fixedRotation = true;
        b2CircleShape circle;
        circle.m_radius = k_particleRadius;
        b2FixtureDef fixtureDef;
        fixtureDef.shape = &circle;
        fixtureDef.friction = k_particleFriction;
        fixtureDef.restitution = 0.0f;
        fixtureDef.density = k_particleDensity;
        fixtureDef.filter.categoryBits = k_particleCategoryBits;
        fixtureDef.filter.maskBits = k_particleMaskBits;

        auto particle = std::make_unique<Particle>();
        particle->body = m_world->CreateBody(&bodyDef);
        particle->slot = static_cast<int32>(m_particles.size());
        // Registering the fixture keeps DrawOtherFixtures from painting the tiny circle beneath
        // the particle's point.
        m_ownFixtures.insert(particle->body->CreateFixture(&fixtureDef));
        m_particles.push_back(std::move(particle));
        ++m_nextParticle;
        return m_particles.back().get();
    }
    // When growth ends m_nextParticle equals k_maxParticles, so the first reuse takes index 0
    // through the remainder and sets the next slot to 1.
    m_nextParticle = (slot + 1) % k_maxParticles;
    return m_particles[slot % k_maxParticles].get();
}

void vantrel_PhysicsDrivenParticles::SpawnParticle(ParticleKind kind, const b2Vec2& point,
                                                   const b2Vec2& velocityA, const b2Vec2& velocityB,
                                                   float strength)
{
    // Box2D aborts on values that are not finite; only a world that has blown up gives them.
    if (!b2IsValid(point.x) || !velocityA.IsValid() || !velocityB.IsValid())
    {
        return;
    }
    Particle* particle = NextParticle();
    b2Body* body = particle->body;
    b2Fixture* fixture = body->GetFixtureList();

    // A strength just above the spawn limit of 1 starts at about 0.3, and anything from about 3.34
    // upwards is cut to fully opaque.
    particle->alpha = b2Clamp(static_cast<float>(k_alphaPerStrength * strength), 0.0f, 1.0f);

    FirstHitGroundRayCastCallback ground;
    m_world->RayCast(&ground, b2Vec2(point.x, k_rayHeight), b2Vec2(point.x, -k_rayHeight));
    // Where the ray meets no static fixture the particle goes to the ray's lower end, so it gets a
    // defined position far below the scene.
    const float groundY = ground.m_hitFixture ? ground.m_hitPoint.y : -k_rayHeight;
    body->SetTransform(b2Vec2(point.x, static_cast<float>(groundY + k_particleLift)), 0.0f);

    // The kind indexes the table on the next line, so a value outside its three rows must not get
    // that far.
    if (kind < e_floatingParticle || kind > e_fallingParticle)
    {
        return;
    }
    const ParticleKindRow& row = k_particleKinds[kind];
    b2Vec2 velocity;
    // For a falling particle with a factor of 0.3, contact velocities that sum to 10 m/s along x
    // give 3, and the random part spreads this over 1 to 5.
    if (row.contactVelocityFactor > 0.0f)
    {
        const b2Vec2 sum = velocityA + velocityB;
        // Drawn in two statements because C++ leaves the order of evaluating arguments open; this
        // way x takes its random number before y and a given random sequence repeats the same
        // motion.
        const float u1 = RandomInRange(-2.0f, 2.0f);
        const float u2 = RandomInRange(-2.0f, 2.0f);
        velocity.Set(row.contactVelocityFactor * sum.x + u1,
                     row.contactVelocityFactor * sum.y + u2);
    }
    else
    {
        velocity.x = RandomInRange(-3.0f, 3.0f);
        velocity.y = RandomInRange(-3.0f, 3.0f);
    }
    // A velocity other than zero also wakes the body, which matters for a reused particle that had
    // come to rest and fallen asleep.
    body->SetLinearVelocity(velocity);
    body->SetGravityScale(row.gravityScale);
    body->SetLinearDamping(row.linearDamping);
    fixture->SetRestitution(row.restitution);
    fixture->SetFriction(row.friction);

    // A reused particle may still be in the set of its former kind. It has to be in exactly one,
    // or it would fade twice per step and be drawn in two colours.
    for (const ParticleKindRow& other : k_particleKinds)
    {
        (this->*other.particles).erase(particle);
    }
    (this->*row.particles).insert(particle);
}

// Paints ground, wheels and car in the test's colours. The mapping gives the fixture whose shape
// and place are drawn, or null to leave it out, while the ground's colour is still chosen by the
// friction of the test's own fixture.
template <typename FixtureThen>
void vantrel_PhysicsDrivenParticles::DrawFixtures(const FixtureThen& then)
{
    const auto draw = [this, &then](const b2Fixture* own, const b2Color& color)
    {
        if (const b2Fixture* fixture = then(own))
        {
            compat::DrawShape(m_debugDraw, fixture, fixture->GetBody()->GetTransform(), color);
        }
    };
    for (const b2Fixture* fixture : m_groundFixtures)
    {
        draw(fixture, fixture->GetFriction() > k_frictionThreshold ? k_highFrictionGroundColor
                                                                   : k_lowFrictionGroundColor);
    }
    for (const b2Fixture* fixture : m_wheelFixtures)
    {
        draw(fixture, k_wheelColor);
    }
    if (m_carFixture)
    {
        draw(m_carFixture, k_carColor);
    }
}

// Paints what the test does not colour itself, such as bodies added to the scene later. The shapes
// setting applies to these alone; the test's own fixtures are drawn regardless.
void vantrel_PhysicsDrivenParticles::DrawOtherFixtures(
    const b2World* world, const std::unordered_set<const b2Fixture*>& own, const Settings& settings)
{
    if (!settings.showShapes)
    {
        return;
    }
    for (const b2Body* body = world->GetBodyList(); body; body = body->GetNext())
    {
        for (const b2Fixture* fixture = body->GetFixtureList(); fixture;
             fixture = fixture->GetNext())
        {
            if (own.count(fixture) == 0)
            {
                compat::DrawShape(m_debugDraw, fixture, body->GetTransform(),
                                  compat::ShapeColor(body));
            }
        }
    }
}

// Draws one batch of points per kind. The caller's function receives a row and a callback and must
// pass it the position and alpha of each particle of that row, which lets live sets and kept state
// share the code.
template <typename EachOfKind>
void vantrel_PhysicsDrivenParticles::DrawParticles(const EachOfKind& eachOfKind)
{
    if (!g_drawingEnabled)
    {
        return;
    }
    m_debugDraw.Flush(); // the fixtures' batch goes first

    // Blending uses the source-alpha function the solid fixtures were just drawn with.
    glEnable(GL_BLEND);
    // OpenGL does not accept a change of point size between glBegin and glEnd, so it is set once
    // before the batches.
    glPointSize(k_particlePointSize);
    for (size_t row = 0; row < std::size(k_particleKinds); ++row)
    {
        const b2Color& color = *k_particleKinds[row].color;
        glBegin(GL_POINTS);
        eachOfKind(row,
                   [&color](const b2Vec2& position, float alpha)
                   {
                       if (alpha > 0.0f)
                       {
                           glColor4f(color.r, color.g, color.b, alpha);
                           glVertex2f(position.x, position.y);
                       }
                   });
        glEnd();
    }
}

// Appends three floats per particle: its row in the kind table, its pool slot and its alpha.
// Positions are left out because DrawKeptWorld takes them from the copied bodies. A particle is in
// at most one set, so the reserved space is enough.
void vantrel_PhysicsDrivenParticles::KeepDrawingState(std::vector<float>& state) const
{
    // The order the step draws them in: kind by kind, each kind's set in its order.
    state.reserve(state.size() + 3 * m_particles.size());
    for (size_t row = 0; row < std::size(k_particleKinds); ++row)
    {
        for (const Particle* particle : this->*k_particleKinds[row].particles)
        {
            state.insert(state.end(), {float(row), float(particle->slot), particle->alpha});
        }
    }
}

// Draws a copy of the world with the colours of the live one. The function passed in maps a body
// to its copy or to null, and the state must hold the triples of KeepDrawingState from its first
// element on.
void vantrel_PhysicsDrivenParticles::DrawKeptWorld(b2World* world, const BodyThen& then,
                                                   const std::vector<float>& state,
                                                   const Settings& settings)
{
    // A fixture of the test's world, in the copy: the same place in its body's list.
    const auto fixtureThen = [&then](const b2Fixture* own) -> const b2Fixture*
    {
        const b2Body* body = then(own->GetBody());
        if (body == nullptr)
        {
            return nullptr;
        }
        const b2Fixture* fixture = body->GetFixtureList();
        // Both lists are walked in step: if the fixture is third in its own body's list, two moves
        // reach the third in the copy. A copy with fewer fixtures ends the walk with null.
        for (const b2Fixture* f = own->GetBody()->GetFixtureList(); f != own && fixture;
             f = f->GetNext())
        {
            fixture = fixture->GetNext();
        }
        return fixture;
    };
    std::unordered_set<const b2Fixture*> own;
    for (const b2Fixture* fixture : m_ownFixtures)
    {
        // Fixtures without a copy put a null in the set, which does no harm as only fixtures that
        // exist are looked up in it.
        own.insert(fixtureThen(fixture));
    }
    DrawFixtures(fixtureThen);
    DrawOtherFixtures(world, own, settings);
    DrawParticles(
        [&](size_t row, const auto& point)
        {
            // The whole state is scanned once per row and entries of other kinds are passed over;
            // the bound skips an incomplete triple at the end.
            for (size_t i = 0; i + 2 < state.size(); i += 3)
            {
                const size_t slot = size_t(state[i + 1]);
                // The pool may have shrunk since the state was kept, so the slot is checked before
                // it is used as an index.
                const b2Body* body =
                    slot < m_particles.size() ? then(m_particles[slot]->body) : nullptr;
                if (size_t(state[i]) == row && body != nullptr)
                {
                    point(body->GetPosition(), state[i + 2]);
                }
            }
        });
}
