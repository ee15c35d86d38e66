// What the interface benches share: a draw list with the test font, a busy debug
// overlay's record, and a full chat with a coloured command open and its suggestions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench_font.h"
#include "hud/chat_input.h"
#include "hud/chat_lines.h"
#include "hud/chat_suggestions.h"
#include "hud/debug_overlay.h"
#include "ui/bitmap_text.h"
#include "ui/sprite_atlas.h"

inline UiDrawList bench_font_list() {
    GuiSprite page{"font/ascii", std::vector<uint8_t>(128 * 128 * 4, 200), 128, 128};
    UiDrawList list = ui_draw_list_from_atlas(sprite_atlas_build({page}));
    ui_set_bitmap_font(list, bench_ascii_font());
    return list;
}

// Every field of both columns filled, with long texts where a machine has them.
inline DebugInfo bench_busy_debug_info() {
    DebugInfo info;
    info.version = "26.3";
    info.server_brand = "Paper";
    info.client_name = "Zarn 0.40.2";
    info.cpu = "16x AMD Ryzen 7 5800X 8-Core Processor";
    info.gl_vendor = "Mesa";
    info.gl_renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    info.gl_version = "4.5 (Core Profile) Mesa 22.3.6";
    info.dimension = "minecraft:overworld";
    info.timing_text =
        "Zarn: CPU 3.21 ms (spel 0.40, wereld 1.92, interface 0.31), wachten 0.12 ms, GPU 2.80 ms\n"
        "GPU: lucht 0.10, dicht 1.20, gaten 0.40, modellen 0.20, entities 0.30, water 0.20, effecten 0.10, weer 0.05, "
        "interface 0.25";
    info.memory_used = uint64_t{1536} << 20;
    info.memory_total = uint64_t{16384} << 20;
    info.allocation_rate = uint64_t{12} << 20;
    info.window_width = 1920;
    info.window_height = 1080;
    info.x = -1234.567;
    info.y = 71.25;
    info.z = 9876.5;
    info.fps = 144;
    info.fps_limit = 144;
    info.refresh_rate = 144;
    info.tx = 21;
    info.rx = 340;
    info.yaw = 123.4f;
    info.pitch = -12.5f;
    return info;
}

// 100 lines long enough to wrap twice, received at 10 s.
inline void bench_fill_chat(ChatState& chat) {
    constexpr ChatInstant kSecond = 1'000'000'000;
    const std::string words = "\xC2\xA7" "e<Speler> dit is een regel met genoeg woorden om twee keer te breken, "
                              "zodat het afbreken echt iets te doen heeft op elke beeld";
    for (int i = 0; i < 100; ++i) chat_add_message(chat, words + std::to_string(i), 10 * kSecond, {12, 0});
}

// The chat opened on a coloured /give command with 25 suggestions for its item.
inline void bench_open_command(ChatState& chat) {
    chat.open = true;
    chat_input_open(chat.input, "/give @p minecraft:diamond_sword 1");
    chat.input.parse.spans = {{1, 5, kCommandSpanNoColour}, {6, 8, 'b'}, {9, 32, 'e'}, {33, 34, 'a'}};
    ChatSuggestions suggestions;
    for (int i = 0; i < 25; ++i) suggestions.items.push_back("minecraft:item_" + std::to_string(i));
    suggestions.made_for = chat.input.text;
    suggestions.start = 9;
    suggestions.end = 32;
    chat.input.suggestions = suggestions;
}
