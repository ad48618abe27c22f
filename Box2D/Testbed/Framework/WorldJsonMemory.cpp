// What the world JSON library remembers of each world while it lives (see WorldJsonMemory.h):
// one store of entries per world, keyed by a few words, and what goes in it.

#include "WorldJsonMemory.h"

#include "WorldJsonFloats.h"
#include "WorldJsonFormat.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

namespace
{

using worldjson::k_maxLength;

/// An entry's key: a kind word, then the numbers' bits.
using MemoryKey = std::array<uint32_t, 8>;
/// An entry's value: up to four numbers.
using MemoryValue = std::array<float, 4>;

/// Every world's remembered entries, by the world's address.
class Memories
{
public:
    void Remember(const b2World* world, const MemoryKey& key, const MemoryValue& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_worlds[world][key] = value;
    }

    bool Recall(const b2World* world, const MemoryKey& key, MemoryValue* value) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto entries = m_worlds.find(world);
        if (entries == m_worlds.end())
        {
            return false;
        }
        const auto it = entries->second.find(key);
        if (it == entries->second.end())
        {
            return false;
        }
        *value = it->second;
        return true;
    }

    void ForgetEntry(const b2World* world, const MemoryKey& key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto entries = m_worlds.find(world);
        if (entries != m_worlds.end())
        {
            entries->second.erase(key);
        }
    }

    void Forget(const b2World* world)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_worlds.erase(world);
    }

    size_t Count(const b2World* world) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto entries = m_worlds.find(world);
        return entries == m_worlds.end() ? 0 : entries->second.size();
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_map<const b2World*, std::map<MemoryKey, MemoryValue>> m_worlds;
};

Memories& TheMemories()
{
    static Memories s_memories;
    return s_memories;
}

/// Springs whose frequency and ratio no float pair (k, c) reads back exactly go under this first
/// key word, then the mass's and k's and c's bits; the entry is the frequency and the ratio.
constexpr uint32_t k_springKey = 0x5350524Eu;

MemoryKey SpringKey(double mass, float stiffness, float damping)
{
    MemoryKey key{};
    key[0] = k_springKey;
    std::memcpy(&key[1], &mass, sizeof mass);
    std::memcpy(&key[3], &stiffness, sizeof stiffness);
    std::memcpy(&key[4], &damping, sizeof damping);
    return key;
}

void Remember(const b2World* world, const MemoryKey& key, b2Vec2 value)
{
    TheMemories().Remember(world, key, MemoryValue{value.x, value.y, 0.0f, 0.0f});
}

bool Recall(const b2World* world, const MemoryKey& key, b2Vec2* value)
{
    MemoryValue remembered;
    if (!TheMemories().Recall(world, key, &remembered))
    {
        return false;
    }
    value->Set(remembered[0], remembered[1]);
    return true;
}

/// A joint's spring settings go under this first key word, then the joint's address; the entry
/// is the stiffness and damping they gave, then the frequency and the ratio.
constexpr uint32_t k_jointSpringKey = 0x4A535052u;

MemoryKey JointSpringKey(const b2Joint* joint)
{
    MemoryKey key{};
    key[0] = k_jointSpringKey;
    const uintptr_t address = reinterpret_cast<uintptr_t>(joint);
    static_assert(sizeof address <= 2 * sizeof(uint32_t), "an address fits in two key words");
    std::memcpy(&key[1], &address, sizeof address);
    return key;
}

const b2World* WorldOf(const b2Joint* joint)
{
    return const_cast<b2Joint*>(joint)->GetBodyA()->GetWorld();
}

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/// The memory key of an anchor of `kind` that a joint keeps as `anchor` on a body at `xf`
/// (axes go under a kind of their own, with the identity transform).
MemoryKey AnchorKey(uint32_t kind, const b2Transform& xf, b2Vec2 anchor)
{
    const float values[] = {xf.p.x, xf.p.y, xf.q.s, xf.q.c, anchor.x, anchor.y};
    MemoryKey key{};
    key[0] = kind;
    std::memcpy(&key[1], values, sizeof values);
    return key;
}

constexpr uint32_t k_axisKind = 2;

MemoryKey AxisKey(b2Vec2 axis)
{
    b2Transform identity;
    identity.SetIdentity();
    return AnchorKey(k_axisKind, identity, axis);
}

/// The point that stands for `start` under `map`, the same for every point of the cycle that
/// repeating the map from `start` ends in: of that cycle's points within the reader's limits,
/// the least. Writing a world anchor through its body's coordinates and reading it back is such
/// a map, and it mostly ends in a point it keeps; so a written anchor reads back to a world
/// that writes it again. `start` when no cycle shows within a few repeats.
template <typename Map> b2Vec2 CyclePoint(b2Vec2 start, Map map)
{
    constexpr int k_repeats = 32;
    b2Vec2 seen[k_repeats];
    b2Vec2 point = start;
    for (int count = 0; count < k_repeats && point.IsValid(); ++count)
    {
        for (int i = 0; i < count; ++i)
        {
            if (!(seen[i] == point))
            {
                continue;
            }
            const b2Vec2* best = nullptr;
            for (int j = i; j < count; ++j)
            {
                const b2Vec2& candidate = seen[j];
                const bool within =
                    std::fabs(candidate.x) <= k_maxLength && std::fabs(candidate.y) <= k_maxLength;
                if (within && (best == nullptr || candidate.x < best->x ||
                               (candidate.x == best->x && candidate.y < best->y)))
                {
                    best = &candidate;
                }
            }
            return best != nullptr ? *best : point;
        }
        seen[count] = point;
        point = map(point);
    }
    return start;
}

} // namespace

namespace worldjson
{

void ForgetWorld(const b2World* world)
{
    TheMemories().Forget(world);
}

size_t RememberedCount(const b2World* world)
{
    return TheMemories().Count(world);
}

void DeleteWorld(b2World* world)
{
    ForgetWorld(world);
    delete world;
}

void RememberSpring(const b2World* world, double mass, float stiffness, float damping,
                    float frequencyHz, float dampingRatio)
{
    Remember(world, SpringKey(mass, stiffness, damping), b2Vec2(frequencyHz, dampingRatio));
}

bool RecallSpring(const b2World* world, double mass, float stiffness, float damping,
                  float* frequencyHz, float* dampingRatio)
{
    b2Vec2 remembered;
    if (!Recall(world, SpringKey(mass, stiffness, damping), &remembered))
    {
        return false;
    }
    *frequencyHz = remembered.x;
    *dampingRatio = remembered.y;
    return true;
}

void RememberJointSpring(const b2Joint* joint, float stiffness, float damping, float frequencyHz,
                         float dampingRatio)
{
    TheMemories().Remember(WorldOf(joint), JointSpringKey(joint),
                           MemoryValue{stiffness, damping, frequencyHz, dampingRatio});
}

bool RecallJointSpring(const b2Joint* joint, float stiffness, float damping, float* frequencyHz,
                       float* dampingRatio)
{
    const MemoryKey key = JointSpringKey(joint);
    MemoryValue remembered;
    if (!TheMemories().Recall(WorldOf(joint), key, &remembered))
    {
        return false;
    }
    if (!SameBits(remembered[0], stiffness) || !SameBits(remembered[1], damping))
    {
        // Taken from another joint at this address, or the spring was set since without the
        // layer: the joint's own stiffness says what it is.
        TheMemories().ForgetEntry(WorldOf(joint), key);
        return false;
    }
    *frequencyHz = remembered[2];
    *dampingRatio = remembered[3];
    return true;
}


void RememberAnchor(const b2Body* body, AnchorKind kind, b2Vec2 anchor, b2Vec2 read)
{
    Remember(body->GetWorld(), AnchorKey(uint32_t(kind), body->GetTransform(), anchor), read);
}

void RememberAxis(const b2World* world, b2Vec2 axis, b2Vec2 read)
{
    Remember(world, AxisKey(axis), read);
}

b2Vec2 StableLocalPoint(const b2Body* body, b2Vec2 anchor)
{
    b2Vec2 read;
    if (Recall(body->GetWorld(),
               AnchorKey(uint32_t(AnchorKind::e_local), body->GetTransform(), anchor), &read))
    {
        return read;
    }
    return CyclePoint(body->GetLocalPoint(anchor), [body](b2Vec2 local)
                      { return body->GetLocalPoint(body->GetWorldPoint(local)); });
}

b2Vec2 StableWorldPoint(const b2Body* body, b2Vec2 anchor)
{
    b2Vec2 read;
    if (Recall(body->GetWorld(),
               AnchorKey(uint32_t(AnchorKind::e_world), body->GetTransform(), anchor), &read))
    {
        return read;
    }
    return CyclePoint(anchor, [body](b2Vec2 world)
                      { return body->GetWorldPoint(body->GetLocalPoint(world)); });
}

b2Vec2 AxisNormalisedTo(const b2World* world, b2Vec2 axis)
{
    b2Vec2 read;
    if (Recall(world, AxisKey(axis), &read))
    {
        return read;
    }
    return worldjson::NearestAcceptedVector(axis, 4,
                                            [axis](b2Vec2 candidate)
                                            {
                                                candidate.Normalize();
                                                return candidate == axis;
                                            });
}

} // namespace worldjson
