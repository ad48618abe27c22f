// The control panel's layout helpers, for every part of the program that draws into the panel
// (the panel itself, the inspector's "Selected" section and any section added later):
//
// - PanelSection: a collapsible section header whose open state is kept by the section's name,
//   so that it stays as the user left it across selections, undo, test switches and whatever
//   else changes the ImGui ID stack or the widgets around it.
// - PanelFieldLabel: a label that is shown whole, beside its field where the row has room for
//   both, else on a line of its own above a field as wide as the row.
//
// They need ImGui's core only (no backend), so that code without a window can call them.

#ifndef PANEL_LAYOUT_H
#define PANEL_LAYOUT_H

#include <string>

/// Draws the header of the panel section `id` and returns whether the section is open, in which
/// case the caller draws the section's content below it. `label` is the header's text when it
/// is not `id` (it may change from frame to frame, for example with the selected body's name:
/// the section is still `id`). A section starts open (closed with `startOpen` false); a click on
/// its header closes or opens it, and that state is kept under `id` until ResetPanelSections.
bool PanelSection(const char* id, const char* label = nullptr, bool startOpen = true);
/// Whether section `id` is open (as PanelSection last left it; false for one not drawn yet).
bool PanelSectionOpen(const char* id);
/// Opens or closes section `id` as a click on its header would.
void SetPanelSectionOpen(const char* id, bool open);
/// Forgets every section's state: all start open again.
void ResetPanelSections();

/// The id to give the next widget so that its `label` shows whole. The widget's width is the
/// current item width (ImGui::CalcItemWidth); when the label does not fit after it in the rest
/// of the row, the label is drawn now as a line of text and the widget gets the row's whole
/// width. The id is label + "###" + label beside, "###" + label above: the same widget either
/// way, so that an edit goes on when the panel's width moves the label.
std::string PanelFieldLabel(const char* label);

#endif
