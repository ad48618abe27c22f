// The control panel: a Dear ImGui window docked at the main window's right edge, drawn every
// frame from the live variables it edits (g_testSelection, g_settings, g_panelHertz).
//
// Every input callback of the main window passes its event here first. The panel always sees
// the event (through ImGui's GLUT backend, queued by PanelInput.h) and answers whether it keeps
// it (PanelRouting.h): mouse events over the panel, and keys while a panel field has the
// keyboard, stay with the panel; everything else goes on to the shell.

#ifndef PANEL_H
#define PANEL_H

/// One button below the "Draw" group. `callback` gets the button's control id, as GLUI's
/// button callbacks do; every button here has id 0, and "Quit" ends the process with exit
/// status 0, that same value (OnQuit in Main.cpp).
struct PanelButton
{
    const char* label;
    void (*callback)(int id);
};

/// Sets up ImGui and its GLUT and OpenGL2 backends for the current window. `buttons` must stay
/// valid for the life of the program.
void PanelCreate(const PanelButton* buttons, int buttonCount);
/// Puts what the panel's input and edits left (queued input, which side holds each key and
/// button, the list's filter and scroll) back as PanelCreate leaves it; keeps the buttons and
/// the panel's GL objects.
void ResetPanelState();
/// Draws the panel over the frame; buttons run their callbacks from here.
void PanelDraw();

void PanelResize(int width, int height);
/// Each returns true when the panel keeps the event from the shell.
bool PanelKey(unsigned char key, int x, int y);
bool PanelKeyUp(unsigned char key, int x, int y);
bool PanelSpecialKey(int key, int x, int y);
void PanelSpecialKeyUp(int key, int x, int y);
bool PanelMouseButton(int button, int state, int x, int y);
bool PanelMouseMotion(int x, int y);
void PanelPassiveMotion(int x, int y);
/// The pointer entered (GLUT_ENTERED) or left (GLUT_LEFT) the window: once it left, no control
/// is hovered.
void PanelEntry(int state);
bool PanelMouseWheel(int wheel, int direction, int x, int y);

#endif
