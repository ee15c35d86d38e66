// A setup child's output as any bytes: split into lines in pieces of any size, each line
// into the task with its progress. Progress stays within 0..1 and never drops; at most
// 200 lines are kept, none longer than the line limit's decoded size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "launcher/setup_task.h"

int setup_lines_fuzz_one_input(const uint8_t* data, size_t size) {
    LauncherTask task;
    task.progress = 0.02f;
    ChildLineSplitter splitter;
    float last = task.progress;
    const auto deliver = [&](std::string_view raw) {
        (void)task_add_line(task, setup_progress_line, raw);
        if (task.progress < last || task.progress > 0.95f) std::abort();
        last = task.progress;
    };
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first byte picks the read size, as a pipe hands out whatever has arrived.
    const size_t step = size == 0 ? 1 : static_cast<size_t>(data[0] % 64) + 1;
    for (size_t at = 0; at < bytes.size(); at += step) splitter.feed(bytes.substr(at, step), deliver);
    splitter.finish(deliver);
    if (task.lines.size() > kTaskLinesKept) std::abort();
    for (const std::string& line : task.lines) {
        if (line.empty() || line.size() > kChildLineLimit * 3) std::abort();
    }
    return 0;
}
