#include "platform/app_browser.h"

#include <thread>

#include "platform/process.h"

std::vector<std::string> app_browser_candidates() {
    std::vector<std::string> found;
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
        if (auto path = find_program(name)) found.push_back(std::move(*path));
    }
    return found;
}

bool shell_open(std::string_view target) {
    ProcessOptions options;
    options.program = "xdg-open";
    options.args = {std::string(target)};
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Null;
    options.stderr_mode = StdioMode::Null;
    Result<ChildProcess> child = process_start(options);
    if (!child) return false;
    // The opener hands over and ends soon; someone must collect it, and nobody
    // here waits for its answer.
    std::thread([opener = std::move(child.value())]() mutable { (void)process_wait(opener); }).detach();
    return true;
}
