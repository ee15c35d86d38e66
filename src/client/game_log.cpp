#include "client/game_log.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "base/terminal_text.h"
#include "foundation/curl.h"
#include "foundation/formatting_codes.h"
#include "platform/file_write.h"

namespace {

struct LogTarget {
    std::mutex mutex;  // the game thread and the presence thread both append
    GameLogTarget to{kGameLogFileName, [](std::string_view text) {
                         std::fwrite(text.data(), 1, text.size(), stdout);
                         std::fflush(stdout);
                     }};
};

LogTarget& target() {
    static LogTarget log;
    return log;
}

}  // namespace

GameLogTarget game_log_redirect(GameLogTarget to) {
    std::lock_guard lock(target().mutex);
    std::swap(target().to, to);
    return to;
}

void game_log_start() {
    {
        std::lock_guard lock(target().mutex);
        if (!target().to.path.empty()) file_remove_quietly(target().to.path);
    }
    // curl's own English error lines are worth keeping for whoever reads the log, but
    // the player sees the Dutch message that says the same.
    curl_set_error_log([](std::string_view line) { log_append_line(line); });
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
    if (target().to.print) target().to.print(line);
    if (!target().to.path.empty()) (void)file_append(target().to.path, line);
}

void log_append_line(std::string_view text) {
    std::lock_guard lock(target().mutex);
    if (!target().to.path.empty()) (void)file_append(target().to.path, std::string(text) + "\n");
}
