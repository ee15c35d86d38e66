// The waypoints addon's settings page: this world's waypoints with colour, name,
// position, distance and a visibility switch, a way to the editor for a new or an
// existing one, and back to the mod menu.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "addons/waypoints_store.h"
#include "ui/draw_list.h"

enum class WaypointListActionKind : uint8_t { None = 0, ToggledVisibility = 1, Back = 2, New = 3, Edit = 4, Close = 5 };

struct WaypointListAction {
    WaypointListActionKind kind = WaypointListActionKind::None;
    uint32_t index = 0;  // the waypoint of ToggledVisibility and Edit
};

inline constexpr size_t kWaypointListRows = 9;

WaypointListAction waypoints_list_page_click(bool& open, float width, float height, float mouse_x, float mouse_y,
                                             std::vector<Waypoint>& list, const std::vector<uint32_t>& indices);
void waypoints_draw_list_page(UiDrawList& draw, float width, float height, float mouse_x, float mouse_y,
                              const std::vector<Waypoint>& list, const std::vector<uint32_t>& indices,
                              const std::array<double, 3>& player);
