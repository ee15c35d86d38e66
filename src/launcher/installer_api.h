// The local API of the installer and the uninstaller: the Host and token guards, the
// page, the state document and the routes that start and end the work.
#pragma once

#include "foundation/json.h"
#include "launcher/http.h"
#include "launcher/installer_state.h"

// The state document; called with the lock held.
JsonValue installer_status_json(const InstallerState& state);

// Serves one request. Starts workers; "/api/finish" also starts the process's end.
HttpResponse installer_route(const InstallerHandle& shared, const HttpRequest& request);

// The page address of this run.
std::string installer_page_address(uint16_t port, std::string_view token);
