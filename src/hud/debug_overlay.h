// The debug overlay's text (F3): what the game gathers each frame turned into a left
// and a right column of lines, and the processor line made once at start-up. The
// texts are English on purpose: they mirror the game's own debug screen, which
// players compare against.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DebugInfo {
    std::string version;       // "26.3"
    std::string server_brand;  // empty until the server sent one
    std::string client_name;   // "Zarn 0.40.2"
    std::string cpu;           // debug_cpu_info's text
    std::string gl_vendor, gl_renderer, gl_version;
    std::string dimension;     // empty before the first join
    std::string timing_text;   // the performance line, starting with a line feed
    uint64_t memory_used = 0;      // bytes: the process working set
    uint64_t memory_total = 0;     // bytes: physical memory
    uint64_t allocation_rate = 0;  // bytes per second of working-set growth
    uint32_t window_width = 0, window_height = 0;
    double x = 0, y = 0, z = 0;
    uint32_t fps = 0;
    uint32_t fps_limit = 0;  // 0: unlimited or vsync
    uint32_t refresh_rate = 0;
    float tx = 0, rx = 0;    // packets a second, sent and received
    uint32_t biome_blend = 2;
    float yaw = 0, pitch = 0;
    bool vsync = false;
    bool fancy_clouds = false;
    bool multidraw = true;
    bool local_server = false;
};

struct DebugColumns {
    std::vector<std::string> left, right;
};

// One line as the HUD draws it: column 0 left, 1 right.
struct DebugLine {
    std::string text;
    uint8_t column = 0;
};

DebugColumns debug_overlay_lines(const DebugInfo& info);

// The left column's lines, then the right column's, tagged with their column.
std::vector<DebugLine> debug_lines_tagged(const DebugColumns& columns);

// "{n}x {brand}": the logical processors (at least 1) and the brand bytes cleaned up
// (UTF-8 repaired, NULs trimmed, runs of white space made one blank), "<unknown>"
// when nothing is left.
std::string debug_cpu_text(uint32_t processors, std::string_view brand_bytes);

// debug_cpu_text for this machine.
std::string debug_cpu_info();
