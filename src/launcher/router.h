// One connection of the launcher's local server: the Host and token checks, the page,
// and the JSON API under the state lock.
#pragma once

#include "launcher/http.h"
#include "launcher/state.h"
#include "platform/socket.h"

struct RouteOutcome {
    HttpResponse response;
    // "/api/quit": the window is closed and the lock removed; the caller ends the
    // process without a reply.
    bool quit = false;
    // "/api/focus": answered at once; the caller swaps the window after replying.
    bool focus = false;
};

// Serves one read request. Does not write, does not end the process.
RouteOutcome launcher_route(LauncherShared& shared, const HttpRequest& request);

// Opens the app window on this run's page address and keeps its process and forwarder
// in the state (an older forwarder is removed). False when no browser and no opener
// started. The caller holds the state lock.
bool launcher_open_window(LauncherState& state);

// After a "/api/focus" reply: ends the old window and opens a new one.
void launcher_swap_window(LauncherShared& shared);

// Serves the request in the bytes (as gathered by launcher/http_intake.h), writes the
// answer and closes the socket.
void launcher_handle_connection(Socket socket, std::string_view request_bytes, const LauncherHandle& shared);

// Equal texts, compared in a time that does not depend on where they differ.
bool secrets_equal(std::string_view a, std::string_view b);

// The address of the page for this run.
std::string launcher_page_address(uint16_t port, std::string_view token);
