// The frame time and frame rate of the last second, from the start time and work time of each
// frame.

#ifndef FRAME_RATE_METER_H
#define FRAME_RATE_METER_H

#include "Test.h"

#include <array>
#include <cstddef>

class FrameRateMeter
{
public:
    /// Length of the window the figures are measured over, seconds.
    static constexpr double k_windowSeconds = 1.0;
    /// Frames kept at most: the oldest go first beyond it (the frame timer allows about 60 a
    /// second, so only a run without the timer, as in the unit tests, reaches it). The meter
    /// allocates nothing.
    static constexpr size_t k_capacity = 1024;

    /// One frame that started at `start` (seconds on any steady clock, never decreasing) and
    /// took `workSeconds`.
    void Frame(double start, double workSeconds)
    {
        if (!m_started)
        {
            m_first = start;
            m_started = true;
        }
        if (m_count == k_capacity)
        {
            Drop();
        }
        m_frames[(m_oldest + m_count) % k_capacity] = Entry{start, workSeconds};
        ++m_count;
        while (m_count > 0 && m_frames[m_oldest].start <= start - k_windowSeconds)
        {
            Drop();
        }
        m_last = start;
    }

    /// The figures of the frames that started in the last k_windowSeconds; not measured until
    /// that much time has passed since the first frame.
    FrameRate Rate() const
    {
        FrameRate rate;
        if (!m_started || m_last - m_first < k_windowSeconds || m_count == 0)
        {
            return rate;
        }
        double work = 0.0;
        for (size_t i = 0; i < m_count; ++i)
        {
            work += m_frames[(m_oldest + i) % k_capacity].workSeconds;
        }
        rate.measured = true;
        rate.fps = static_cast<float>(static_cast<double>(m_count) / k_windowSeconds);
        rate.frameMs = static_cast<float>(1000.0 * work / static_cast<double>(m_count));
        return rate;
    }

private:
    struct Entry
    {
        double start;
        double workSeconds;
    };
    void Drop()
    {
        m_oldest = (m_oldest + 1) % k_capacity;
        --m_count;
    }

    std::array<Entry, k_capacity> m_frames{};
    size_t m_oldest = 0; ///< of the oldest frame kept
    size_t m_count = 0;
    bool m_started = false;
    double m_first = 0.0;
    double m_last = 0.0;
};

#endif
