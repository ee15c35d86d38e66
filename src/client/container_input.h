// The open container screen's share of the window events: presses start clicks and
// drags over the slots, moves grow a drag, releases end it, and the keys swap, drop
// and close. What the clicks want sent waits in the frame's click queue.
#pragma once

#include <cstdint>

#include "client/input_contexts.h"

// The player closes the screen: the caller closes it and tells the server
// (client/container_apply.h), after the press or key's own effects.
enum class ContainerClose : uint8_t { Stay, Close };

// A press of button 0 left, 1 right, 2 middle, in a window of width x height pixels.
[[nodiscard]] ContainerClose container_press(const ContainerContext& c, uint32_t width, uint32_t height,
                                             uint8_t button, uint64_t at_nanos);
// True when the release ended a drag over slots.
bool container_release(const ContainerContext& c, uint64_t at_nanos);
// A left release; true when it let go of the trade list's scroller.
bool container_left_release(WorldScreens& screens);
// A wheel turn in notches over the screen: a villager's trade list scrolls.
void container_wheel(WorldScreens& screens, float notches);
void container_mouse_move(const ContainerContext& c, uint32_t width, uint32_t height);
// A typed character: true when the recipe book's search took it.
bool container_char(GuiState& gui, const WorldScreens& screens, char32_t typed);
// A key press with a screen open (releases do nothing there).
[[nodiscard]] ContainerClose container_key(const ContainerContext& c, uint32_t width, uint32_t height,
                                           uint32_t virtual_key);
