// The HUD editor: a full-window overlay in which the player drags elements to move
// them, drags a corner or turns the wheel to scale them, right-clicks to hide them,
// picks them from a list, sets size and opacity on sliders, toggles an alignment grid
// and undoes. The handlers change the layout and say what changed; saving, sounds and
// the mouse grab are the caller's, so every rule here runs without a window.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "addons/hud_elements.h"
#include "addons/hud_layout.h"
#include "ui/draw_list.h"

inline constexpr size_t kHudUndoLimit = 100;

enum class HudDragKind : uint8_t { None, Move, Resize, Slider };

struct HudDrag {
    HudDragKind kind = HudDragKind::None;
    uint8_t element = 0;
    float grab_x = 0, grab_y = 0;    // Move: press minus the box's top-left, pixels
    float width = 0, height = 0;     // Move: the box, pixels
    bool moved = false;              // Move
    float start_distance = 1;        // Resize, pixels
    float start_scale = 1;           // Resize
    float fixed_x = 0, fixed_y = 0;  // Resize: the corner that stays, pixels
    uint8_t slider = 0;              // Slider: 0 size, 1 opacity
};

struct HudEditor {
    bool open = false;
    bool list_hidden = false;
    std::optional<uint8_t> selection;
    HudHitBoxes boxes{};
    HudAllowed listed{};
    std::vector<HudLayout> undo;  // newest last
    HudDrag drag;
};

enum class HudEditorAction : uint8_t { None = 0, Changed = 1, Done = 2, MinimapSettings = 3 };

struct HudEditorKeyResult {
    bool changed = false;
    bool leave = false;
};

// Opening keeps the selection, except from the minimap's page, which selects the map.
void hud_editor_open(HudEditor& editor, bool select_minimap);

void hud_editor_push_undo(HudEditor& editor, const HudLayout& layout);
// The newest entry becomes the layout, grid flag included; false when there is none.
bool hud_editor_undo(HudEditor& editor, HudLayout& layout);

// The selected element's property panel (x, y, 264, height) in reference units; none
// without a selection whose box is shown.
std::optional<UiRect> hud_editor_panel_rect(const HudEditor& editor, float window_width, float window_height);

HudEditorAction hud_editor_left_press(HudEditor& editor, HudLayout& layout, float window_width, float window_height,
                                      float mouse_x, float mouse_y);
// Ends the drag; true when the layout is to be saved. A plain click on an element (a
// move that never moved) drops the undo entry its press took and saves nothing.
bool hud_editor_left_release(HudEditor& editor);
// True when anything changed; nothing is saved during a drag.
bool hud_editor_mouse_move(HudEditor& editor, HudLayout& layout, float window_width, float window_height,
                           float mouse_x, float mouse_y);
bool hud_editor_right_press(HudEditor& editor, HudLayout& layout, float mouse_x, float mouse_y);
bool hud_editor_scroll_scale(HudEditor& editor, HudLayout& layout, float mouse_x, float mouse_y, float wheel);
HudEditorKeyResult hud_editor_key(HudEditor& editor, HudLayout& layout, uint32_t virtual_key, bool ctrl);
// Focus lost: closes the editor as a release would end its drag (the caller saves).
void hud_editor_focus_lost(HudEditor& editor);

// The backdrop, the grid when on, and the centre line: before the elements.
void hud_editor_draw_grid(UiDrawList& list, float window_width, float window_height, bool grid);
// Outlines, handles, top bar, element list, property panel and hint: after the elements.
void hud_editor_draw(const HudEditor& editor, const HudLayout& layout, UiDrawList& list, float window_width,
                     float window_height, float mouse_x, float mouse_y);
