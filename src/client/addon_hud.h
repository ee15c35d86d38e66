// The addon HUD in the running game: the layout read at start-up and written after every
// change the editor makes, the inputs gathered once a frame, the elements and the editor
// drawn into the interface, the editor's events, and the durability watch that warns
// before the held tool breaks and swaps in an equal one from the inventory.
//
// The interface is not redrawn for the HUD's sake every frame: the frame asks for a
// rebuild only when something an element shows has changed while an element can show,
// and once more when the HUD goes away.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "addons/hud_editor.h"
#include "addons/hud_elements.h"
#include "addons/hud_layout.h"

struct FrameState;
struct GameState;
struct UiDrawList;
struct WindowEvent;
enum class Routed : uint8_t;

struct DurabilityWatch {
    bool warned = false;
    uint32_t warned_item = 0;
    uint8_t warned_slot = 0;
    std::optional<uint64_t> last_attempt;  // monotonic nanoseconds of the last replacement attempt
};

// What the elements show, as far as it decides whether the interface is drawn again.
struct HudShownValues {
    bool visible = false;
    uint32_t fps = 0;
    bool ping_known = false;
    int32_t ping_ms = 0;
    uint64_t cps_left = 0, cps_right = 0;
    int64_t block[3] = {0, 0, 0};
    float yaw = 0;  // only while the compass or the coordinates show
    uint32_t clock = 0;
    uint8_t keys = 0;
    std::vector<int64_t> effects;  // id, amplifier and whole seconds left of each
    std::vector<ItemStatus> worn;
    std::optional<ItemStatus> held_count;
    bool minimap = false;
    std::optional<std::string> durability_warning;
    bool operator==(const HudShownValues&) const = default;
};

struct HudAddon {
    HudLayout layout = hud_layout_default();
    std::string file = std::string(kHudFileName);
    HudFrameInputs inputs;  // this frame's
    bool visible = false;   // the elements may show this frame
    HudShownValues shown;   // as last asked to be drawn
    DurabilityWatch durability;
    std::optional<std::string> durability_warning;  // this frame's
};

void addon_hud_start(HudAddon& hud);
void addon_hud_save(const GameState& game);

// Once a frame before the rebuild decision: the durability watch, then the inputs of
// the elements; sets ui_dirty when what they show changed.
void addon_hud_frame(GameState& game, float fps, uint64_t now_nanos);

// Inside the interface rebuild, over the game's HUD: the editor's grid, the elements,
// the editor, and the durability warning above the hotbar.
void addon_hud_draw(GameState& game, UiDrawList& list, float width, float height);

// The editor opened from the mod menu (selection kept) or the minimap page (the map
// selected).
void addon_hud_open_editor(GameState& game, bool select_minimap);
// The editor's share of the window's events while it is open; it takes them all.
Routed addon_hud_editor_event(FrameState& state, GameState& game, const WindowEvent& event);
void addon_hud_editor_mouse_move(GameState& game, float width, float height);
// Closes an open editor and saves; true when it was open.
bool addon_hud_focus_lost(GameState& game);

// Whether the game's durability step warns this frame (the text, for the HUD), with the
// pling and the replacement swap as side effects.
void durability_frame_step(GameState& game, uint64_t now_nanos);
