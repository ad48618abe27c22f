// The panel's "Selected" section: the selected body, its fixtures and its joints, each field a
// widget bound to a copy of its value that goes back through the inspector when it changes.

#include "Inspector.h"
#include "PanelLayout.h"
#include "Shell.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

const char* const k_typeNames[] = {"static", "kinematic", "dynamic"};

/// Pixels of a number's widget in this section, and of a vector's two; the rest of the row is
/// the label's, or the label goes above where it does not fit (PanelFieldLabel).
constexpr float k_fieldWidth = 90.0f;
constexpr float k_vectorFieldWidth = 150.0f;
/// Change of a dragged number per pixel of mouse motion.
constexpr float k_dragSpeed = 0.01f;

/// Draws one field's widget; returns true with `value` changed by the user.
template <typename Object> bool FieldWidget(const Field<Object>& field, FieldValue& value)
{
    switch (field.kind)
    {
    case FieldKind::e_number:
    {
        float number = AsNumber(value);
        const bool changed = ImGui::DragFloat(PanelFieldLabel(field.label).c_str(), &number,
                                              k_dragSpeed, float(field.low), float(field.high),
                                              "%.6g", ImGuiSliderFlags_AlwaysClamp);
        value = number;
        return changed;
    }
    case FieldKind::e_vector:
    {
        b2Vec2 vector = AsVector(value);
        ImGui::SetNextItemWidth(k_vectorFieldWidth);
        const bool changed = ImGui::DragFloat2(PanelFieldLabel(field.label).c_str(), &vector.x,
                                               k_dragSpeed, float(field.low), float(field.high),
                                               "%.6g", ImGuiSliderFlags_AlwaysClamp);
        value = vector;
        return changed;
    }
    case FieldKind::e_flag:
    {
        bool on = AsFlag(value);
        const bool changed = ImGui::Checkbox(field.label, &on);
        value = on;
        return changed;
    }
    case FieldKind::e_integer:
    {
        ImS64 integer = AsInteger(value);
        const bool changed =
            ImGui::InputScalar(PanelFieldLabel(field.label).c_str(), ImGuiDataType_S64, &integer);
        value = int64_t(integer);
        return changed;
    }
    case FieldKind::e_bits:
    {
        ImU64 bits = ImU64(AsInteger(value));
        const bool changed =
            ImGui::InputScalar(PanelFieldLabel(field.label).c_str(), ImGuiDataType_U64, &bits,
                               nullptr, nullptr, "%04llX", ImGuiInputTextFlags_CharsHexadecimal);
        value = int64_t(bits);
        return changed;
    }
    }
    return false;
}

/// The widgets of `fields`; a change goes out as the edit event that `event` makes.
template <typename Object>
void DrawFields(Object* object, const std::vector<Field<Object>>& fields,
                std::string (*event)(Test*, Object*, size_t, const FieldValue&))
{
    ImGui::BeginDisabled(g_test->ReadOnly());
    for (size_t i = 0; i < fields.size(); ++i)
    {
        FieldValue value = fields[i].get(object);
        if (FieldWidget(fields[i], value))
        {
            HandleInspectorEvent(event(g_test, object, i, value));
        }
    }
    ImGui::EndDisabled();
}

/// A text field for the object's name in the test's registry, of any length; `event` makes the
/// edit's event.
template <typename Object>
void NameField(Object* object, std::string (*event)(Test*, Object*, const std::string&))
{
    const std::string* entry = g_test->Names().NameEntry(object);
    std::string name = entry != nullptr ? *entry : std::string();
    ImGui::BeginDisabled(g_test->ReadOnly());
    if (ImGui::InputText("Name", &name))
    {
        HandleInspectorEvent(event(g_test, object, name));
    }
    ImGui::EndDisabled();
}

/// Once no widget is active, a drag or a typed name has ended: the next change is a new step.
void EndFinishedEdit()
{
    if (!ImGui::IsAnyItemActive() && g_inspector.EditOpen())
    {
        HandleInspectorEvent(EndEditEvent());
    }
}

} // namespace

void DrawSelectedSection()
{
    b2Body* body = g_inspector.Selected();
    if (body == nullptr)
    {
        return;
    }
    const std::string title = "Selected: " + g_test->BodyTitle(body);
    if (!PanelSection("Selected", title.c_str()))
    {
        EndFinishedEdit();
        return;
    }
    if (const size_t others = g_inspector.Selection().size() - 1; others > 0)
    {
        // The fields below are the first body's; moves, turns, deletes and copies take all.
        ImGui::TextDisabled("and %zu more bod%s", others, others == 1 ? "y" : "ies");
    }
    ImGui::PushItemWidth(k_fieldWidth);
    ImGui::PushID(body);
    NameField(body, BodyNameEvent);

    int type = int(body->GetType());
    const bool typeFixed = !TypeChangeAllowed(body);
    ImGui::BeginDisabled(typeFixed || g_test->ReadOnly());
    if (ImGui::Combo("Type", &type, k_typeNames, IM_ARRAYSIZE(k_typeNames)))
    {
        HandleInspectorEvent(TypeEditEvent(g_test, body, b2BodyType(type)));
    }
    ImGui::EndDisabled();
    if (typeFixed)
    {
        ImGui::TextDisabled("(a gear's body stays dynamic)");
    }
    DrawFields(body, BodyFields(), BodyEditEvent);

    b2MassData mass;
    body->GetMassData(&mass);
    ImGui::Text("Mass %.6g kg", double(mass.mass));
    ImGui::Text("Inertia %.6g kg m^2", double(body->GetInertia()));
    if (MassFromMassData(body))
    {
        ImGui::TextDisabled("(from the document's mass data)");
    }

    // In the order a saved file has them, oldest first; Box2D lists them newest first.
    std::vector<b2Fixture*> fixtures;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
         fixture = fixture->GetNext())
    {
        fixtures.insert(fixtures.begin(), fixture);
    }
    for (size_t index = 0; index < fixtures.size(); ++index)
    {
        b2Fixture* fixture = fixtures[index];
        ImGui::PushID(fixture);
        if (ImGui::TreeNode("fixture", "Fixture %zu: %s", index, ShapeSummary(fixture).c_str()))
        {
            NameField(fixture, FixtureNameEvent);
            DrawFields(fixture, FixtureFields(), FixtureEditEvent);
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        b2Joint* joint = edge->joint;
        ImGui::PushID(joint);
        if (ImGui::TreeNode("joint", "Joint: %s to %s", JointKindText(joint),
                            g_test->BodyTitle(edge->other).c_str()))
        {
            // The selected joint shows its anchors as handles (and is what plots follow).
            bool selected = g_inspector.SelectedJoint() == joint;
            if (ImGui::Checkbox("Selected joint", &selected))
            {
                HandleInspectorEvent(JointSelectEvent(g_test, selected ? joint : nullptr));
            }
            NameField(joint, JointNameEvent);
            DrawFields(joint, JointFields(joint), JointEditEvent);
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    ImGui::PopID();
    ImGui::PopItemWidth();
    EndFinishedEdit();
}
