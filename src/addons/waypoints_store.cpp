/*
 * Reads and writes the waypoint file and answers questions about the list in memory. Loading
 * splits the text into lines and each line into fields; when a line is lost, the raw bytes stay in
 * memory until a save has put them in a backup. Saving writes the whole list anew, and changing
 * the list writes nothing by itself. The remaining functions build world keys, names, the death
 * point and the index lists that other views use to reach into the full list.
 */
#include "addons/waypoints_store.h"

#include <cmath>
#include <algorithm>
#include <limits>
#include <optional>

#include "addons/addon_ui.h"
#include "base/decimal_text.h"
#include "base/utf8.h"
#include "foundation/folders.h"
#include "platform/files.h"

namespace {

std::optional<int32_t> waypoint_coordinate(std::string_view field) { return decimal_i32(ascii_trim(field)); }

// The field order is world, dimension, name, x, y, z, colour, visible, death, and must match what
// waypoint_to_line writes. Only a missing field or a bad position rejects the line; the last three
// fields fall back to usable values.
std::optional<Waypoint> waypoint_from_line(std::string_view line) {
    std::string_view fields[9];
    size_t count = 0;
    size_t start = 0;
    while (count < 9) {
        const size_t tab = line.find('\t', start);
        fields[count++] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (count < 9) return std::nullopt;
    const std::optional<int32_t> x = waypoint_coordinate(fields[3]);
    const std::optional<int32_t> y = waypoint_coordinate(fields[4]);
    const std::optional<int32_t> z = waypoint_coordinate(fields[5]);
    if (!x || !y || !z) return std::nullopt;
    Waypoint w;
    w.world = std::string(fields[0]);
    w.dimension = std::string(fields[1]);
    w.name = std::string(fields[2]);
    w.x = *x;
    w.y = *y;
    w.z = *z;
    // An unreadable colour becomes 0 and a large one wraps into the palette, so 10 becomes 2.
    w.colour = static_cast<uint32_t>(decimal_unsigned(ascii_trim(fields[6]), 0xFFFFFFFFu).value_or(0) % 8);
    // The two flags lean opposite ways: anything but "0" is visible, and only "1" marks a death
    // point. A damaged flag thus leaves a visible, ordinary waypoint.
    w.visible = ascii_trim(fields[7]) != "0";
    w.death = ascii_trim(fields[8]) == "1";
    return w;
}

}  // namespace

UiColor waypoint_palette(uint32_t colour) { return addon_ui_colour(kWaypointPaletteArgb[colour % 8]); }

WaypointsParse waypoints_parse_text(std::string_view text) {
    WaypointsParse out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        // Without this, a blank line with a Windows line ending would not count as empty below and
        // would mark the text as lossy.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        // A broken byte costs its own line only, not the whole list.
        std::optional<Waypoint> waypoint;
        if (text_is_utf8(line)) waypoint = waypoint_from_line(line);
        if (waypoint)
            out.list.push_back(std::move(*waypoint));
        else
            out.lossy = true;
    }
    return out;
}

std::string waypoint_to_line(const Waypoint& w) {
    // A tab or newline inside a text field would shift the fields or split the line on the next
    // read, so they are replaced here.
    std::string line = replace_tabs_and_newlines(w.world);
    line += '\t';
    line += replace_tabs_and_newlines(w.dimension);
    line += '\t';
    line += replace_tabs_and_newlines(w.name);
    // The 64-bit type holds both the signed positions and the unsigned colour without changing a
    // value.
    for (int64_t number : {int64_t{w.x}, int64_t{w.y}, int64_t{w.z}, int64_t{w.colour}}) {
        line += '\t';
        line += std::to_string(number);
    }
    line += w.visible ? "\t1" : "\t0";
    line += w.death ? "\t1\n" : "\t0\n";
    return line;
}

std::string waypoints_file_text(const std::vector<Waypoint>& list) {
    std::string text;
    for (const Waypoint& w : list) text += waypoint_to_line(w);
    return text;
}

Waypoints waypoints_load(std::string file) {
    Waypoints out;
    out.file = std::move(file);
    Result<std::string> bytes = file_read_all(path_from_utf8(out.file));
    // The file name is already set at this point, so a later save still creates the file in the
    // right place.
    if (!bytes) return out;
    WaypointsParse parse = waypoints_parse_text(*bytes);
    out.list = std::move(parse.list);
    if (parse.lossy) {
        out.backup_pending = true;
        // The bytes can be moved away now because the parsed waypoints own copies of their text.
        out.original = std::move(*bytes);
    }
    return out;
}

Result<void> waypoints_save(Waypoints& waypoints) {
    if (waypoints.backup_pending) {
        // Without the copy the dropped lines would be gone for good: the file stays
        // as it is until the copy has been made.
        TRY(file_write_replace(path_from_utf8(waypoints.file + ".bak"), waypoints.original));
        // Cleared only after the copy succeeded. Left set, the next save would write the emptied
        // original over the good backup.
        waypoints.backup_pending = false;
        waypoints.original.clear();
        waypoints.original.shrink_to_fit();
    }
    return file_write_replace(path_from_utf8(waypoints.file), waypoints_file_text(waypoints.list));
}

// The number comes from a count, not from the names in use: with "Waypoint 1" to "Waypoint 3",
// deleting the first makes "Waypoint 3" the proposal again.
std::string waypoint_default_name(const std::vector<Waypoint>& list, std::string_view world) {
    size_t count = 0;
    for (const Waypoint& w : list)
        if (w.world == world && !w.death) ++count;
    return "Waypoint " + std::to_string(count + 1);
}

void waypoints_set_death_point(std::vector<Waypoint>& list, std::string_view world, std::string_view dimension,
                               int32_t x, int32_t y, int32_t z) {
    // Erasing shifts the entries behind the old death point, so indices taken from
    // waypoints_in_world before this call no longer fit the list.
    std::erase_if(list, [&](const Waypoint& w) { return w.death && w.world == world; });
    Waypoint death;
    death.world = std::string(world);
    death.dimension = std::string(dimension);
    death.name = std::string(kDeathWaypointName);
    death.colour = 1;
    death.x = x;
    death.y = y;
    death.z = z;
    death.visible = true;
    death.death = true;
    list.push_back(std::move(death));
}

// The results index the full list, not a filtered copy: entries of worlds A, B, A give 0 and 2 for
// A when the dimensions match too. They hold only until the list is erased from or reordered.
std::vector<uint32_t> waypoints_in_world(const std::vector<Waypoint>& list, std::string_view world,
                                         std::string_view dimension) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].world == world && list[i].dimension == dimension) out.push_back(static_cast<uint32_t>(i));
    return out;
}

std::string waypoints_local_world_key(std::string_view world_folder) { return "sp:" + std::string(world_folder); }

std::string waypoints_server_world_key(std::string_view host, uint16_t port) {
    return "mp:" + std::string(host) + ":" + std::to_string(port);
}

int32_t waypoint_block(double value) {
    // Not-a-number would pass both range checks below and reach the cast, which is undefined for
    // it.
    if (std::isnan(value)) return 0;
    // Floor rather than a plain cast, which rounds toward zero: -0.5 lies in block -1, not 0.
    const double f = std::floor(value);
    // The limits are compared as doubles, which hold them exactly, before any cast; this catches
    // infinities too.
    if (f <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (f >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(f);
}
