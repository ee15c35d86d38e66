// The small dialog that names and colours a waypoint: a name field of at most 32
// characters, eight colour swatches and "Opslaan", "Annuleren" and, for a waypoint of
// the list, "Verwijderen". Laid out in the addon pages' 1280 x 720 frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "addons/waypoints_store.h"
#include "ui/draw_list.h"
#include "ui/text_editor.h"

enum class WaypointEditorAction : uint8_t { None = 0, Save = 1, Delete = 2, Cancel = 3 };

struct WaypointEditor {
    bool existing = false;
    uint32_t index = 0;  // where the waypoint stood when the editor opened
    // The waypoint as it was when opened: a death point recorded meanwhile moves the
    // list, so Save and Delete look it up again by this copy rather than by the index.
    Waypoint original;
    std::string name;
    TextCaret name_caret;
    uint32_t colour = 0;
    int32_t x = 0, y = 0, z = 0;
    bool open = false;
};

inline constexpr size_t kWaypointNameMaxChars = 32;

void waypoint_editor_open_new(WaypointEditor& editor, int32_t x, int32_t y, int32_t z, std::string name);
void waypoint_editor_open_existing(WaypointEditor& editor, uint32_t index, const Waypoint& waypoint);
// The name field's editing keys (the shared text editor's, but Ctrl+Backspace empties the
// name), Enter to save a name that is not blank, Escape to cancel.
WaypointEditorAction waypoint_editor_key(WaypointEditor& editor, uint32_t key, TextKeyMods mods,
                                         const TextClipboard& clipboard = {});
void waypoint_editor_input_char(WaypointEditor& editor, char32_t c);
WaypointEditorAction waypoint_editor_handle_click(WaypointEditor& editor, float width, float height, float mouse_x,
                                                  float mouse_y);
// Save and Delete change the list and write the file; true when the list changed.
bool waypoint_editor_apply(WaypointEditorAction action, const WaypointEditor& editor, Waypoints& waypoints,
                           std::string_view world, std::string_view dimension);
void waypoint_editor_draw(const WaypointEditor& editor, UiDrawList& list, float width, float height, float mouse_x,
                          float mouse_y);
