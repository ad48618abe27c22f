/*
 * Draws the panel in one of three ways, as m_reuse decides: from the stored picture plus what lies
 * outside it, in full with a copy stored afterwards, or simply in full.
 */
#include "PanelPicture.h"

#include <backends/imgui_impl_opengl2.h>

namespace
{

/// The framebuffer row of the region's lowest pixel row (OpenGL counts from the bottom).
int BottomRow(const PixelRect& region, int windowHeight)
{
    // In a window 720 high, a region with y 100 and height 200 starts at row 420.
    return windowHeight - (region.y + region.height);
}

} // namespace

void PanelPicture::Draw(ImDrawData* data, const PixelRect& region, int windowHeight)
{
    DrawLeadingSolidsUntextured(data, ImGui::GetFontTexUvWhitePixel(), m_solidCommands);
    if (!m_picture.Supported())
    {
        ImGui_ImplOpenGL2_RenderDrawData(data);
        return;
    }
    switch (m_reuse.Decide(*data, region))
    {
    case PanelPictureReuse::e_reuse:
        m_picture.Copy(region.x, BottomRow(region, windowHeight));
        KeepOnlyOutside(data, region, m_outsideCommands);
        ImGui_ImplOpenGL2_RenderDrawData(data);
        break;
    case PanelPictureReuse::e_drawAndStore:
        ImGui_ImplOpenGL2_RenderDrawData(data);
        if (!m_picture.Store(region.x, BottomRow(region, windowHeight), region.width,
                             region.height))
        {
            // Without a stored picture the next frame must not be told to reuse one.
            m_reuse.Forget();
        }
        break;
    case PanelPictureReuse::e_draw:
        ImGui_ImplOpenGL2_RenderDrawData(data);
        break;
    }
}
