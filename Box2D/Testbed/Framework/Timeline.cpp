#include "Timeline.h"

#include <algorithm>
#include <vector>

namespace
{
std::vector<TimelineListener*> s_listeners;
} // namespace

TimelineSpan GetTimelineSpan()
{
    return TimelineSpan();
}

void SeekTimeline(int /*frame*/)
{
}

void AddTimelineListener(TimelineListener* listener)
{
    s_listeners.push_back(listener);
}

void RemoveTimelineListener(TimelineListener* listener)
{
    s_listeners.erase(std::remove(s_listeners.begin(), s_listeners.end(), listener),
                      s_listeners.end());
}
