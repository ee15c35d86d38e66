// The request reader on any bytes, cut into reads of sizes that the first input byte
// chooses: it never reads past its bounds, and what it gives back keeps its promises
// (a path without '?', at most 64 headers, a body no longer than the limit, the
// query decoded to UTF-8). The query decoder also runs on the raw bytes. The scan that
// gathers a request before a worker reads it agrees with the reader: fed the same bytes
// in the same pieces, it never calls a readable request unreadable, and the request it
// calls complete reads the same from its own bytes alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <string_view>

#include "support/fuzz_agree.h"
#include "base/utf8.h"
#include "launcher/http.h"

int http_request_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t chunk = 1 + data[0] % 64;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t pos = 0;
    const HttpByteSource source = [&](std::span<uint8_t> out) -> Result<size_t> {
        const size_t n = std::min({chunk, out.size(), text.size() - pos});
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(text[pos + i]);
        pos += n;
        return n;
    };
    if (const std::optional<HttpRequest> request = http_parse_request(source)) {
        agree(request->path.find('?') == std::string::npos);
        agree(request->headers.size() <= kHttpMaxHeaders);
        agree(request->body.size() <= kHttpMaxBody);
        agree(text_is_utf8(request->method) && text_is_utf8(request->path));
        for (const auto& [key, value] : request->query) agree(text_is_utf8(key) && text_is_utf8(value));
        (void)http_body_json(request->body);
    }
    const std::optional<HttpRequest> whole = http_parse_request_bytes(text);
    HttpRequestScan scan;
    HttpRequestScan::Verdict verdict = HttpRequestScan::Verdict::More;
    for (size_t end = 0; end < text.size() && verdict == HttpRequestScan::Verdict::More;) {
        end = std::min(text.size(), end + chunk);
        verdict = scan.feed(std::string_view(text).substr(0, end));
    }
    if (verdict == HttpRequestScan::Verdict::Unreadable) agree(!whole);
    if (verdict == HttpRequestScan::Verdict::Complete) {
        agree(scan.length() <= text.size());
        const std::optional<HttpRequest> alone = http_parse_request_bytes(std::string_view(text).substr(0, scan.length()));
        agree(alone.has_value() == whole.has_value());
        if (alone) agree(alone->body == whole->body && alone->headers == whole->headers && alone->path == whole->path);
    }
    if (verdict == HttpRequestScan::Verdict::More) agree(!whole);
    for (const auto& [key, value] : parse_query_string(text)) {
        agree(text_is_utf8(key) && text_is_utf8(value));
        agree(key.size() <= text.size() * 3 && value.size() <= text.size() * 3);
    }
    return 0;
}
