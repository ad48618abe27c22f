// What the control panel does to ImGui's draw data before ImGui's OpenGL2 backend draws it,
// kept apart from the panel so that it can be tested without a window.
//
// A software renderer spends most of the panel's cost on texture fetches: ImGui draws
// everything with its font texture bound, its solid shapes included, which sample the atlas's
// white texel. The step below spares fetches without changing a pixel.

#ifndef PANEL_DRAWING_H
#define PANEL_DRAWING_H

#include <imgui.h>

/// Number of leading indices of `command` whose triangles sample only `whitePixel` (the
/// atlas's white texel, ImGui::GetFontTexUvWhitePixel()); whole triangles only.
unsigned LeadingSolidIndices(const ImDrawList& list, const ImDrawCmd& command, ImVec2 whitePixel);

/// Splits off the solid triangles at the start of each draw command of `data` (a window's
/// background comes first in its list) and has them drawn with texturing off, between two
/// callback commands that turn GL_TEXTURE_2D off and on again. Texturing multiplies by the
/// white texel's 1.0, so the colours stay exact; the triangles keep their order.
void DrawLeadingSolidsUntextured(ImDrawData* data, ImVec2 whitePixel);

#endif
