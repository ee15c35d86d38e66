// The receivers of the window's events, kept as a stack: a page that opens over the
// world (an addon page, the game-mode switcher) pushes its receiver and pops it when it
// closes, and touches no other. Each event goes to the top receiver first, which takes
// it or passes it down; a loss of focus goes to every one. The game's own layers are
// receivers too, pushed once and passing while closed: the input's state (Ctrl, Shift,
// the pointer) on top, the in-game menu above the title layer, above the chat, the
// container screen and the creative screen, above the game layer at the bottom, which
// turns the raw mouse motion into the look; the rank keeps every page above them and
// each in its fixed place whatever the order of the pushes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct FrameState;
struct WindowEvent;

enum class Routed : uint8_t { Passed, Taken };

// A higher rank lies above a lower; among equal ranks the later push lies above.
namespace receiver_rank {
inline constexpr uint8_t kGameLayer = 0, kTitle = 20, kInGameMenu = 30, kPage = 40;
// The screens over the world, between the game layer and the title layer.
inline constexpr uint8_t kCreativeScreen = 10, kContainerScreen = 11, kChat = 12;
// The game-mode switcher, while open: right over the game layer, under any screen a
// key opens over it.
inline constexpr uint8_t kSwitcher = 5;
}

struct InputReceiver {
    using Route = std::function<Routed(FrameState&, const WindowEvent&, uint64_t at_nanos)>;
    // Every receiver on the stack hears it and lets go of what it holds.
    using FocusLost = std::function<bool(FrameState&)>;

    uint8_t rank = receiver_rank::kPage;
    Route route{};  // Key, Char, the buttons and the wheel, with the time the event happened
    FocusLost focus_lost{};  // the window lost the focus; true: the receiver leaves. None: it stays
    uint32_t id = 0;  // given by the push, for the pop
};

struct ReceiverStack {
    std::vector<InputReceiver> receivers;  // bottom first
    uint32_t next_id = 1;
    // Pushes and pops asked for while an event is routed wait until it has been.
    bool routing = false;
    std::vector<InputReceiver> pending_pushes;
    std::vector<uint32_t> pending_pops;
};

// Returns the receiver's id.
uint32_t receiver_push(ReceiverStack& stack, InputReceiver receiver);
// Nothing when the id is not on the stack.
void receiver_pop(ReceiverStack& stack, uint32_t id);
// Top down until one takes the event.
Routed receivers_route(ReceiverStack& stack, FrameState& state, const WindowEvent& event, uint64_t at_nanos);
// Tells every receiver, top down; those that say so leave.
void receivers_focus_lost(ReceiverStack& stack, FrameState& state);

// The game's own layers (in input_routing.cpp).
ReceiverStack input_resident_receivers();
