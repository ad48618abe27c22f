// The calls of a serializer's progress handler (WorldJsonSerializer::SetProgressHandler) as
// long work goes through its units: the reader's bodies and joints, the writer's bytes.
// Internal to the world JSON library; not installed.

#ifndef WORLD_JSON_PROGRESS_H
#define WORLD_JSON_PROGRESS_H

#include "WorldJsonSerializer.h"

#include <cstdint>

namespace worldjson
{

/// Counts the units done of `total` and calls `handler` about k_calls times on the way, with
/// the fraction done (below 1 until Finish). Without a handler, Advance is one comparison.
class ProgressCalls
{
public:
    static constexpr uint64_t k_calls = 200;

    ProgressCalls(const WorldJsonSerializer::ProgressHandler& handler, uint64_t total)
        : m_handler(handler), m_total(total), m_step(total / k_calls + 1),
          m_next(handler ? 0 : UINT64_MAX)
    {
    }

    /// `units` more are done; false when the handler, called now, cancels the work.
    bool Advance(uint64_t units = 1)
    {
        m_done += units;
        if (m_done < m_next)
        {
            return true;
        }
        m_next = m_done + m_step;
        const double fraction = m_total == 0 ? 0.0 : double(m_done) / double(m_total);
        return m_handler(fraction < k_almostDone ? fraction : k_almostDone);
    }

    /// The work is done: 1, once; false when the handler cancels even now.
    bool Finish() { return !m_handler || m_handler(1.0); }

private:
    static constexpr double k_almostDone = 0.999;

    const WorldJsonSerializer::ProgressHandler& m_handler;
    uint64_t m_total;
    uint64_t m_step;
    uint64_t m_next;
    uint64_t m_done = 0;
};

} // namespace worldjson

#endif
