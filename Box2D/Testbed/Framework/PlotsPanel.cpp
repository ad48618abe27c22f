// The panel's "Plots" section: one plot for the selected body, one for a joint of it and one for
// the world, each of the quantity its combo chooses, over the frames kept. A vertical line marks
// the frame on screen; a click or a drag on a plot shows the frame under the pointer. "Write
// CSV" writes every series of what is plotted to a new file beside the world.

#include "Plots.h"

#include "Inspector.h"
#include "PanelLayout.h"
#include "Shell.h"
#include "Timeline.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

/// One quantity a plot can show: its value in a frame for the object at `place`.
struct Series
{
    const char* label;
    const char* unit;
    float (*value)(const PlotFrame& frame, int place);
};

const Series k_bodySeries[] = {
    {"speed", "m/s",
     [](const PlotFrame& f, int b)
     { return std::hypot(f.Body(b, e_bodyVelocityX), f.Body(b, e_bodyVelocityY)); }},
    {"x", "m", [](const PlotFrame& f, int b) { return f.Body(b, e_bodyX); }},
    {"y", "m", [](const PlotFrame& f, int b) { return f.Body(b, e_bodyY); }},
    {"angle", "rad", [](const PlotFrame& f, int b) { return f.Body(b, e_bodyAngle); }},
    {"velocity x", "m/s", [](const PlotFrame& f, int b) { return f.Body(b, e_bodyVelocityX); }},
    {"velocity y", "m/s", [](const PlotFrame& f, int b) { return f.Body(b, e_bodyVelocityY); }},
    {"angular velocity", "rad/s",
     [](const PlotFrame& f, int b) { return f.Body(b, e_bodyAngularVelocity); }},
    {"kinetic energy", "J",
     [](const PlotFrame& f, int b) { return f.Body(b, e_bodyKineticEnergy); }},
};

/// The joint's; the last two are named by the joint's type (JointMeasuresOf), where it has them.
const Series k_jointSeries[] = {
    {"reaction force", "N",
     [](const PlotFrame& f, int j)
     { return std::hypot(f.Joint(j, e_jointForceX), f.Joint(j, e_jointForceY)); }},
    {"reaction force x", "N", [](const PlotFrame& f, int j) { return f.Joint(j, e_jointForceX); }},
    {"reaction force y", "N", [](const PlotFrame& f, int j) { return f.Joint(j, e_jointForceY); }},
    {"reaction torque", "N m", [](const PlotFrame& f, int j) { return f.Joint(j, e_jointTorque); }},
    {"motor", "", [](const PlotFrame& f, int j) { return f.Joint(j, e_jointMotor); }},
    {"position", "", [](const PlotFrame& f, int j) { return f.Joint(j, e_jointPosition); }},
};
constexpr int k_jointMotorSeries = 4;
constexpr int k_jointPositionSeries = 5;

const Series k_worldSeries[] = {
    {"kinetic energy", "J", [](const PlotFrame& f, int) { return float(f.kineticEnergy); }},
    {"awake bodies", "", [](const PlotFrame& f, int) { return float(f.awakeBodies); }},
    {"touching contacts", "", [](const PlotFrame& f, int) { return float(f.touchingContacts); }},
    {"step time", "ms", [](const PlotFrame& f, int) { return f.stepMs; }},
};

/// Pixels of a plot's height.
constexpr float k_plotHeight = 64.0f;

/// What the section's choices leave from frame to frame; none of it changes the run.
struct PlotsPanelState
{
    int bodySeries = 0;
    int jointSeries = 0;
    int worldSeries = 0;
    /// The joint plotted (its place, PlotJoints), among the selected body's; -1 for none.
    int joint = -1;
    const b2Body* jointOf = nullptr; ///< the body whose joint `joint` was chosen with
    int seekingTo = -1;              ///< the frame the pointer last moved the timeline to
};

PlotsPanelState s_state;

/// One series' label with what the joint's type calls it.
struct ShownSeries
{
    const Series* series;
    std::string label;
    const char* unit;
};

/// Draws the values of `series` at `place` over the kept frames, with a vertical line at the
/// frame on screen; returns the frame a click or drag on it shows, else -1.
int DrawPlot(const char* id, const PlotSamples& samples, const ShownSeries& shown, int place,
             int shownIndex)
{
    const std::deque<PlotFrame>& frames = samples.Frames();
    const int count = int(frames.size());
    const ImVec2 size(std::max(ImGui::GetContentRegionAvail().x, 20.0f), k_plotHeight);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton(id, size);
    const bool hovered = ImGui::IsItemHovered();
    const bool held = ImGui::IsItemActive();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 end(origin.x + size.x, origin.y + size.y);
    draw->AddRectFilled(origin, end, ImGui::GetColorU32(ImGuiCol_FrameBg));
    if (count == 0)
    {
        return -1;
    }

    std::vector<float> values(static_cast<size_t>(count));
    float low = INFINITY;
    float high = -INFINITY;
    for (int i = 0; i < count; ++i)
    {
        values[size_t(i)] = shown.series->value(frames[size_t(i)], place);
        if (std::isfinite(values[size_t(i)]))
        {
            low = std::min(low, values[size_t(i)]);
            high = std::max(high, values[size_t(i)]);
        }
    }
    const float padding = 3.0f;
    const float left = origin.x + padding;
    const float width = size.x - 2.0f * padding;
    const float top = origin.y + padding;
    const float height = size.y - 2.0f * padding;
    const auto xOf = [&](int i)
    { return count > 1 ? left + width * float(i) / float(count - 1) : left + 0.5f * width; };
    const auto indexAt = [&](float x)
    {
        const float t = count > 1 ? (x - left) / width * float(count - 1) : 0.0f;
        return std::clamp(int(std::lround(t)), 0, count - 1);
    };

    if (low <= high)
    {
        // A flat series runs through the middle.
        const float range = high > low ? high - low : 0.0f;
        const auto yOf = [&](float v)
        { return range > 0.0f ? top + height * (high - v) / range : top + 0.5f * height; };
        // One column per pixel, from the lowest to the highest value of its frames, so that a
        // spike of one frame still shows when there are more frames than pixels; a line joins
        // a column's last value to the next column's first unless a frame between them has
        // no value.
        struct Column
        {
            bool any = false;
            bool joined = false; ///< to the column before
            float first = 0.0f, last = 0.0f, top = 0.0f, bottom = 0.0f;
        };
        std::vector<Column> columns(size_t(std::max(1.0f, std::ceil(width))) + 1);
        bool gap = true;
        for (int i = 0; i < count; ++i)
        {
            const float v = values[size_t(i)];
            if (!std::isfinite(v))
            {
                gap = true;
                continue;
            }
            const float y = yOf(v);
            Column& column =
                columns[std::min(columns.size() - 1, size_t(std::max(0.0f, xOf(i) - left)))];
            if (!column.any)
            {
                column = Column{true, !gap, y, y, y, y};
            }
            column.last = y;
            column.top = std::min(column.top, y);
            column.bottom = std::max(column.bottom, y);
            gap = false;
        }
        const ImU32 line = ImGui::GetColorU32(ImGuiCol_PlotLines);
        ImVec2 last(0.0f, 0.0f);
        for (size_t c = 0; c < columns.size(); ++c)
        {
            const Column& column = columns[c];
            if (!column.any)
            {
                continue;
            }
            const float x = std::floor(left + float(c)) + 0.5f;
            if (column.joined)
            {
                draw->AddLine(last, ImVec2(x, column.first), line);
            }
            draw->AddLine(ImVec2(x, column.top - 0.5f), ImVec2(x, column.bottom + 0.5f), line);
            last = ImVec2(x, column.last);
        }
        const ImU32 faint = ImGui::GetColorU32(ImGuiCol_TextDisabled);
        char scale[32];
        std::snprintf(scale, sizeof scale, "%.4g", double(high));
        draw->AddText(ImVec2(origin.x + padding, origin.y), faint, scale);
        std::snprintf(scale, sizeof scale, "%.4g", double(low));
        draw->AddText(ImVec2(origin.x + padding, end.y - ImGui::GetTextLineHeight()), faint, scale);
    }

    if (shownIndex >= 0 && shownIndex < count)
    {
        const float x = std::floor(xOf(shownIndex)) + 0.5f;
        draw->AddLine(ImVec2(x, origin.y), ImVec2(x, end.y), IM_COL32(255, 255, 255, 200));
    }
    const int under = indexAt(ImGui::GetIO().MousePos.x);
    if (hovered && !held)
    {
        ImGui::SetTooltip("frame %d: %.6g %s", frames[size_t(under)].frame,
                          double(values[size_t(under)]), shown.unit);
    }
    return held ? frames[size_t(under)].frame : -1;
}

/// A combo of `series` (those `available` allows) and its plot; returns the frame to show or -1.
int SeriesPlot(const char* id, const std::vector<ShownSeries>& series, int& chosen,
               const PlotSamples& samples, int place, int shownIndex)
{
    chosen = std::clamp(chosen, 0, int(series.size()) - 1);
    ImGui::PushID(id);
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::BeginCombo("##series", series[size_t(chosen)].label.c_str()))
    {
        for (size_t i = 0; i < series.size(); ++i)
        {
            if (ImGui::Selectable(series[i].label.c_str(), int(i) == chosen))
            {
                chosen = int(i);
            }
        }
        ImGui::EndCombo();
    }
    const ShownSeries& shown = series[size_t(chosen)];
    if (shownIndex >= 0)
    {
        const PlotFrame& frame = samples.Frames()[size_t(shownIndex)];
        ImGui::Text("%.6g %s at frame %d", double(shown.series->value(frame, place)), shown.unit,
                    frame.frame);
    }
    const int frame = DrawPlot("##plot", samples, shown, place, shownIndex);
    ImGui::PopID();
    return frame;
}

template <size_t N> std::vector<ShownSeries> AllOf(const Series (&table)[N])
{
    std::vector<ShownSeries> series;
    for (const Series& row : table)
    {
        series.push_back({&row, row.label, row.unit});
    }
    return series;
}

/// The joint's series its type has, named as it names them.
std::vector<ShownSeries> JointSeriesOf(b2JointType type)
{
    const JointMeasures measures = JointMeasuresOf(type);
    std::vector<ShownSeries> series;
    for (size_t i = 0; i < std::size(k_jointSeries); ++i)
    {
        const Series& row = k_jointSeries[i];
        if (int(i) == k_jointMotorSeries)
        {
            if (measures.motor != nullptr)
            {
                series.push_back({&row, measures.motor, measures.motorUnit});
            }
        }
        else if (int(i) == k_jointPositionSeries)
        {
            if (measures.position != nullptr)
            {
                series.push_back({&row, measures.position, measures.positionUnit});
            }
        }
        else
        {
            series.push_back({&row, row.label, row.unit});
        }
    }
    return series;
}

int PlaceOf(const std::vector<const b2Body*>& bodies, const b2Body* body)
{
    const auto it = std::find(bodies.begin(), bodies.end(), body);
    return it != bodies.end() ? int(it - bodies.begin()) : -1;
}

/// "revolute to body 3 \"wheel\"" for the joint seen from `body`.
std::string JointTitle(b2Joint* joint, const b2Body* body)
{
    b2Body* other = joint->GetBodyA() == body ? joint->GetBodyB() : joint->GetBodyA();
    return std::string(JointKindText(joint)) + " to " + g_test->BodyTitle(other);
}

std::string NameOf(const std::string* name)
{
    return name != nullptr ? *name : std::string();
}

/// Writes the series of what is plotted beside the world; the status line says where or why not.
void WriteCsv(const PlotSelection& selection)
{
    const std::string path = NewFileBesideWorld(".csv");
    std::string error;
    if (WriteNewFile(path, PlotsCsv(ThePlotSamples(), selection), error))
    {
        ShowStatus("Plots written to " + path);
    }
    else
    {
        ShowStatus("Plots not written: " + error);
    }
}

} // namespace

void DrawPlotsSection()
{
    if (g_test == nullptr || !PanelSection("Plots", nullptr, false))
    {
        return;
    }
    const PlotSamples& samples = ThePlotSamples();
    const TimelineSpan span = GetTimelineSpan();
    const int shownIndex = samples.Frames().empty()
                               ? -1
                               : std::max(0, span.shown >= 0 ? samples.IndexAtOrBefore(span.shown)
                                                             : int(samples.Frames().size()) - 1);
    const b2World& world = *g_test->World();
    const b2Body* anchor = g_test->AnchorBody();
    b2Body* body = g_inspector.Selected();
    const std::vector<const b2Body*> bodies = PlotBodies(world, anchor);
    const int bodyPlace = body != nullptr ? PlaceOf(bodies, body) : -1;

    PlotSelection selection;
    int seek = -1;
    if (bodyPlace >= 0)
    {
        selection.body = bodyPlace;
        selection.bodyName = NameOf(g_test->Names().NameEntry(body));
        ImGui::TextUnformatted(g_test->BodyTitle(body).c_str());
        static const std::vector<ShownSeries> bodySeries = AllOf(k_bodySeries);
        seek = std::max(seek, SeriesPlot("body", bodySeries, s_state.bodySeries, samples, bodyPlace,
                                         shownIndex));

        // The body's joints, the one plotted chosen among them (the first at first).
        std::vector<b2Joint*> joints;
        for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
        {
            if (edge->other != anchor)
            {
                joints.insert(joints.begin(), edge->joint);
            }
        }
        const std::vector<const b2Joint*> places = PlotJoints(world, anchor);
        const auto placeOf = [&](const b2Joint* joint)
        { return int(std::find(places.begin(), places.end(), joint) - places.begin()); };
        b2Joint* chosen = nullptr;
        for (b2Joint* joint : joints)
        {
            if (s_state.jointOf == body && placeOf(joint) == s_state.joint)
            {
                chosen = joint;
            }
        }
        if (chosen == nullptr && !joints.empty())
        {
            chosen = joints.front();
        }
        if (chosen != nullptr)
        {
            ImGui::SetNextItemWidth(-FLT_MIN);
            if (ImGui::BeginCombo("##joint", ("joint: " + JointTitle(chosen, body)).c_str()))
            {
                for (b2Joint* joint : joints)
                {
                    ImGui::PushID(joint);
                    if (ImGui::Selectable(JointTitle(joint, body).c_str(), joint == chosen))
                    {
                        chosen = joint;
                    }
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            }
            s_state.joint = placeOf(chosen);
            s_state.jointOf = body;
            selection.joint = s_state.joint;
            selection.jointName = NameOf(g_test->Names().NameEntry(chosen));
            selection.jointType = chosen->GetType();
            seek = std::max(seek,
                            SeriesPlot("joint", JointSeriesOf(chosen->GetType()),
                                       s_state.jointSeries, samples, selection.joint, shownIndex));
        }
    }
    else
    {
        ImGui::TextDisabled("Ctrl + click a body to plot it");
    }
    ImGui::TextUnformatted("World");
    static const std::vector<ShownSeries> worldSeries = AllOf(k_worldSeries);
    seek = std::max(seek,
                    SeriesPlot("world", worldSeries, s_state.worldSeries, samples, 0, shownIndex));

    if (ImGui::Button("Write CSV", ImVec2(-FLT_MIN, 0.0f)))
    {
        WriteCsv(selection);
    }

    // A press or drag on a plot shows the frame under the pointer, once per frame it reaches.
    if (seek < 0)
    {
        s_state.seekingTo = -1;
    }
    else if (seek != s_state.seekingTo)
    {
        s_state.seekingTo = seek;
        SeekTimeline(seek);
    }
}
