/*
 * Turns a sign-in secret into prefixed hexadecimal text for the store, and back. The prefix
 * records which form was written, so reading does not depend on what the system can protect now.
 * Each failure while reading gives nothing instead of a partial secret.
 */
#include "launcher/secret.h"

#include "base/utf8.h"
#include "foundation/math.h"
#include "launcher/ascii_text.h"
#include "platform/secret_protect.h"

namespace {

// Both prefixes must stay six characters long: unprotect_secret cuts at that fixed place.
constexpr std::string_view kProtected = "dpapi:";
constexpr std::string_view kPlain = "plain:";

std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::optional<std::string> utf8_text(const std::vector<uint8_t>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    if (!text_is_utf8(text)) return std::nullopt;
    return text;
}

}  // namespace

std::optional<std::vector<uint8_t>> hex_decode(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = ascii_hex_digit(text[i]);
        const int low = ascii_hex_digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // Two digits make one byte: "4f" gives 4 * 16 + 15 = 79.
        out.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return out;
}

std::string protect_secret(std::string_view secret) {
    if (std::optional<std::vector<uint8_t>> blob = os_protect_bytes(bytes_of(secret)))
        return std::string(kProtected) + hex_encode(*blob);
    return std::string(kPlain) + hex_encode(bytes_of(secret));
}

std::optional<std::string> unprotect_secret(std::string_view stored) {
    // Six prefix characters plus digit pairs always make an even length, so an odd one is damaged.
    // "plain:6869" has ten characters and gives "hi".
    if (stored.size() < 6 || stored.size() % 2 != 0) return std::nullopt;
    const std::string_view prefix = stored.substr(0, 6);
    if (prefix != kPlain && prefix != kProtected) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes = hex_decode(stored.substr(6));
    if (!bytes) return std::nullopt;
    if (prefix == kPlain) return utf8_text(*bytes);
    std::optional<std::vector<uint8_t>> secret = os_unprotect_bytes(*bytes);
    if (!secret) return std::nullopt;
    return utf8_text(*secret);
}
