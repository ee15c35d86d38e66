// The player's named places: one list of the waypoints of every world, kept in
// "zarn-waypoints.txt" (one tab-separated line each), the automatic death point, the
// name proposed for a new one and the eight colours every waypoint view shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "ui/draw_list.h"

inline constexpr std::string_view kWaypointsFileName = "zarn-waypoints.txt";
inline constexpr std::string_view kDeathWaypointName = "Laatste dood";

struct Waypoint {
    std::string world;      // the world key
    std::string dimension;  // as the server names it, "minecraft:overworld"
    std::string name;
    uint32_t colour = 0;    // index into waypoint_palette
    int32_t x = 0, y = 0, z = 0;
    bool visible = true;
    bool death = false;
};

// The list in creation order with the file it lives in. A read that had to drop lines
// leaves `backup_pending`: the first save then keeps the file as it was beside it as
// "<file>.bak", so nothing a damaged line held is overwritten for good.
struct Waypoints {
    std::vector<Waypoint> list;
    std::string file = std::string(kWaypointsFileName);
    bool backup_pending = false;
    std::string original;  // the bytes read, kept for that copy
};

inline constexpr uint32_t kWaypointPaletteArgb[8] = {0xFFC6F35E, 0xFFFF6B6B, 0xFFF2994A, 0xFFF2C14E,
                                                     0xFF5EC8F3, 0xFF6B8CFF, 0xFFC08CFF, 0xFFEEF0F3};
// The colour of an index, taken modulo 8.
UiColor waypoint_palette(uint32_t colour);

struct WaypointsParse {
    std::vector<Waypoint> list;
    bool lossy = false;  // a line that held something was dropped
};
// The file's text: lines that do not hold a waypoint (too few fields, a position that
// is not a number, bytes that are not UTF-8) are dropped one by one.
WaypointsParse waypoints_parse_text(std::string_view text);
std::string waypoint_to_line(const Waypoint& waypoint);
std::string waypoints_file_text(const std::vector<Waypoint>& list);

// A missing or unreadable file is an empty list.
Waypoints waypoints_load(std::string file = std::string(kWaypointsFileName));
// Replaces the whole file. The list in memory is never changed; after a failure the
// next change writes everything again.
Result<void> waypoints_save(Waypoints& waypoints);

// "Waypoint " and one more than the world's ordinary waypoints (every dimension).
std::string waypoint_default_name(const std::vector<Waypoint>& list, std::string_view world);
// The world's one death point: the old one (any dimension) goes, the new one is last.
void waypoints_set_death_point(std::vector<Waypoint>& list, std::string_view world, std::string_view dimension,
                               int32_t x, int32_t y, int32_t z);
// The positions of the waypoints of that world and dimension, in list order.
std::vector<uint32_t> waypoints_in_world(const std::vector<Waypoint>& list, std::string_view world,
                                         std::string_view dimension);

// The key that keeps worlds apart: "sp:" and the folder of a local world (two local
// worlds may share a display name, never a folder), "mp:host:port" on a server,
// empty when in no world.
std::string waypoints_local_world_key(std::string_view world_folder);
std::string waypoints_server_world_key(std::string_view host, uint16_t port);

// A block position from a floating one: floored, held inside the signed 32-bit range
// (not a number gives 0).
int32_t waypoint_block(double value);
