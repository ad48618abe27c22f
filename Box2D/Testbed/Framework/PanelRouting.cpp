/*
 * Decides whether an input event stays with the panel, remembering where the press of a key or
 * button went so that its release follows it.
 */
#include "PanelRouting.h"

#include "Shell.h"

#include <GL/freeglut.h>

bool PanelRouting::IsOverPanel(int x)
{
    return x >= PanelArea(g_windowWidth, g_windowHeight).x;
}

bool PanelRouting::KeepKey(unsigned char key, bool panelHasKeyboard)
{
    m_keyOwners[key] = panelHasKeyboard ? KeyOwner::e_panel : KeyOwner::e_shell;
    return panelHasKeyboard;
}

bool PanelRouting::KeepKeyUp(unsigned char key, bool panelHasKeyboard)
{
    const KeyOwner owner = m_keyOwners[key];
    m_keyOwners[key] = KeyOwner::e_none;
    return owner == KeyOwner::e_none ? panelHasKeyboard : owner == KeyOwner::e_panel;
}

bool PanelRouting::KeepMouseButton(int button, int state, int x)
{
    // A shift by a negative count, or by 32 on a 32-bit unsigned, is undefined.
    if (button < 0 || button >= 32)
    {
        return true;
    }
    const unsigned bit = 1u << button;
    if (state == GLUT_DOWN)
    {
        if (IsOverPanel(x))
        {
            return true;
        }
        m_shellButtons |= bit;
        return false;
    }
    // Read before the bit is cleared: a release without a shell press stays with the panel.
    const bool shellOwned = (m_shellButtons & bit) != 0;
    m_shellButtons &= ~bit;
    return !shellOwned;
}
