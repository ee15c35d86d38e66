// The launcher page, compiled in from data/launcher_page.html.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "launcher/state.h"

// The page text as built in, with its token placeholder.
std::string_view launcher_page_template();

// The page with every "__ZARN_TOKEN__" replaced by the token, and the content security
// policy that allows exactly its inline script (by the script's SHA-256), its inline
// styles, images from itself, data addresses and the vendor service (the wardrobe's
// pictures), and requests to its own origin only.
LauncherPage launcher_page(std::string_view token);
// The same for another built-in page with one inline script (the installer's).
LauncherPage local_page(std::string_view page_template, std::string_view token);
// The scheme, host and port of an http or https address, for a security policy;
// nothing when the host part holds anything but letters, digits, '.', '-', ':', '['
// and ']' (a policy splits its sources at blanks, ';' and ',').
std::optional<std::string> vendor_image_origin(std::string_view url);

// The standard base64 text of the bytes, with padding.
std::string base64_encode(std::string_view bytes);
