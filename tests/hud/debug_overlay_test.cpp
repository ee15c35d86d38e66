// The debug overlay's text: each line of the two columns from a record the test fills,
// and the processor line from the processor's own brand bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "hud/debug_overlay.h"
#include "platform/cpu_count.h"

namespace {

// The 64-bit type matters: 16384 * kMiB is 2^34, which would not fit in 32 bits.
constexpr uint64_t kMiB = uint64_t{1} << 20;

// A baseline record that each test copies and then changes only in the fields it is about. Fields
// not set here keep their DebugInfo defaults, and some expectations rest on those, such as the
// section-relative zeros and "0 tx, 0 rx". Changing a value here therefore changes the expected
// lines of several tests.
DebugInfo sample_info() {
    DebugInfo info;
    info.version = "26.3";
    info.client_name = "Zarn 0.40.2";
    info.cpu = "8x Test CPU";
    info.gl_vendor = "Mesa";
    info.gl_renderer = "llvmpipe";
    // The line break and the text after it must not reach the overlay: the listing test expects
    // the OpenGL line to end at "22.3.6", without even the carriage return.
    info.gl_version = "4.5 (Core Profile) Mesa 22.3.6\r\nsecond line";
    info.timing_text = "\nZarn: CPU 1.00 ms\nGPU: lucht 0.10";
    info.window_width = 1280;
    info.window_height = 720;
    info.fps = 60;
    info.refresh_rate = 144;
    return info;
}

// at() throws if the left column is shorter than expected, so a missing line fails the test
// instead of reading past the end. The result refers into c; when c is a temporary, use it within
// the same expression or copy it.
const std::string& left_line(const DebugColumns& c, size_t i) { return c.left.at(i); }

TEST(DebugOverlayLines, TheFrameRateLineShowsALimitOnlyFromOneTo259) {
    // The limits sit on both sides of each boundary: 0 and 260 read as unlimited, 1 and 259 as
    // real limits. Vsync only picks between "fifo" and "immediate", and the figure after @ is the
    // refresh rate, not the limit.
    struct Case {
        uint32_t limit;
        bool vsync;
        const char* line;
    } cases[] = {
        {0, false, "60 fps T: inf (immediate) @144Hz"},
        {260, false, "60 fps T: inf (immediate) @144Hz"},
        {144, false, "60 fps T: 144 (immediate) @144Hz"},
        {1, true, "60 fps T: 1 (fifo) @144Hz"},
        {259, false, "60 fps T: 259 (immediate) @144Hz"},
    };
    for (const Case& c : cases) {
        DebugInfo info = sample_info();
        info.fps_limit = c.limit;
        info.vsync = c.vsync;
        EXPECT_EQ(left_line(debug_overlay_lines(info), 0), c.line) << c.limit;
    }
}

// Traced for x = -0.5: it floors to block -1, chunk floor(-1 / 16) = -1 and region floor(-1 / 32)
// = -1. The places inside chunk and region wrap to stay positive, giving 15 and 31. Truncating
// toward zero would give block 0. For x = -513 the chunk is -33, which is place 31 of region -2.
TEST(DebugOverlayLines, PositionGivesBlockChunkRegionAndSectionWithFlooredNegatives) {
    struct Case {
        double x, y, z;
        const char* xyz;
        const char* block;
        const char* chunk;
        const char* section;
    } cases[] = {
        {-0.5, 64, 15.99, "XYZ: -0.500 / 64.00000 / 15.990", "Block: -1 64 15", "Chunk: -1 4 0 [31 0 in r.-1.0.mca]",
         "Section-relative: 15 00 15"},
        {-513, -64, 512, "XYZ: -513.000 / -64.00000 / 512.000", "Block: -513 -64 512",
         "Chunk: -33 -4 32 [31 0 in r.-2.1.mca]", "Section-relative: 15 00 00"},
        // From the server unchecked: held at the limits, NaN as 0, never undefined.
        {1e300, std::nan(""), -1e300, "XYZ: ", "Block: 9223372036854775807 0 -9223372036854775808",
         "Chunk: 576460752303423487 0 -576460752303423488 [31 0 in r.18014398509481983.-18014398509481984.mca]",
         "Section-relative: 15 00 00"},
    };
    for (const Case& c : cases) {
        DebugInfo info = sample_info();
        info.x = c.x;
        info.y = c.y;
        info.z = c.z;
        const DebugColumns columns = debug_overlay_lines(info);
        // Only the start is compared, because the last case prints 1e300 and a NaN, whose full
        // text is not worth pinning down.
        EXPECT_TRUE(left_line(columns, 9).starts_with(c.xyz)) << left_line(columns, 9);
        EXPECT_EQ(left_line(columns, 10), c.block);
        EXPECT_EQ(left_line(columns, 11), c.chunk);
        EXPECT_EQ(left_line(columns, 14), c.section);
    }
}

// The direction is the yaw divided by 90, rounded and taken modulo 4, with 0 south, 1 west, 2
// north and 3 east. So 350 gives 3.89, rounds to 4 and wraps to south. The printed angles run from
// -180 up to but not including 180, which is why 180 shows as -180.0; pitch wraps the same way,
// 190 to -170.0.
TEST(DebugOverlayLines, FacingTakesTheNearestQuarterAndShowsAnglesWithinAHalfTurn) {
    struct Case {
        float yaw, pitch;
        const char* line;
    } cases[] = {
        {350, 0, "Facing: south (Towards positive Z) (-10.0 / 0.0)"},
        {100, 45, "Facing: west (Towards negative X) (100.0 / 45.0)"},
        {-100, -90, "Facing: east (Towards positive X) (-100.0 / -90.0)"},
        {180, 190, "Facing: north (Towards negative Z) (-180.0 / -170.0)"},
        {-540, 0, "Facing: north (Towards negative Z) (-180.0 / 0.0)"},
        // An infinite yaw holds at the largest quarter and has no remainder.
        {std::numeric_limits<float>::infinity(), 0, "Facing: east (Towards positive X) (nan / 0.0)"},
    };
    for (const Case& c : cases) {
        DebugInfo info = sample_info();
        info.yaw = c.yaw;
        info.pitch = c.pitch;
        // A copy, since the columns are a temporary and the line is edited below.
        std::string line = left_line(debug_overlay_lines(info), 12);
        // The sign printf gives a NaN is the library's own.
        if (const size_t at = line.find("-nan"); at != std::string::npos) line.erase(at, 1);
        EXPECT_EQ(line, c.line) << c.yaw;
    }
}

// 1536 of 16384 MiB is 9.375 percent, cut to 9 and padded to two places. Mebibytes are padded with
// zeros to three digits, and the odd byte above 5 MiB is dropped.
TEST(DebugOverlayLines, MemoryLinesPadThePercentageAndTheMebibytes) {
    DebugInfo info = sample_info();
    info.memory_used = 1536 * kMiB;
    info.memory_total = 16384 * kMiB;
    info.allocation_rate = 5 * kMiB + 1;
    DebugColumns c = debug_overlay_lines(info);
    EXPECT_EQ(left_line(c, 5), "Mem:  9% 1536/16384MiB");
    EXPECT_EQ(left_line(c, 6), "Allocation rate: 005MiB/s");
    EXPECT_EQ(left_line(c, 7), "Allocated:  9% 1536MiB");
    // Nothing known: no division by zero; an absurd working set does not overflow.
    info.memory_used = 0;
    info.memory_total = 0;
    info.allocation_rate = 0;
    c = debug_overlay_lines(info);
    EXPECT_EQ(left_line(c, 5), "Mem:  0% 000/000MiB");
    // Used is twice the total here, so the share is 200 percent and is not capped at 100.
    // Multiplying this count by 100 in 64 bits would wrap.
    info.memory_used = std::numeric_limits<uint64_t>::max();
    info.memory_total = std::numeric_limits<uint64_t>::max() / 2;
    EXPECT_EQ(left_line(debug_overlay_lines(info), 5), "Mem: 200% 17592186044415/8796093022207MiB");
}

TEST(DebugOverlayLines, TheWholeListingInItsOrder) {
    DebugInfo info = sample_info();
    info.fancy_clouds = true;
    info.local_server = true;
    info.dimension = "minecraft:the_nether";
    // The packet rates are rounded to the nearest whole number: 2.6 shows as 3 and 40.4 as 40.
    info.tx = 2.6f;
    info.rx = 40.4f;
    const DebugColumns c = debug_overlay_lines(info);
    // The tail starts at the dimension line, index 13. The frame rate, memory, position and facing
    // lines before it have tests of their own.
    const std::vector<std::string> left_tail(c.left.begin() + 13, c.left.end());
    EXPECT_EQ(c.left.size(), 20u);
    EXPECT_EQ(c.left[2], "fancy-clouds B: 2");
    EXPECT_EQ(c.left[3], "Filtering: None");
    // Blank entries are spacers that keep their place in the column; dropping one would shift the
    // index of each line after it, on which these tests rely.
    for (size_t empty : {1, 4, 8, 15, 16}) EXPECT_EQ(c.left[empty], "") << empty;
    EXPECT_EQ(left_tail, (std::vector<std::string>{"minecraft:the_nether FC: 0", "Section-relative: 00 00 00", "", "",
                                                   "Debug charts: [F3+1] Profiler hidden; [F3+2] fps + tps hidden;",
                                                   "[F3+3] Ping hidden; [F3+4] Lightmap hidden",
                                                   "To edit: press [F3+F6]"}));
    EXPECT_EQ(c.right, (std::vector<std::string>{"Minecraft 26.3 (26.3/zarn)", "",
                                                 "Terrain Rendering: multidrawindirect",
                                                 "\"vanilla\" server, 3 tx, 40 rx", "", "Java: Zarn 0.40.2",
                                                 "CPU: 8x Test CPU", "Display: 1280x720 (Mesa)",
                                                 "Window: 1280x720 (1.00x pixel density)", "llvmpipe",
                                                 "OpenGL 4.5 (Core Profile) Mesa 22.3.6", "", "",
                                                 "Zarn: CPU 1.00 ms", "GPU: lucht 0.10"}));
    // Without a world or a local server: the overworld and the network charts.
    info = sample_info();
    info.server_brand = "Paper";
    info.multidraw = false;
    const DebugColumns d = debug_overlay_lines(info);
    EXPECT_EQ(d.left[2], "B: 2");
    EXPECT_EQ(d.left[13], "minecraft:overworld FC: 0");
    EXPECT_EQ(d.left[17], "Debug charts: [F3+1] Profiler hidden; [F3+2] Fps hidden;");
    EXPECT_EQ(d.left[18], "[F3+3] Bandwidth + Ping hidden; [F3+4] Lightmap hidden");
    EXPECT_EQ(d.right[2], "Terrain Rendering: naive");
    EXPECT_EQ(d.right[3], "\"Paper\" server, 0 tx, 0 rx");
    // The tagged form keeps the order: the left column, then the right.
    const std::vector<DebugLine> tagged = debug_lines_tagged(d);
    // With both columns in one list, the first right-hand line is at index d.left.size(), and the
    // column number is what tells the two apart.
    ASSERT_EQ(tagged.size(), d.left.size() + d.right.size());
    EXPECT_EQ(tagged.front().column, 0);
    EXPECT_EQ(tagged[d.left.size()].column, 1);
    EXPECT_EQ(tagged[d.left.size()].text, d.right.front());
}

// Names far longer than any usual line must not be cut off, as a fixed-size buffer would do. The 2
// added for the brand counts its quotation marks.
TEST(DebugOverlayLines, ALongDimensionNameIsKeptWhole) {
    DebugInfo info = sample_info();
    info.dimension = std::string(5000, 'd');
    EXPECT_EQ(left_line(debug_overlay_lines(info), 13), std::string(5000, 'd') + " FC: 0");
    info.server_brand = std::string(40000, 'b');
    EXPECT_EQ(debug_overlay_lines(info).right[3].size(), 40000u + 2 + std::string(" server, 0 tx, 0 rx").size());
}

// NUL bytes vanish, runs of blanks become one space and blanks at the ends go. The no-break space
// (C2 A0) and the ideographic space (E3 80 80) count as blanks, and the invalid byte FF becomes
// U+FFFD. A count of 0 shows as 1. The s suffix keeps embedded NULs, and the literals are split
// because a hex escape would otherwise swallow following digits or the b of "brand".
TEST(DebugCpuText, TheBrandIsCleanedUpAndCountedProcessorsComeFirst) {
    using namespace std::string_literals;
    struct Case {
        uint32_t processors;
        std::string brand;
        const char* text;
    } cases[] = {
        {8, "", "8x <unknown>"},
        {8, std::string(48, '\0'), "8x <unknown>"},
        {0, "  Intel(R) Core(TM)   i7-9700K CPU @ 3.60GHz\0\0\0"s, "1x Intel(R) Core(TM) i7-9700K CPU @ 3.60GHz"},
        {16, "\0AMD\tRyzen\xC2\xA0" "7\xE3\x80\x80" "5800X\0"s, "16x AMD Ryzen 7 5800X"},
        {4, "Odd\xFF" "brand"s, "4x Odd\xEF\xBF\xBD" "brand"},
    };
    for (const Case& c : cases) EXPECT_EQ(debug_cpu_text(c.processors, c.brand), c.text) << c.text;
}

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
// Answers from the first flags line alone, and with false if the file cannot be read.
bool cpuinfo_flags_have(const std::string& flag) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (!line.starts_with("flags")) continue;
        // The spaces around the flag make it match as a whole word, so "sse" is not found in
        // "sse2"; the one added to the line lets the last flag match too.
        return (line + " ").find(" " + flag + " ") != std::string::npos;
    }
    return false;
}

TEST(DebugCpuText, OnLinuxItMatchesTheKernelsProcessorCountAndModelName) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, model;
    uint32_t processors = 0;
    while (std::getline(cpuinfo, line)) {
        // The file has one such entry per logical processor, so counting them gives the total to
        // compare with cpu_logical_count().
        if (line.starts_with("processor")) ++processors;
        if (model.empty() && line.starts_with("model name")) model = line.substr(line.find(':') + 1);
    }
    if (processors == 0 || model.empty()) GTEST_SKIP() << "no /proc/cpuinfo with model names";
    // The kernel may keep runs of blanks the overlay makes one; compare the words.
    std::string words;
    for (size_t i = 0; i < model.size();) {
        const size_t start = model.find_first_not_of(" \t", i);
        if (start == std::string::npos) break;
        // With no blank after the last word the search gives npos, the largest size_t, so min ends
        // the word at the end of the string.
        const size_t end = std::min(model.find_first_of(" \t", start), model.size());
        words += (words.empty() ? "" : " ") + model.substr(start, end - start);
        i = end;
    }
    EXPECT_EQ(cpu_logical_count(), processors);
    const std::string text = debug_cpu_info();
    const std::string prefix = std::to_string(processors) + "x ";
    ASSERT_TRUE(text.starts_with(prefix)) << text;
    EXPECT_NE(text, prefix + "<unknown>");
    // The kernel reads the brand once at boot; a virtual machine resumed on another host
    // answers the processor's own question with the new host's brand, which the kernel's
    // file no longer shows. Only then may the two differ.
    if (text != prefix + words) {
        const bool virtual_machine = cpuinfo_flags_have("hypervisor");
        EXPECT_TRUE(virtual_machine) << text << " against the kernel's " << words;
        // The test passes in this case, so the differing text is kept in the test report.
        RecordProperty("brand_differs_from_kernel", text);
    }
}
#endif

}  // namespace
