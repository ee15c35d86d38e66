// "zarn-waypoints.txt" from any bytes: never a crash, and every waypoint read writes a
// line that reads back as the same waypoint.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "addons/waypoints_store.h"

int waypoints_file_fuzz_one_input(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const WaypointsParse parse = waypoints_parse_text(text);
    const std::string written = waypoints_file_text(parse.list);
    const WaypointsParse again = waypoints_parse_text(written);
    if (again.lossy || again.list.size() != parse.list.size()) std::abort();
    for (size_t i = 0; i < parse.list.size(); ++i) {
        if (parse.list[i].colour > 7) std::abort();
        if (waypoint_to_line(again.list[i]) != waypoint_to_line(parse.list[i])) std::abort();
    }
    return 0;
}
