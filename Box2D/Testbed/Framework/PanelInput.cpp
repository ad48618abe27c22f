/*
 * Each backend call becomes a diff. BeginCall swaps m_latest into io, the call edits io in place,
 * and EndCall queues what differs from m_latest, then swaps io's own state back. Replay later
 * applies events from the front of the queue and leaves the rest for later frames. BeginCall and
 * EndCall must run as a pair, since m_replayed and m_characters hold io's state only between them.
 */
#include "PanelInput.h"

#include <algorithm>
#include <cstring>
#include <iterator>

void PanelInputQueue::Start()
{
    ImGuiIO& io = ImGui::GetIO();
    m_latest.position = io.MousePos;
    for (int i = 0; i < IM_ARRAYSIZE(m_latest.modifiers); ++i)
    {
        m_latest.modifiers[i] = *Modifier(io, i);
    }
}

template <int N> void PanelInputQueue::QueueDownChanges(bool (&latest)[N], bool (&now)[N])
{
    for (int i = 0; i < N; ++i)
    {
        if (latest[i] != now[i])
        {
            // The event keeps the address of io's own entry, so Replay can write through it and
            // recognise a second change of the same entry.
            m_queue.push_back({Event::e_down, ImVec2(), &now[i], now[i], 0});
            latest[i] = now[i];
        }
    }
}

bool* PanelInputQueue::Modifier(ImGuiIO& io, int i)
{
    bool* const entries[] = {&io.KeyCtrl, &io.KeyShift, &io.KeyAlt};
    return entries[i];
}

void PanelInputQueue::BeginCall()
{
    ImGuiIO& io = ImGui::GetIO();
    m_replayed.position = io.MousePos;
    std::memcpy(m_replayed.buttons, io.MouseDown, sizeof(m_replayed.buttons));
    std::memcpy(m_replayed.keys, io.KeysDown, sizeof(m_replayed.keys));
    io.MousePos = m_latest.position;
    std::memcpy(io.MouseDown, m_latest.buttons, sizeof(m_latest.buttons));
    std::memcpy(io.KeysDown, m_latest.keys, sizeof(m_latest.keys));
    for (int i = 0; i < IM_ARRAYSIZE(m_latest.modifiers); ++i)
    {
        m_replayed.modifiers[i] = *Modifier(io, i);
        *Modifier(io, i) = m_latest.modifiers[i];
    }
    // Characters already waiting in io lie below this index; those the call adds lie from it on.
    m_characters = io.InputQueueCharacters.Size;
}

void PanelInputQueue::EndCall()
{
    ImGuiIO& io = ImGui::GetIO();
    for (int i = m_characters; i < io.InputQueueCharacters.Size; ++i)
    {
        m_queue.push_back(
            {Event::e_character, ImVec2(), nullptr, false, io.InputQueueCharacters[i]});
    }
    // Cuts off only the call's characters, which Replay adds again in their turn; earlier ones
    // stay for the coming frame.
    io.InputQueueCharacters.resize(m_characters);
    if (io.MousePos.x != m_latest.position.x || io.MousePos.y != m_latest.position.y)
    {
        // Moves in a row collapse into the last one, so the queue stays short while the pointer
        // moves faster than frames are drawn.
        if (!m_queue.empty() && m_queue.back().kind == Event::e_position)
        {
            m_queue.back().position = io.MousePos;
        }
        else
        {
            m_queue.push_back({Event::e_position, io.MousePos, nullptr, false, 0});
        }
        m_latest.position = io.MousePos;
    }
    QueueDownChanges(m_latest.buttons, io.MouseDown);
    QueueDownChanges(m_latest.keys, io.KeysDown);
    for (int i = 0; i < IM_ARRAYSIZE(m_latest.modifiers); ++i)
    {
        bool* entry = Modifier(io, i);
        if (*entry != m_latest.modifiers[i])
        {
            m_queue.push_back({Event::e_down, ImVec2(), entry, *entry, 0});
            m_latest.modifiers[i] = *entry;
        }
        *entry = m_replayed.modifiers[i];
    }

    // Restored last, because the comparisons above read what the call left in io.
    io.MousePos = m_replayed.position;
    std::memcpy(io.MouseDown, m_replayed.buttons, sizeof(m_replayed.buttons));
    std::memcpy(io.KeysDown, m_replayed.keys, sizeof(m_replayed.keys));
}

// With move, press, release queued, one frame takes the move and the press and stops at the
// release, which the next frame takes first. Both stop tests start clear, so a non-empty queue
// always shrinks by at least one event.
void PanelInputQueue::Replay()
{
    ImGuiIO& io = ImGui::GetIO();
    std::vector<const bool*> changed;
    bool buttonChanged = false;
    size_t replayed = 0;
    for (; replayed < m_queue.size(); ++replayed)
    {
        const Event& event = m_queue[replayed];
        if (event.kind == Event::e_position)
        {
            if (buttonChanged)
            {
                break;
            }
            io.MousePos = event.position;
        }
        else if (event.kind == Event::e_down)
        {
            if (std::find(changed.begin(), changed.end(), event.entry) != changed.end())
            {
                break;
            }
            *event.entry = event.down;
            changed.push_back(event.entry);
            // Tells mouse buttons from keys and modifiers by address; a key change does not hold
            // back a later move.
            buttonChanged = buttonChanged || (event.entry >= std::begin(io.MouseDown) &&
                                              event.entry < std::end(io.MouseDown));
        }
        else
        {
            io.AddInputCharacter(event.character);
        }
    }
    // The event that stopped the loop is not counted, so it stays at the front.
    m_queue.erase(m_queue.begin(), m_queue.begin() + replayed);
}
