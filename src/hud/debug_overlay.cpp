/*
 * Formats one DebugInfo snapshot into the overlay's two columns of text. debug_overlay_lines
 * pushes rows in screen order, using small helpers that clamp positions, wrap angles and split
 * text. debug_lines_tagged then flattens the columns into one list for drawing. The processor line
 * takes a separate path: debug_cpu_info reads the machine and debug_cpu_text cleans up what it
 * gets. The functions keep no state between calls.
 */
#include "hud/debug_overlay.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "base/utf8.h"
#include "base/white_space.h"
#include "platform/cpu.h"
#include "platform/cpu_count.h"

namespace {

constexpr uint64_t kMebibyte = uint64_t{1} << 20;

// Formats into a stack buffer first. vsnprintf returns the full length without the terminator, so
// 511 characters still fit the buffer, while 512 or more take the second pass into a string of the
// exact size.
[[gnu::format(printf, 1, 2)]] std::string debug_printf(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // A negative result is a formatting error and gives an empty row, not a partly written buffer.
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof(buffer)) return std::string(buffer, static_cast<size_t>(n));
    // A long name (a dimension, a brand) does not fit the stack buffer: format again into one that does.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    // The first pass used up the argument list, so it has to be started again before it is read a
    // second time.
    va_start(args, format);
    std::vsnprintf(out.data(), out.size(), format, args);
    va_end(args);
    // Drops the extra character that gave vsnprintf room for its terminator.
    out.resize(static_cast<size_t>(n));
    return out;
}

// floor as i64, held at the limits, NaN as 0: positions come from the server.
int64_t floor_i64_saturating(double value) {
    if (std::isnan(value)) return 0;
    const double f = std::floor(value);
    // Casting a double outside the int64_t range is undefined, so both ends are caught first. The
    // upper test is against 2^63 itself, because the largest int64_t has no exact double.
    if (f <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    if (f >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(f);
}

// An angle in [-180, 180), by the floating remainder of 360.
double wrap_degrees(float value) {
    // fmod keeps the sign of its input and stays inside (-360, 360), so one correction is enough:
    // 270 becomes -90, -190 becomes 170 and 180 becomes -180.
    double r = std::fmod(static_cast<double>(value), 360.0);
    if (r >= 180) r -= 360;
    if (r < -180) r += 360;
    return r;
}

struct Facing {
    const char* name;
    const char* towards;
};

Facing facing_of(float yaw) {
    // The order follows growing yaw in quarter turns from 0, and the index computed below depends
    // on it.
    static constexpr Facing kFacings[4] = {{"south", "Towards positive Z"},
                                           {"west", "Towards negative X"},
                                           {"north", "Towards negative Z"},
                                           {"east", "Towards positive X"}};
    // Adding a half before the floor picks the nearest quarter: yaw 44 gives 0 (south), 45 gives 1
    // (west), and -90 gives -1, which the mask turns into 3 (east).
    const int64_t quarter = floor_i64_saturating(static_cast<double>(yaw) / 90.0 + 0.5);
    // Two's complement: a negative quarter wraps to 3, 2, 1.
    return kFacings[static_cast<uint64_t>(quarter) & 3];
}

uint64_t memory_percent(uint64_t used, uint64_t total) {
    // A total of 0 is replaced by 1 so that the division stays defined.
    const uint64_t divisor = total == 0 ? 1 : total;
    // Multiplying before dividing keeps the integer precision, and this bound proves that the
    // product fits 64 bits. The result is cut, not rounded: 3 of 16 gives 18.
    if (used <= std::numeric_limits<uint64_t>::max() / 100) return used * 100 / divisor;
    return static_cast<uint64_t>(static_cast<long double>(used) * 100 / static_cast<long double>(divisor));
}

// The text's lines at each line feed; a carriage return before one goes with it.
std::vector<std::string> split_at_line_feeds(std::string_view text) {
    // The result has at least one element, even for empty text, so callers may use front() on it.
    // A line feed at the very end gives a last empty line.
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

DebugColumns debug_overlay_lines(const DebugInfo& info) {
    DebugColumns out;
    std::vector<std::string>& left = out.left;
    std::vector<std::string>& right = out.right;
    // Limits from 1 to 259 are shown as numbers; 0 and anything from 260 up read "inf".
    const std::string limit =
        info.fps_limit >= 1 && info.fps_limit <= 259 ? std::to_string(info.fps_limit) : std::string("inf");
    left.push_back(debug_printf("%u fps T: %s%s @%uHz", info.fps, limit.c_str(),
                                info.vsync ? " (fifo)" : " (immediate)", info.refresh_rate));
    left.emplace_back();
    left.push_back(debug_printf("%sB: %u", info.fancy_clouds ? "fancy-clouds " : "", info.biome_blend));
    left.emplace_back("Filtering: None");
    left.emplace_back();

    // The percentage and the used MiB are computed once and shown in both the Mem and the
    // Allocated rows.
    const uint64_t percent = memory_percent(info.memory_used, info.memory_total);
    const unsigned long long used_mib = info.memory_used / kMebibyte;
    left.push_back(debug_printf("Mem: %2llu%% %03llu/%03lluMiB", static_cast<unsigned long long>(percent), used_mib,
                                static_cast<unsigned long long>(info.memory_total / kMebibyte)));
    left.push_back(debug_printf("Allocation rate: %03lluMiB/s",
                                static_cast<unsigned long long>(info.allocation_rate / kMebibyte)));
    left.push_back(debug_printf("Allocated: %2llu%% %03lluMiB", static_cast<unsigned long long>(percent), used_mib));
    left.emplace_back();

    // Floor, not truncation, so that x = -0.5 lies in block -1. long long matches the %lld
    // conversions below.
    const long long bx = floor_i64_saturating(info.x), by = floor_i64_saturating(info.y),
                    bz = floor_i64_saturating(info.z);
    left.push_back(debug_printf("XYZ: %.3f / %.5f / %.3f", info.x, info.y, info.z));
    left.push_back(debug_printf("Block: %lld %lld %lld", bx, by, bz));
    // The shifts round towards negative infinity and the masks stay non-negative. Block 530 is
    // chunk 33, place 1 in region 1; block -1 is chunk -1, place 31 in region -1.
    left.push_back(debug_printf("Chunk: %lld %lld %lld [%lld %lld in r.%lld.%lld.mca]", bx >> 4, by >> 4, bz >> 4,
                                (bx >> 4) & 31, (bz >> 4) & 31, bx >> 9, bz >> 9));
    const Facing facing = facing_of(info.yaw);
    // The name comes from the raw yaw and the numbers from wrapped angles: yaw 350 reads south and
    // -10.0.
    left.push_back(debug_printf("Facing: %s (%s) (%.1f / %.1f)", facing.name, facing.towards, wrap_degrees(info.yaw),
                                wrap_degrees(info.pitch)));
    left.push_back((info.dimension.empty() ? std::string("minecraft:overworld") : info.dimension) + " FC: 0");
    left.push_back(debug_printf("Section-relative: %02lld %02lld %02lld", bx & 15, by & 15, bz & 15));
    left.emplace_back();
    left.emplace_back();
    left.push_back(debug_printf("Debug charts: [F3+1] Profiler hidden; [F3+2] %s hidden;",
                                info.local_server ? "fps + tps" : "Fps"));
    left.push_back(debug_printf("[F3+3] %s hidden; [F3+4] Lightmap hidden",
                                info.local_server ? "Ping" : "Bandwidth + Ping"));
    left.emplace_back("To edit: press [F3+F6]");

    right.push_back("Minecraft " + info.version + " (" + info.version + "/zarn)");
    right.emplace_back();
    right.push_back(std::string("Terrain Rendering: ") + (info.multidraw ? "multidrawindirect" : "naive"));
    // The brand is joined on rather than passed as a format string, so a percent sign in it stays
    // plain text.
    right.push_back("\"" + (info.server_brand.empty() ? std::string("vanilla") : info.server_brand) + "\"" +
                    debug_printf(" server, %.0f tx, %.0f rx", static_cast<double>(info.tx), static_cast<double>(info.rx)));
    right.emplace_back();
    right.push_back("Java: " + info.client_name);
    right.push_back("CPU: " + info.cpu);
    right.push_back(debug_printf("Display: %ux%u (", info.window_width, info.window_height) + info.gl_vendor + ")");
    right.push_back(debug_printf("Window: %ux%u (1.00x pixel density)", info.window_width, info.window_height));
    right.push_back(info.gl_renderer);
    // A version text of several lines would break the one-row rule, so just its first line is
    // kept.
    right.push_back("OpenGL " + split_at_line_feeds(info.gl_version).front());
    right.emplace_back();
    // Splitting an empty text would still add one blank row, hence the test. A text that starts
    // with a line feed brings its own blank row in front.
    if (!info.timing_text.empty()) {
        for (std::string& line : split_at_line_feeds(info.timing_text)) right.push_back(std::move(line));
    }
    return out;
}

std::vector<DebugLine> debug_lines_tagged(const DebugColumns& columns) {
    std::vector<DebugLine> lines;
    lines.reserve(columns.left.size() + columns.right.size());
    for (const std::string& text : columns.left) lines.push_back({text, 0});
    for (const std::string& text : columns.right) lines.push_back({text, 1});
    return lines;
}

// Decodes the bytes, then rebuilds the name character by character. With 8 processors, "  Foo \t
// CPU " becomes "8x Foo CPU".
std::string debug_cpu_text(uint32_t processors, std::string_view brand_bytes) {
    const std::string decoded = utf8_lossy(brand_bytes);
    // The view points into decoded, which must outlive the loop below.
    std::string_view text = decoded;
    while (!text.empty() && text.front() == '\0') text.remove_prefix(1);
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    std::string brand;
    // White space is just remembered here, and the blank is written when the next visible
    // character arrives. Leading and trailing runs therefore leave nothing behind.
    bool gap = false;
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = utf8_decode(text, i);
        if (utf8_is_white_space(c.code_point)) {
            gap = true;
        } else {
            if (gap && !brand.empty()) brand += ' ';
            gap = false;
            brand.append(text.substr(i, c.length));
        }
        i += c.length;
    }
    if (brand.empty()) brand = "<unknown>";
    return std::to_string(processors == 0 ? 1 : processors) + "x " + brand;
}

std::string debug_cpu_info() { return debug_cpu_text(cpu_logical_count(), cpu_brand_bytes()); }
