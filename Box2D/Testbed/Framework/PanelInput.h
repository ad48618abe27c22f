// The control panel's input queue: what the window callbacks tell ImGui 1.86, replayed into it
// frame by frame.
//
// ImGui 1.86 reads io.MousePos, io.MouseDown and io.KeysDown once per frame, so a press and its
// release that arrive between the same two frames (a touchpad tap, a synthetic click, a fast
// key) would cancel out unseen, and a click followed at once by a move would land where the
// pointer went. What a backend call changes there is therefore queued as events and replayed at
// the start of each frame, as far as the frame can see them: up to the second change of the same
// key or button, or the first pointer move after a button change. Characters and the modifier
// keys (Ctrl, Shift, Alt) keep their place in the queue, so that a click replayed a frame later
// still sees the modifiers it came with; the wheel passes straight through.

#ifndef PANEL_INPUT_H
#define PANEL_INPUT_H

#include <imgui.h>

#include <vector>

class PanelInputQueue
{
public:
    /// Starts from io's pointer and modifiers as they are now (after the backends' set-up), nothing
    /// else held.
    void Start();

    /// Runs one backend call (any callable) on the latest input state and queues the changes it
    /// makes there to the pointer, buttons, keys and characters; io keeps the state replayed so
    /// far.
    template <typename Call> void Feed(Call call)
    {
        BeginCall();
        call();
        EndCall();
    }

    /// Replays into io the queued events that the coming frame can see.
    void Replay();

private:
    struct Event
    {
        enum Kind
        {
            e_position,
            e_down,
            e_character,
        };
        Kind kind;
        ImVec2 position;   ///< e_position
        bool* entry;       ///< e_down: the io.MouseDown, io.KeysDown or modifier entry
        bool down;         ///< e_down
        ImWchar character; ///< e_character
    };

    /// What io would hold with every queued event replayed (Latest), or what it holds (io's
    /// own, kept aside during a call).
    struct InputState
    {
        ImVec2 position;
        bool buttons[IM_ARRAYSIZE(ImGuiIO::MouseDown)];
        bool keys[IM_ARRAYSIZE(ImGuiIO::KeysDown)];
        bool modifiers[3]; ///< io.KeyCtrl, io.KeyShift, io.KeyAlt
    };
    /// io's modifier entries, in the order of InputState::modifiers.
    static bool* Modifier(ImGuiIO& io, int i);

    /// Puts the latest state into io for a backend call, keeping io's own aside.
    void BeginCall();
    /// Queues what the call changed and gives io its own state back.
    void EndCall();
    template <int N> void QueueDownChanges(bool (&latest)[N], bool (&now)[N]);

    std::vector<Event> m_queue;
    InputState m_latest{};
    InputState m_replayed{}; ///< io's own state during a call
    int m_characters = 0;    ///< io's queued characters before the call
};

#endif
