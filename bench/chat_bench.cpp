// The chat's per-frame and per-message costs: drawing the open chat (20 lines wrapped
// again every frame, a coloured command with a list of 10 suggestions), adding a line
// to a full store, and wrapping one very long line, which a server may send.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_interface.h"
#include "hud/chat_screen.h"
#include "hud/chat_suggestions.h"
#include "ui/bitmap_text.h"
#include "ui/sprite_atlas.h"
#include "ui/text_wrap.h"

namespace {

constexpr ChatInstant kSecond = 1'000'000'000;

ChatState full_chat() {
    ChatState chat;
    bench_fill_chat(chat);
    return chat;
}

void BM_ChatOpenDraw(benchmark::State& state) {
    UiDrawList list = bench_font_list();
    ChatState chat = full_chat();
    bench_open_command(chat);
    for (auto _ : state) {
        ui_clear(list);
        chat_screen_draw(chat, list, ChatScreenView{3, 427, 240, 20 * kSecond, 0, 0, 0});
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_ChatOpenDraw)->Unit(benchmark::kMicrosecond);

void BM_ChatAddToAFullStore(benchmark::State& state) {
    ChatState chat = full_chat();
    chat.merge = true;
    chat.highlight_name = "Steve";
    int n = 0;
    for (auto _ : state) {
        chat_add_message(chat, "<Alex> hoi steve, nummer " + std::to_string(n++), 20 * kSecond, {12, 0});
        benchmark::DoNotOptimize(chat.lines.back());
    }
}
BENCHMARK(BM_ChatAddToAFullStore)->Unit(benchmark::kMicrosecond);

void BM_ChatWrapALongWord(benchmark::State& state) {
    const UiDrawList list = bench_font_list();
    const std::string word(static_cast<size_t>(state.range(0)), 'w');
    for (auto _ : state) benchmark::DoNotOptimize(chat_wrap_message(ui_bitmap_font(list), word, 320));
}
BENCHMARK(BM_ChatWrapALongWord)->Arg(4096)->Arg(262144)->Unit(benchmark::kMillisecond);

// Before timing: the open chat draws the same frame every time, a full store stays at
// its 100 lines with the newest last, and a long word wraps into several lines that
// together are the word.
void check_result() {
    UiDrawList list = bench_font_list();
    ChatState chat = full_chat();
    chat.open = true;
    chat_input_open(chat.input, "/give @p minecraft:diamond_sword 1");
    bench_require_repeatable_draw(list, [&](UiDrawList& l) {
        ui_clear(l);
        chat_screen_draw(chat, l, ChatScreenView{3, 427, 240, 20 * kSecond, 0, 0, 0});
    }, "the open chat");
    ChatState store = full_chat();
    chat_add_message(store, "<Alex> hoi steve, nummer 1", 20 * kSecond, {12, 0});
    bench_require(store.lines.size() == 100, "a full store keeps 100 lines: " + std::to_string(store.lines.size()));
    const std::string word(4096, 'w');
    const std::vector<std::string> lines = chat_wrap_message(ui_bitmap_font(list), word, 320);
    std::string joined;
    for (const std::string& line : lines) joined += line;
    bench_require(lines.size() > 1 && joined == word, "a long word wraps into lines that make the word");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_result); }
