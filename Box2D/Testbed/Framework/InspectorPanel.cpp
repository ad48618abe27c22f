// The panel's "Selected" section: the selected body, its fixtures and its joints, each field a
// widget bound to a copy of its value that goes back through the inspector when it changes.

#include "Inspector.h"
#include "Recording.h"
#include "Shell.h"

#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

const char* const k_typeNames[] = {"static", "kinematic", "dynamic"};

/// Pixels of a widget in this section; the rest of the row is its label.
constexpr float k_fieldWidth = 120.0f;
/// Change of a dragged number per pixel of mouse motion.
constexpr float k_dragSpeed = 0.01f;

/// Draws one field's widget; returns true with `value` changed by the user.
template <typename Object> bool FieldWidget(const Field<Object>& field, b2Vec2& value)
{
    switch (field.kind)
    {
    case FieldKind::e_number:
        return ImGui::DragFloat(field.label, &value.x, k_dragSpeed, field.low, field.high, "%.6g",
                                ImGuiSliderFlags_AlwaysClamp);
    case FieldKind::e_vector:
        return ImGui::DragFloat2(field.label, &value.x, k_dragSpeed, field.low, field.high, "%.6g",
                                 ImGuiSliderFlags_AlwaysClamp);
    case FieldKind::e_flag:
    {
        bool on = value.x != 0.0f;
        const bool changed = ImGui::Checkbox(field.label, &on);
        value.x = on ? 1.0f : 0.0f;
        return changed;
    }
    case FieldKind::e_bits:
    {
        ImU16 bits = ImU16(value.x);
        const bool changed =
            ImGui::InputScalar(field.label, ImGuiDataType_U16, &bits, nullptr, nullptr, "%04X",
                               ImGuiInputTextFlags_CharsHexadecimal);
        value.x = float(bits);
        return changed;
    }
    }
    return false;
}

// Every edit is journalled as a line of the run ("edit body X Y LABEL", "edit fixture 1 X Y
// LABEL", "name joint 0 NAME", ...), the fixture or joint by its place in the selected body's
// lists, so that a recorded run replays it.

/// "body", "fixture N" or "joint N": where the object is, from the selected body.
std::string Place(b2Body*)
{
    return "body";
}

std::string Place(b2Fixture* fixture)
{
    int index = 0;
    for (b2Fixture* f = fixture->GetBody()->GetFixtureList(); f != nullptr && f != fixture;
         f = f->GetNext())
    {
        ++index;
    }
    return "fixture " + std::to_string(index);
}

std::string Place(b2Joint* joint)
{
    int index = 0;
    for (b2JointEdge* edge = g_inspector.Selected()->GetJointList(); edge != nullptr;
         edge = edge->next, ++index)
    {
        if (edge->joint == joint)
        {
            break;
        }
    }
    return "joint " + std::to_string(index);
}

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

template <typename Object, typename FieldType>
void SetField(Object* object, const FieldType& field, const b2Vec2& value)
{
    JournalEvent("edit " + Place(object) + " " + Number(value.x) + " " + Number(value.y) + " " +
                 field.label);
    g_inspector.Set(g_test, object, field, value);
}

template <typename Object> void Rename(Object* object, const std::string& name)
{
    JournalEvent("name " + Place(object) + (name.empty() ? "" : " " + name));
    g_inspector.SetName(g_test, object, name);
}

template <typename Object, typename Fields> void DrawFields(Object* object, const Fields& fields)
{
    for (const auto& field : fields)
    {
        b2Vec2 value = field.get(object);
        if (FieldWidget(field, value))
        {
            SetField(object, field, value);
        }
    }
}

/// A text field for the object's name in the test's registry.
template <typename Object>
void NameField(Object* object, const std::map<Object*, std::string>& names)
{
    char buffer[128] = "";
    const auto it = names.find(object);
    if (it != names.end())
    {
        std::snprintf(buffer, sizeof(buffer), "%s", it->second.c_str());
    }
    if (ImGui::InputText("Name", buffer, sizeof(buffer)))
    {
        Rename(object, buffer);
    }
}

/// "name" or "body N", N the body's place in the world's list (the test's anchor left out).
std::string BodyLabel(b2Body* body)
{
    const auto& names = g_test->Names().m_bodyNames;
    if (const auto it = names.find(body); it != names.end())
    {
        return '"' + it->second + '"';
    }
    int place = 0;
    for (b2Body* b = g_test->World()->GetBodyList(); b != nullptr && b != body; b = b->GetNext())
    {
        place += b == g_test->AnchorBody() ? 0 : 1;
    }
    return "body " + std::to_string(place);
}

} // namespace

void DrawSelectedSection()
{
    b2Body* body = g_inspector.Selected();
    if (body == nullptr)
    {
        return;
    }
    ImGui::Separator();
    ImGui::Text("Selected: %s", BodyLabel(body).c_str());
    ImGui::PushItemWidth(k_fieldWidth);
    ImGui::PushID(body);
    NameField(body, g_test->Names().m_bodyNames);

    int type = int(body->GetType());
    const bool typeFixed = !TypeChangeAllowed(body);
    ImGui::BeginDisabled(typeFixed);
    if (ImGui::Combo("Type", &type, k_typeNames, IM_ARRAYSIZE(k_typeNames)))
    {
        JournalEvent("edit type " + std::to_string(type));
        g_inspector.SetType(g_test, body, b2BodyType(type));
    }
    ImGui::EndDisabled();
    if (typeFixed)
    {
        ImGui::TextDisabled("(a gear's body stays dynamic)");
    }
    DrawFields(body, BodyFields());

    b2MassData mass;
    body->GetMassData(&mass);
    ImGui::Text("Mass %.6g kg", double(mass.mass));
    ImGui::Text("Inertia %.6g kg m^2", double(body->GetInertia()));
    if (MassFromMassData(body))
    {
        ImGui::TextDisabled("(from the document's mass data)");
    }

    int index = 0;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
         fixture = fixture->GetNext(), ++index)
    {
        ImGui::PushID(fixture);
        if (ImGui::TreeNode("fixture", "Fixture %d: %s", index, ShapeSummary(fixture).c_str()))
        {
            NameField(fixture, g_test->Names().m_fixtureNames);
            DrawFields(fixture, FixtureFields());
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        b2Joint* joint = edge->joint;
        ImGui::PushID(joint);
        if (ImGui::TreeNode("joint", "Joint: %s to %s", JointKindName(joint),
                            BodyLabel(edge->other).c_str()))
        {
            NameField(joint, g_test->Names().m_jointNames);
            DrawFields(joint, JointFields(joint));
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    ImGui::PopID();
    ImGui::PopItemWidth();
    if (!ImGui::IsAnyItemActive() && g_inspector.EditOpen())
    {
        JournalEvent("edit end");
        g_inspector.EndEdit(); // a drag or a typed name ends: the next change is a new step
    }
}

namespace
{

template <typename Object, typename Fields>
bool ReplayField(Object* object, const Fields& fields, const std::string& label, const b2Vec2& v)
{
    for (const auto& field : fields)
    {
        if (label == field.label)
        {
            g_inspector.Set(g_test, object, field, v);
            return true;
        }
    }
    return false;
}

} // namespace

bool ReplaySelectedEdit(const std::vector<std::string>& t, const std::string& line)
{
    JournalEvent(line);
    b2Body* body = g_inspector.Selected();
    if (t.size() == 2 && t[0] == "edit" && t[1] == "end")
    {
        g_inspector.EndEdit();
        return true;
    }
    if (body == nullptr || t.size() < 2)
    {
        return false;
    }
    if (t[0] == "edit" && t[1] == "type")
    {
        const int type = t.size() == 3 ? std::atoi(t[2].c_str()) : -1;
        if (type < 0 || type > 2)
        {
            return false;
        }
        g_inspector.SetType(g_test, body, b2BodyType(type));
        return true;
    }
    // Which object: the body, or the selected body's fixture or joint at an index.
    const bool onBody = t[1] == "body";
    const int index = onBody || t.size() < 3 ? 0 : std::atoi(t[2].c_str());
    b2Fixture* fixture = nullptr;
    b2Joint* joint = nullptr;
    if (t[1] == "fixture")
    {
        fixture = body->GetFixtureList();
        for (int i = 0; fixture != nullptr && i < index; ++i)
        {
            fixture = fixture->GetNext();
        }
    }
    else if (t[1] == "joint")
    {
        b2JointEdge* edge = body->GetJointList();
        for (int i = 0; edge != nullptr && i < index; ++i)
        {
            edge = edge->next;
        }
        joint = edge != nullptr ? edge->joint : nullptr;
    }
    if (!onBody && fixture == nullptr && joint == nullptr)
    {
        return false;
    }
    const int placeTokens = onBody ? 2 : 3;
    if (t[0] == "name")
    {
        const std::string name = RestAfter(line, placeTokens);
        onBody               ? g_inspector.SetName(g_test, body, name)
        : fixture != nullptr ? g_inspector.SetName(g_test, fixture, name)
                             : g_inspector.SetName(g_test, joint, name);
        return true;
    }
    if (int(t.size()) < placeTokens + 3)
    {
        return false;
    }
    const b2Vec2 value(std::strtof(t[size_t(placeTokens)].c_str(), nullptr),
                       std::strtof(t[size_t(placeTokens) + 1].c_str(), nullptr));
    const std::string label = RestAfter(line, placeTokens + 2);
    if (onBody)
    {
        return ReplayField(body, BodyFields(), label, value);
    }
    if (fixture != nullptr)
    {
        return ReplayField(fixture, FixtureFields(), label, value);
    }
    return ReplayField(joint, JointFields(joint), label, value);
}
