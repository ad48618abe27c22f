// A car on a two-part terrain whose sliding contacts with the ground throw out particles.

#ifndef VANTREL_PHYSICS_DRIVEN_PARTICLES_H
#define VANTREL_PHYSICS_DRIVEN_PARTICLES_H

#include "Test.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

/// The kinds of particle; each has its own physics, fade rate and colour.
enum ParticleKind : int32
{
    e_floatingParticle = 0,
    e_bouncingParticle = 1,
    e_fallingParticle = 2,
};

/// One pooled particle.
struct Particle
{
    b2Body* body;   ///< owned by the world; never destroyed while the test lives
    float alpha;    ///< drawing alpha: set in [0, 1] at each spawn, lowered every unpaused step;
                    ///< at 0 or below the particle is not drawn
    int32 slot = 0; ///< its place in the pool
};

/// Touching contacts in the order they began touching, each at most once. The order is the
/// order of the world's BeginContact calls, the same in every process, where an order by
/// address would follow wherever the allocator put each contact.
class ContactSet
{
public:
    using const_iterator = std::vector<b2Contact*>::const_iterator;

    /// Appends `contact` unless it is held already.
    void insert(b2Contact* contact)
    {
        if (count(contact) == 0)
        {
            m_contacts.push_back(contact);
        }
    }
    /// Removes `contact` if held; the others keep their order.
    void erase(const b2Contact* contact)
    {
        const auto it = std::find(m_contacts.begin(), m_contacts.end(), contact);
        if (it != m_contacts.end())
        {
            m_contacts.erase(it);
        }
    }
    size_t count(const b2Contact* contact) const
    {
        return std::find(m_contacts.begin(), m_contacts.end(), contact) != m_contacts.end() ? 1 : 0;
    }
    size_t size() const { return m_contacts.size(); }
    bool empty() const { return m_contacts.empty(); }
    const_iterator begin() const { return m_contacts.begin(); }
    const_iterator end() const { return m_contacts.end(); }

private:
    std::vector<b2Contact*> m_contacts;
};

/// Capacity of the particle pool; once full, slots are reused oldest first.
constexpr int32 k_maxParticles = 100;

/// Finds the static fixture surface nearest to the start of a ray; other bodies are ignored.
class FirstHitGroundRayCastCallback : public b2RayCastCallback
{
public:
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override;

    b2Vec2 m_hitPoint = b2Vec2(0.0f, 0.0f);
    b2Fixture* m_hitFixture = nullptr; ///< null until a hit is accepted
};

/// The car test. The keys a, d and s drive left, right and brake; 4 toggles four-wheel drive and
/// f toggles the camera's following of the car. Contacts of the car and of other heavy bodies
/// with the static ground are sorted into four sets as they begin and end; every unpaused step
/// each of them that slides fast enough spawns a particle.
class vantrel_PhysicsDrivenParticles : public Test
{
public:
    /// Fills the test's world with a scene.
    using SceneBuilder = std::function<void(b2World* world)>;

    /// The car on its two-part terrain.
    vantrel_PhysicsDrivenParticles();
    /// Runs the role scan on the world that `buildScene` fills instead. A scene without the car
    /// or without both wheel joints leaves the missing roles null, and the step skips what
    /// needs them.
    explicit vantrel_PhysicsDrivenParticles(const SceneBuilder& buildScene);

    /// The registry's factory: a new test on the car scene, owned by the caller.
    static Test* Create() { return new vantrel_PhysicsDrivenParticles; }
    /// Whether the camera follows the car: shared by every test object (it survives restarts).
    static bool* FollowCarSwitch();

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void Step(Settings* settings) override;
    /// Lower-case a, d, s set the drive bits; 4 toggles four-wheel drive, f following.
    void KeyPressed(unsigned char key) override;
    /// Lower-case a, d, s clear the drive bits.
    void KeyReleased(unsigned char key) override;
    /// a / d, s, 4 and f.
    std::vector<KeyHelp> OwnKeys() const override;
    /// The scene in the test's colours and the particles as they faded then.
    void DrawKeptWorld(b2World* world, const BodyThen& then, const std::vector<float>& state,
                       const Settings& settings) override;
    /// The particles as the step draws them: for each, its kind (its row of the kinds), its
    /// slot in the pool and its alpha, in the order they are drawn.
    void KeepDrawingState(std::vector<float>& state) const override;

    /// Puts the next pool slot's particle on the ground below point.x and gives it `kind`.
    /// velocityA and velocityB (m/s) are the two bodies' velocities at the contact point;
    /// strength (> 1 from the step) sets the starting alpha. A point x or a velocity that is not
    /// finite spawns nothing.
    void SpawnParticle(ParticleKind kind, const b2Vec2& point, const b2Vec2& velocityA,
                       const b2Vec2& velocityB, float strength);

    /// Drive bits of m_controlState.
    enum : int32
    {
        e_driveLeft = 1,
        e_driveRight = 2,
        e_brake = 4,
    };

    // Roles found by scanning the world once it is built; all owned by the world.
    b2Body* m_carBody = nullptr;               ///< the dynamic body whose mass exceeds 3 kg
    b2Fixture* m_carFixture = nullptr;         ///< first fixture of m_carBody
    b2WheelJoint* m_frontWheelJoint = nullptr; ///< wheel at the larger x; drives in 4wd only
    b2WheelJoint* m_rearWheelJoint = nullptr;  ///< always drives and brakes
    std::vector<b2Fixture*> m_wheelFixtures;   ///< front wheel's, then rear wheel's; or empty
    std::vector<b2Fixture*> m_groundFixtures;  ///< every fixture of every static body
    int32 m_controlState = 0;                  ///< drive bits held
    int32 m_fourWheelDrive = 0;                ///< 0 or 1; also the front motor's speed factor

    // Touching contacts sorted by kind; a contact is in at most one of them.
    ContactSet m_carHighFrictionContacts;
    ContactSet m_heavyHighFrictionContacts;
    ContactSet m_carLowFrictionContacts;
    ContactSet m_heavyLowFrictionContacts;

    /// The pool in creation order, at most k_maxParticles entries, never shrinking.
    std::vector<std::unique_ptr<Particle>> m_particles;
    int32 m_nextParticle = 0; ///< slot counter: the pool's size while it grows, then mod 100
    // Every pooled particle is in exactly the set of the kind it was last spawned as.
    std::set<Particle*> m_floatingParticles;
    std::set<Particle*> m_bouncingParticles;
    std::set<Particle*> m_fallingParticles;
    /// The fixtures the test draws itself: the scene's roles and the particles'.
    std::unordered_set<const b2Fixture*> m_ownFixtures;

protected:
    /// Moves the roles and the particles into the new world by `remap`. Particles whose body
    /// the new world lacks leave the pool (it grows again from there); the contact sets start
    /// empty, as the new world's contacts begin at its next step.
    void WorldReplaced(const WorldRemap& remap) override;

private:
    void ScanRoles();
    /// The set that `contact` belongs in, or null.
    ContactSet* ContactSetFor(const b2Contact* contact);
    void ApplyMotors();
    void UpdateParticles();
    void SpawnFromContacts(const ContactSet& contacts, ParticleKind kind);
    Particle* NextParticle();
    /// The drawing of the step, of the world as it is or (through `then`, which gives the
    /// fixture or body of the drawn world that one of the test's is) of a copy of it as it was.
    template <typename FixtureThen> void DrawFixtures(const FixtureThen& then);
    /// Draws, as the world's own drawing would with the "Shapes" switch on, every fixture of
    /// `world` but `own` (those the test draws in its own colours): bombs, bodies added after
    /// the scene.
    void DrawOtherFixtures(const b2World* world, const std::unordered_set<const b2Fixture*>& own,
                           const Settings& settings);
    /// Draws the particles of each kind as points; `eachOfKind(row, point)` calls
    /// point(position, alpha) for the particles of row `row` of the kinds, in the sets' order.
    template <typename EachOfKind> void DrawParticles(const EachOfKind& eachOfKind);
};

#endif
