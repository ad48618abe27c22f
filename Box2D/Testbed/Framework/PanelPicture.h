// The control panel's picture cache: the panel's region of the framebuffer, stored on a frame
// that draws it and copied back on frames that would draw exactly the same.

#ifndef PANEL_PICTURE_H
#define PANEL_PICTURE_H

#include "FramebufferPicture.h"
#include "PanelDrawing.h"

#include <imgui.h>

/// Draws the panel from ImGui's draw data, with its stored picture where it can: the region's
/// pixels, read from the framebuffer after the panel is drawn and copied back on frames that
/// would draw the same (PanelPictureReuse decides which). Without non-power-of-two textures
/// (OpenGL before 2.0) or without a context, the panel is simply drawn each frame. It owns every
/// buffer this takes, kept from frame to frame.
class PanelPicture
{
public:
    /// Draws `data` (ImGui's final draw data of the frame; its solid triangles are split off
    /// to be drawn untextured) with `region` as the panel's region: rasterised by ImGui's
    /// OpenGL2 backend, or the stored picture and what the data draws outside the region.
    /// `windowHeight`: the main window's height, pixels.
    ///
    /// The picture holds only while nothing but the cleared framebuffer lies under the region
    /// when the panel is drawn: the frame draws the scene scissored to its viewport, left of
    /// the region (PanelArea and RunFrame in Shell.h).
    void Draw(ImDrawData* data, const PixelRect& region, int windowHeight);

private:
    PanelPictureReuse m_reuse;
    FramebufferPicture m_picture;
    DrawCommands m_solidCommands;   ///< DrawLeadingSolidsUntextured's buffer
    DrawCommands m_outsideCommands; ///< KeepOnlyOutside's buffer
};

#endif
