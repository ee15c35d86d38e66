/*
 * Shows a local page in a browser window without putting its address on a command line. The
 * address is written into a small HTML file, the file's path becomes a file: address, and the
 * browser candidates are tried in order with that as their target. If none starts, the desktop's
 * opener gets the file instead. The caller learns the outcome from the returned AppWindow, not
 * from an error.
 */
#include "launcher/app_window.h"

#include "foundation/json.h"
#include "foundation/math.h"
#include "platform/app_browser.h"
#include "platform/files.h"
#include "platform/private_files.h"

namespace {

std::string forwarder_html(std::string_view address) {
    std::string quoted;
    json_write_string(address, quoted);
    // The address is ours (loopback, port, hexadecimal token), yet it is quoted as a
    // JSON string with <, & and > escaped so that nothing in it could leave the
    // attribute or the script.
    std::string attribute(address);
    return "<!doctype html><meta charset=\"utf-8\"><meta name=\"referrer\" content=\"no-referrer\">"
           "<meta http-equiv=\"refresh\" content=\"0;url=" + attribute + "\"><title>Zarn Client</title>"
           "<script>location.replace(" + quoted + ")</script>";
}

}  // namespace

std::string file_url(const std::filesystem::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = path_to_utf8(path);
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    std::string out = "file://";
    if (!text.empty() && text.front() != '/') out += '/';
    // Unsigned, so that a byte above 127 shifts to an index from 8 to 15 and not to a negative
    // one.
    for (unsigned char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~' || c == ':';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::vector<std::string> app_window_arguments(std::string_view target, const std::filesystem::path& profile,
                                              int width, int height) {
    // A profile folder of its own keeps the window apart from a browser the user already has open.
    // The throttling switches keep the page's timers running while the window is covered.
    return {"--app=" + std::string(target),
            "--user-data-dir=" + path_to_utf8(profile),
            "--window-size=" + std::to_string(width) + "," + std::to_string(height),
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-background-timer-throttling",
            "--disable-renderer-backgrounding",
            "--disable-background-mode",
            "--disable-features=Translate,msEdgeSidebarV2,msHubApps"};
}

AppWindow open_app_window(std::string_view address, const std::filesystem::path& local_dir, int width, int height) {
    AppWindow window;
    const std::filesystem::path profile = local_dir / "webview";
    // A fresh name for each window, so a browser still reading an old one is not
    // handed a half-written file.
    window.forwarder = local_dir / ("open-" + random_hex_id(8) + ".html");
    std::filesystem::path temporary = window.forwarder;
    temporary += ".tmp";
    // On failure shown stays false and no browser is tried; forwarder already holds the path.
    if (!file_replace_private(window.forwarder, temporary, forwarder_html(address), Flush::No)) return window;
    const std::string target = file_url(window.forwarder);
    for (const std::string& browser : app_browser_candidates()) {
        ProcessOptions options;
        options.program = browser;
        options.args = app_window_arguments(target, profile, width, height);
        options.stdin_mode = StdioMode::Null;
        options.stdout_mode = StdioMode::Null;
        options.stderr_mode = StdioMode::Null;
        Result<ChildProcess> child = process_start(options);
        // A candidate that fails to start is passed over without a report, and the next one gets
        // its turn.
        if (child) {
            window.process = std::move(child).value();
            window.shown = true;
            return window;
        }
    }
    window.shown = shell_open(path_to_utf8(window.forwarder));
    return window;
}

void open_in_explorer(const std::filesystem::path& folder) { (void)shell_open(path_to_utf8(folder)); }

void open_https_url(std::string_view text) {
    // The test is case-sensitive, and a text with another scheme is dropped silently.
    if (text.starts_with("https://")) (void)shell_open(text);
}
