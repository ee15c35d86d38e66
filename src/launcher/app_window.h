// The app window that shows a local page, and the shell calls for folders and https
// addresses.
//
// The page address carries the run's access token. It is never put on a browser's
// command line, where every user of the machine can read it: the browser is given a
// small forwarding page instead, a file only this user may read, which sends it on
// to the address.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"

struct AppWindow {
    std::optional<ChildProcess> process;  // absent when only the desktop opener ran
    std::filesystem::path forwarder;      // the forwarding page, to remove once used
    bool shown = false;                   // a browser or the opener started
};

// The browser's command line after the program: app mode on `target`, the profile
// folder, the size and the quiet switches.
std::vector<std::string> app_window_arguments(std::string_view target, const std::filesystem::path& profile,
                                              int width, int height);

// Writes the forwarder into `local_dir` and starts the first browser that starts, on
// its own profile folder "webview" there; without one, hands the forwarder to the
// desktop's opener.
AppWindow open_app_window(std::string_view address, const std::filesystem::path& local_dir, int width, int height);

// The folder in the desktop's file manager; failures are ignored.
void open_in_explorer(const std::filesystem::path& folder);
// Only texts that start with "https://" are opened.
void open_https_url(std::string_view text);

// A file: address for a local path.
std::string file_url(const std::filesystem::path& path);
