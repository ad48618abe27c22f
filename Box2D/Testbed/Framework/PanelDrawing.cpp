#include "PanelDrawing.h"

#include <GL/gl.h>

namespace
{

void DisableTexture(const ImDrawList*, const ImDrawCmd*)
{
    glDisable(GL_TEXTURE_2D);
}

void EnableTexture(const ImDrawList*, const ImDrawCmd*)
{
    glEnable(GL_TEXTURE_2D);
}

} // namespace

unsigned LeadingSolidIndices(const ImDrawList& list, const ImDrawCmd& command, ImVec2 whitePixel)
{
    unsigned count = 0;
    while (count < command.ElemCount)
    {
        const ImDrawVert& vertex =
            list.VtxBuffer[command.VtxOffset + list.IdxBuffer[command.IdxOffset + count]];
        if (vertex.uv.x != whitePixel.x || vertex.uv.y != whitePixel.y)
        {
            break;
        }
        ++count;
    }
    return count - count % 3;
}

void DrawLeadingSolidsUntextured(ImDrawData* data, ImVec2 whitePixel)
{
    static ImVector<ImDrawCmd> s_commands; // swapped with each list's, so buffers are reused
    for (int n = 0; n < data->CmdListsCount; ++n)
    {
        ImDrawList* list = data->CmdLists[n];
        s_commands.resize(0);
        for (const ImDrawCmd& command : list->CmdBuffer)
        {
            const unsigned solid = command.UserCallback == nullptr
                                       ? LeadingSolidIndices(*list, command, whitePixel)
                                       : 0;
            if (solid == 0)
            {
                s_commands.push_back(command);
                continue;
            }
            ImDrawCmd part = command;
            part.ElemCount = 0;
            part.UserCallback = DisableTexture;
            s_commands.push_back(part);
            part = command;
            part.ElemCount = solid;
            s_commands.push_back(part);
            part.ElemCount = 0;
            part.UserCallback = EnableTexture;
            s_commands.push_back(part);
            if (solid < command.ElemCount)
            {
                part = command;
                part.IdxOffset += solid;
                part.ElemCount -= solid;
                s_commands.push_back(part);
            }
        }
        list->CmdBuffer.swap(s_commands);
    }
}
