// The watcher over any output stream: the bytes are cut into lines by the reader's
// splitter in pieces whose sizes the input chooses, then read by the watcher. Never a
// crash; readiness at most once and exactly when a ready line came; the kept lines
// bounded; the final event always one of its kinds with a Dutch text on failure.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "singleplayer/server_output.h"

int server_watch_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t piece = 1 + data[0] % 64;
    const bool stop_asked = data[1] & 1;
    const std::string_view stream(reinterpret_cast<const char*>(data + 2), size - 2);

    LineSplitter splitter;
    ServerWatch watch(25565);
    std::vector<LocalServerEvent> events;
    size_t ready_events = 0;
    bool ready_line = false;
    const auto take = [&](std::string line) {
        if (!text_is_utf8(line)) std::abort();
        if (line.size() > LineSplitter::kMaxLine) std::abort();
        const auto has = [&](const char* part) { return line.find(part) != std::string::npos; };
        // A loading-stage line is only that, even when it also reads like the ready line.
        const bool stage = has("Preparing level") || has("Upgrading") || has("file fix") || has("Fixing");
        if (!stage && has("Done (") && has("For help")) ready_line = true;
        watch.on_line(std::move(line), events);
        if (watch.last_lines().size() > ServerWatch::kKeptLines) std::abort();
    };
    for (size_t at = 0; at < stream.size(); at += piece) splitter.feed(stream.substr(at, piece), take);
    splitter.finish(take);
    for (const LocalServerEvent& event : events)
        if (event.kind == LocalServerEvent::Kind::Ready) ++ready_events;
    if (ready_events != (ready_line ? 1u : 0u) || watch.ready() != ready_line) std::abort();

    const LocalServerEvent final_event = watch.final_event(data[1] >> 1, stop_asked);
    if (final_event.kind == LocalServerEvent::Kind::Failed) {
        if (final_event.text.empty() || !text_is_utf8(final_event.text)) std::abort();
    } else if (final_event.kind != LocalServerEvent::Kind::Stopped || !ready_line) {
        std::abort();
    }
    return 0;
}
