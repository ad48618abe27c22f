// Small float helpers of the world JSON library: the searches that nudge a float, a representable
// value at a time, until what Box2D makes of it reads back as wanted, and the hex encoding's
// digits. Internal to the library; not installed.

#ifndef WORLD_JSON_FLOATS_H
#define WORLD_JSON_FLOATS_H

#include "WorldJsonFormat.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace worldjson
{

/// The float `steps` representable values away from `x` (negative steps go down).
inline float FloatSteps(float x, int steps)
{
    const float towards = steps < 0 ? -INFINITY : INFINITY;
    for (int i = 0; i < std::abs(steps); ++i)
    {
        x = std::nextafter(x, towards);
    }
    return x;
}

/// Which of the two floats at the same distance from the start a search tries first.
enum class NudgeOrder
{
    e_upFirst,
    e_downFirst,
};

/// The float nearest to `start` that `accept` takes: `start` itself, then the floats one, two,
/// ... up to `reach` representable values away, at each distance the two in `order`. Sets
/// `*found` and returns true at the first one taken; false (leaving `*found`) when none is.
template <typename Accept>
bool NearestAcceptedFloat(float start, int reach, NudgeOrder order, Accept accept, float* found)
{
    if (accept(start))
    {
        *found = start;
        return true;
    }
    float below = start;
    float above = start;
    for (int distance = 1; distance <= reach; ++distance)
    {
        below = std::nextafter(below, -INFINITY);
        above = std::nextafter(above, INFINITY);
        const float first = order == NudgeOrder::e_upFirst ? above : below;
        const float second = order == NudgeOrder::e_upFirst ? below : above;
        for (const float candidate : {first, second})
        {
            if (accept(candidate))
            {
                *found = candidate;
                return true;
            }
        }
    }
    return false;
}

/// The vector nearest to `start` (at most `reach` float steps in each component, nearest in the
/// sum of both first; at one sum, x from its lowest, y down before up) that `accept` takes, or
/// `start` when none is.
template <typename Accept> b2Vec2 NearestAcceptedVector(b2Vec2 start, int reach, Accept accept)
{
    for (int distance = 0; distance <= 2 * reach; ++distance)
    {
        for (int dx = -reach; dx <= reach; ++dx)
        {
            const int rest = distance - std::abs(dx);
            for (const int dy : {-rest, rest})
            {
                if (rest > reach || rest < 0 || (rest == 0 && dy < 0))
                {
                    continue;
                }
                const b2Vec2 candidate(FloatSteps(start.x, dx), FloatSteps(start.y, dy));
                if (accept(candidate))
                {
                    return candidate;
                }
            }
        }
    }
    return start;
}

/// Writes the k_hexDigits uppercase hexadecimal digits of the float's IEEE 754 bit pattern,
/// most significant first ("%08X" of the bits), to `out`.
inline void HexDigitsOf(float value, char* out)
{
    static const char k_digits[] = "0123456789ABCDEF";
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = int(k_hexDigits) - 1; i >= 0; --i, bits >>= 4)
    {
        out[i] = k_digits[bits & 0xFu];
    }
}

} // namespace worldjson

#endif
