// The launcher's server list (adding an entry) and the status ping of one address.
#pragma once

#include <string_view>

#include "base/error.h"
#include "foundation/json.h"
#include "launcher/http.h"
#include "launcher/state.h"

// {"address", "name"}: appends an entry unless one with the same address (ASCII case
// ignored) is there. The caller holds the state lock.
Result<void> launcher_add_server(LauncherState& state, const JsonValue& body);

// Pings the address (3 s time-outs) and builds the whole reply; needs no state.
HttpResponse launcher_server_ping(std::string_view address);
