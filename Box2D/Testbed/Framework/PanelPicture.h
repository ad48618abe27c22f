// The control panel's picture cache: the panel's region of the framebuffer, stored on a frame
// that draws it and copied back on frames that would draw exactly the same.

#ifndef PANEL_PICTURE_H
#define PANEL_PICTURE_H

#include "FramebufferPicture.h"
#include "PanelDrawing.h"

#include <imgui.h>

/// The panel's stored picture: the region's pixels, read from the framebuffer after the panel is
/// drawn and copied back on frames that would draw the same (PanelPictureReuse decides which).
/// Without non-power-of-two textures (OpenGL before 2.0) or without a context, the panel is
/// simply drawn each frame.
class PanelPicture
{
public:
    /// Draws `data` (ImGui's final draw data of the frame) with `region` as the panel's region:
    /// rasterised by ImGui's OpenGL2 backend, or the stored picture and what the data draws
    /// outside the region. `windowHeight`: the main window's height, pixels.
    void Draw(ImDrawData* data, const PixelRect& region, int windowHeight);

private:
    PanelPictureReuse m_reuse;
    FramebufferPicture m_picture;
};

#endif
