// The launcher page, compiled in from data/launcher_page.html.
#pragma once

#include <string>
#include <string_view>

#include "launcher/state.h"

// The page text as built in, with its token placeholder.
std::string_view launcher_page_template();

// The page with every "__ZARN_TOKEN__" replaced by the token, and the content security
// policy that allows exactly its inline script (by the script's SHA-256), its inline
// styles, images from itself and data addresses, and requests to its own origin only.
LauncherPage launcher_page(std::string_view token);
// The same for another built-in page with one inline script (the installer's).
LauncherPage local_page(std::string_view page_template, std::string_view token);

// The standard base64 text of the bytes, with padding.
std::string base64_encode(std::string_view bytes);
