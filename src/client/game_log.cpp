#include "client/game_log.h"

#include <cstdio>
#include <mutex>

#include "base/terminal_text.h"
#include "foundation/formatting_codes.h"
#include "platform/file_write.h"

namespace {

struct LogTarget {
    std::mutex mutex;  // the game thread and the presence thread both append
    std::string path = kGameLogFileName;
    std::function<void(std::string_view)> print = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    };
};

LogTarget& target() {
    static LogTarget log;
    return log;
}

}  // namespace

void game_log_redirect(std::string path, std::function<void(std::string_view)> print) {
    std::lock_guard lock(target().mutex);
    target().path = std::move(path);
    target().print = std::move(print);
}

void game_log_start() {
    std::lock_guard lock(target().mutex);
    file_remove_quietly(target().path);
}

std::string game_log_entry(std::string_view text) {
    std::string entry = terminal_safe_text(strip_formatting_codes(text));
    for (char& c : entry) {
        if (c == '\n') c = ' ';
    }
    return entry;
}

void game_log_line(std::string_view text) {
    const std::string line = game_log_entry(text) + "\n";
    std::lock_guard lock(target().mutex);
    target().print(line);
    (void)file_append(target().path, line);
}

void log_append_line(std::string_view text) {
    std::lock_guard lock(target().mutex);
    (void)file_append(target().path, std::string(text) + "\n");
}
