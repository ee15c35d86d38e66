// The vendor service behind the cosmetics: the launcher signs the active account in
// (an offline account by name, a Microsoft account through a Mojang session join with
// the server id the service hands out), keeps the service's token per account in
// "zarn-account.json" (protected, written through a temporary file), and shows the
// catalogue and the player's own cosmetics. Reached through "/api/zarn…"; the state
// lock is held only to pick the account and to touch the account file, never while
// the service is asked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "foundation/json.h"
#include "launcher/http.h"
#include "launcher/state.h"

inline constexpr std::string_view kVendorAccountFileName = "zarn-account.json";

struct VendorSession {
    std::string account_id;
    std::string vendor_token;
};

struct VendorReply {
    uint16_t status = 0;
    JsonValue body;  // null when the body was no JSON
};

// One "/api/zarn…" request (the router hands them over without the lock).
HttpResponse vendor_route(LauncherShared& shared, const HttpRequest& request);

// The vendor state document: "online", "site", "catalog" or "error", "me", "kind",
// "name". Failures become members of the document.
JsonValue vendor_state(LauncherShared& shared);

// 200: the document. Another status: the reply's "error" text, else "{host} gaf fout
// {status}".
Result<JsonValue> vendor_parse_reply(uint16_t status, const JsonValue& body);

// The account file beside the store, and its token for one account (nothing when the
// file, the member or its protection is missing or damaged).
std::filesystem::path vendor_account_path(const std::filesystem::path& store_path);
std::optional<std::string> vendor_load_account(const std::filesystem::path& store_path, std::string_view account_id);
// Stores (or, without a token, removes) one account's token; the other members stay.
// A file that cannot be read as JSON is kept aside as "zarn-account.json.onleesbaar"
// before a fresh one is written, so no token is silently lost.
void vendor_save_account(const std::filesystem::path& store_path, std::string_view account_id,
                         const std::optional<std::string>& token);
