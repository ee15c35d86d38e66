/*
 * Builds the HTML of a built-in page together with the content security policy it is served under.
 * local_page fills in the token, cuts out the inline script and puts its SHA-256 in the policy;
 * launcher_page does this for the launcher's own page and then adds the vendor's origin as an
 * image source. The order matters: the hash must cover the script as the browser receives it,
 * token included.
 */
#include "launcher/page.h"

#include "launcher/secret.h"
#include "foundation/folders.h"
#include "foundation/sha.h"

namespace {

constexpr std::string_view kPage =
#include "data/launcher_page.inc"
    ;

constexpr std::string_view kTokenPlaceholder = "__ZARN_TOKEN__";

// Searches on behind each match, so text that was put in is not searched again. The text to find
// must not be empty: it would match at 0 forever.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (;;) {
        const size_t at = text.find(from);
        if (at == std::string_view::npos) break;
        out.append(text.substr(0, at));
        out.append(to);
        text.remove_prefix(at + from.size());
    }
    out.append(text);
    return out;
}

// The text between the page's one "<script>" and its "</script>".
std::string_view inline_script(std::string_view html) {
    const size_t open = html.find("<script>");
    if (open == std::string_view::npos) return {};
    // 8 is the length of "<script>".
    const size_t start = open + 8;
    const size_t close = html.find("</script>", start);
    if (close == std::string_view::npos) return {};
    return html.substr(start, close - start);
}

}  // namespace

std::string_view launcher_page_template() { return kPage; }

std::string base64_encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make 24 bits, read as four groups of 6: "Man" becomes "TWFu". The step
        // through uint8_t keeps bytes from 0x80 up from being sign-extended over their neighbours.
        const uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16 |
                           static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    // One byte left gives two characters and "==", two give three and "=": "M" becomes "TQ==",
    // "Ma" becomes "TWE=".
    if (rest > 0) {
        uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        if (rest == 2) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> vendor_image_origin(std::string_view url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos || (url.substr(0, scheme) != "https" && url.substr(0, scheme) != "http"))
        return std::nullopt;
    // Without a slash after the host, end is npos and substr takes the whole address.
    const size_t end = url.find('/', scheme + 3);
    const std::string_view origin = url.substr(0, end);
    if (origin.size() == scheme + 3) return std::nullopt;
    for (char c : origin.substr(scheme + 3)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == ':' || c == '[' || c == ']';
        if (!plain) return std::nullopt;
    }
    return std::string(origin);
}

LauncherPage launcher_page(std::string_view token) {
    LauncherPage page = local_page(kPage, token);
    // The wardrobe shows the vendor's cape pictures; images come from there and from
    // nowhere else.
    if (const std::optional<std::string> origin = vendor_image_origin(vendor_base_url())) {
        // Finds the image rule by its exact text in local_page; if the two differ, the policy
        // stays unchanged and the vendor's pictures are blocked.
        page.policy = replace_all(page.policy, "img-src 'self' data:", "img-src 'self' data: " + *origin);
    }
    return page;
}

LauncherPage local_page(std::string_view page_template, std::string_view token) {
    LauncherPage page;
    page.html = replace_all(page_template, kTokenPlaceholder, token);
    const std::string_view script = inline_script(page.html);
    const std::string digest_hex =
        sha256_digest(std::span(reinterpret_cast<const uint8_t*>(script.data()), script.size()));
    // The policy wants base64 of the 32 raw bytes, not of their hexadecimal text.
    const std::optional<std::vector<uint8_t>> digest = hex_decode(digest_hex);
    const std::string digest_bytes = digest ? std::string(digest->begin(), digest->end()) : std::string();
    // What is not listed falls back to 'none'; base-uri, form-action and frame-ancestors have no
    // such fallback and are closed by name.
    page.policy = "default-src 'none'; script-src 'sha256-" + base64_encode(digest_bytes) +
                  "'; style-src 'unsafe-inline'; img-src 'self' data:; connect-src 'self'; base-uri 'none'; "
                  "form-action 'none'; frame-ancestors 'none'";
    return page;
}
