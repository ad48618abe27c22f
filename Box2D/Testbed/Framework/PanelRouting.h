// Who gets each input event of the main window: the control panel or the shell. The panel sees
// every event; these rules say whether it keeps the event from the shell.
//
// - Mouse events over the panel stay with it; a drag that starts in the scene stays with the
//   scene even over the panel, until its button is released.
// - Keys stay with the panel while one of its fields has the keyboard; a key's release goes to
//   the side its press went to.
// - The wheel goes where the pointer is.

#ifndef PANEL_ROUTING_H
#define PANEL_ROUTING_H

class PanelRouting
{
public:
    /// Whether the panel keeps a key press; `panelHasKeyboard`: a panel field has the keyboard
    /// after ImGui saw the press.
    bool KeepKey(unsigned char key, bool panelHasKeyboard);
    /// Whether the panel keeps a key release: the side that got its press gets it; a release
    /// without a press seen goes to the panel while a field has the keyboard.
    bool KeepKeyUp(unsigned char key, bool panelHasKeyboard);
    /// Whether the panel keeps a special key (a special key's press alone reaches the shell).
    bool KeepSpecialKey(bool panelHasKeyboard) const { return panelHasKeyboard; }
    /// Whether the panel keeps a press or release (GLUT_DOWN, else up) of GLUT mouse button
    /// `button` at window x `x`. Buttons outside 0 to 31 stay with the panel.
    bool KeepMouseButton(int button, int state, int x);
    /// Whether the panel keeps a motion with a button held: unless a press that went to the
    /// shell is still held.
    bool KeepMouseMotion() const { return m_shellButtons == 0; }
    /// Whether the panel keeps a wheel notch at window x `x`.
    bool KeepMouseWheel(int x) const { return IsOverPanel(x); }

    /// Whether window x `x` lies over the panel, right of the scene's viewport.
    static bool IsOverPanel(int x);

private:
    /// Which side a key press went to, so that its release goes to the same side.
    enum class KeyOwner : unsigned char
    {
        e_none,
        e_shell,
        e_panel,
    };
    KeyOwner m_keyOwners[256] = {};
    /// Bit b: the press of GLUT mouse button b went to the shell, and the button is still held.
    unsigned m_shellButtons = 0;
};

#endif
