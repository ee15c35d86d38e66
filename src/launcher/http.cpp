/*
 * Reads HTTP requests within fixed bounds and builds and writes the replies. http_parse_request
 * pulls lines and then the body through a LineReader, which hides how the source splits the bytes,
 * and afterwards takes the target apart into path and decoded query pairs. HttpRequestScan applies
 * the same line, header and body limits to a growing buffer without storing the request, so a
 * change to a limit or to the Content-Length rule must be made in both. Replies take their head
 * from http_response_head, whether they are joined into one string or sent in two parts.
 */
#include "launcher/http.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "launcher/ascii_text.h"

namespace {

// A buffered reader over the byte source with the line cap.
class LineReader {
public:
    // Only a reference to the source is kept, so the source must outlive the reader.
    explicit LineReader(const HttpByteSource& source) : source_(source) {}

    // The next line with its "\n", or nothing on a read error, a close before the line
    // end, or a line longer than the cap.
    std::optional<std::string> line() {
        std::string out;
        for (;;) {
            const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(pos_);
            const auto end = buffer_.begin() + static_cast<std::ptrdiff_t>(filled_);
            const auto newline = std::find(begin, end, uint8_t{'\n'});
            const size_t take = static_cast<size_t>((newline == end ? end : newline + 1) - begin);
            // The cap counts the "\n" and is tested before the append, so out never grows beyond
            // kHttpMaxLine, even when the line spans several refills.
            if (out.size() + take > kHttpMaxLine) return std::nullopt;
            out.append(reinterpret_cast<const char*>(buffer_.data() + pos_), take);
            pos_ += take;
            if (newline != end) return out;
            // Reaching this point means the buffer held no line end and was taken whole, so refill
            // overwrites nothing unread.
            if (!refill()) return std::nullopt;
        }
    }

    // Exactly n bytes, or nothing.
    std::optional<std::string> bytes(size_t n) {
        std::string out;
        out.reserve(n);
        while (out.size() < n) {
            // Bytes that came in with the head are used first; the source is asked again only once
            // the buffer is empty. For n = 0 nothing is read and the result is an empty string.
            if (pos_ == filled_ && !refill()) return std::nullopt;
            const size_t take = std::min(n - out.size(), filled_ - pos_);
            out.append(reinterpret_cast<const char*>(buffer_.data() + pos_), take);
            pos_ += take;
        }
        return out;
    }

private:
    bool refill() {
        Result<size_t> got = source_(std::span(buffer_));
        if (!got || *got == 0) return false;
        pos_ = 0;
        // The clamp keeps filled_ inside the buffer even if a source reports more bytes than it
        // was given room for.
        filled_ = std::min(*got, buffer_.size());
        return true;
    }

    const HttpByteSource& source_;
    std::array<uint8_t, kHttpBufferSize> buffer_{};
    size_t pos_ = 0;
    size_t filled_ = 0;
};

// An unsigned decimal with an optional leading '+'; too large a value saturates.
std::optional<uint64_t> parse_length(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // The bound is the largest value for which value * 10 + 9 still fits in 64 bits. Once
        // saturated, the value stays above it, so further digits cannot wrap it round to a small
        // length.
        value = value > (UINT64_MAX - 9) / 10 ? UINT64_MAX : value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

std::string_view reason_phrase(uint16_t status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 409: return "Conflict";
        default: return "Error";
    }
}

}  // namespace

std::optional<HttpRequest> http_parse_request(const HttpByteSource& source) {
    LineReader reader(source);
    std::optional<std::string> request_line = reader.line();
    if (!request_line || !text_is_utf8(*request_line)) return std::nullopt;
    // Only the method and the target are taken; whatever follows them on the line, such as the
    // version, is not checked.
    const std::vector<std::string_view> words = first_ascii_words(*request_line, 2);
    if (words.size() < 2) return std::nullopt;

    HttpRequest request;
    request.method = std::string(words[0]);
    // A copy of its own, because the path and query views made from it at the end point into this
    // string.
    const std::string target(words[1]);
    for (;;) {
        std::optional<std::string> line = reader.line();
        if (!line || !text_is_utf8(*line)) return std::nullopt;
        std::string_view text = *line;
        while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
        // Trailing white space is already gone, so a line of blanks also ends the head, as it does
        // in HttpRequestScan::feed.
        if (text.empty()) break;
        // Tested before the header is added: 64 headers are accepted and a 65th makes the request
        // unreadable.
        if (request.headers.size() == kHttpMaxHeaders) return std::nullopt;
        const size_t colon = text.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        request.headers.emplace_back(std::string(trim_ascii(text.substr(0, colon))),
                                     std::string(trim_ascii(text.substr(colon + 1))));
    }

    if (const std::string* length_text = http_header(request, "Content-Length")) {
        // A length that is not a number counts as 0 and leaves the body empty, while a saturated
        // one fails the size test below.
        const uint64_t length = parse_length(*length_text).value_or(0);
        if (length > kHttpMaxBody) return std::nullopt;
        std::optional<std::string> body = reader.bytes(static_cast<size_t>(length));
        if (!body) return std::nullopt;
        request.body = std::move(*body);
    }

    const HttpTarget split = http_split_target(target);
    request.path = std::string(split.path);
    if (split.query) request.query = parse_query_string(*split.query);
    return request;
}

std::optional<HttpRequest> http_parse_request_bytes(std::string_view bytes) {
    // The lambda consumes the view it captured by reference. When nothing is left it returns 0,
    // which the reader takes as a closed peer, so a truncated request fails instead of looping.
    const HttpByteSource source = [&](std::span<uint8_t> out) -> Result<size_t> {
        const size_t n = std::min(out.size(), bytes.size());
        std::copy_n(bytes.data(), n, out.data());
        bytes.remove_prefix(n);
        return n;
    };
    return http_parse_request(source);
}

// Offsets into received are kept between calls, so earlier bytes must stay in place at the front.
// For "GET / HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi" the lines end at 16, 35 and 37; head_end_
// becomes 37 and the request is complete at 39 bytes. An Unreadable verdict is not remembered, so
// the caller must stop feeding after it.
HttpRequestScan::Verdict HttpRequestScan::feed(std::string_view received) {
    while (!head_done_) {
        const size_t newline = received.find('\n', line_start_);
        if (newline == std::string_view::npos) {
            // Even its line end would make the line too long.
            return received.size() - line_start_ >= kHttpMaxLine ? Verdict::Unreadable : Verdict::More;
        }
        std::string_view line = received.substr(line_start_, newline + 1 - line_start_);
        if (line.size() > kHttpMaxLine) return Verdict::Unreadable;
        // Moves on only past a whole line; an unfinished one is searched again from its start on
        // the next call.
        line_start_ = newline + 1;
        if (lines_++ == 0) continue;  // the request line
        while (!line.empty() && is_ascii_space(line.back())) line.remove_suffix(1);
        if (line.empty()) {
            head_done_ = true;
            head_end_ = line_start_;
            break;
        }
        // lines_ includes the request line, so lines_ - 1 is the number of headers so far. The
        // empty line has left the loop before this test and does not count.
        if (lines_ - 1 > kHttpMaxHeaders) return Verdict::Unreadable;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return Verdict::Unreadable;
        // The first Content-Length wins, matching http_header in the parser; otherwise the two
        // could disagree on where the body ends.
        if (!length_seen_ && ascii_equal_ignoring_case(trim_ascii(line.substr(0, colon)), "Content-Length")) {
            length_seen_ = true;
            body_length_ = parse_length(trim_ascii(line.substr(colon + 1))).value_or(0);
            if (body_length_ > kHttpMaxBody) return Verdict::Unreadable;
        }
    }
    return received.size() >= length() ? Verdict::Complete : Verdict::More;
}

std::string http_response_head(const HttpResponse& response) {
    std::string out;
    out.reserve(256);
    out += "HTTP/1.1 ";
    out += std::to_string(response.status);
    out += ' ';
    out += reason_phrase(response.status);
    out += "\r\nContent-Type: ";
    out += response.content_type;
    out += "\r\nContent-Length: ";
    // The length comes from body_bytes, so it fits the shared body when there is one.
    out += std::to_string(response.body_bytes().size());
    out += "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer"
           "\r\nConnection: close\r\n";
    // Names and values are written as they stand, so they must not contain line breaks.
    for (const auto& [name, value] : response.extra_headers) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    out += "\r\n";
    return out;
}

std::string http_response_text(const HttpResponse& response) {
    std::string out = http_response_head(response);
    out += response.body_bytes();
    return out;
}

void http_write_response(Socket& socket, const HttpResponse& response) {
    // One gathered write: a head and a body sent apart can wait for the peer's
    // delayed acknowledgement between them, and joining them would copy the body.
    const std::string head = http_response_head(response);
    // The parts below only point at head and at the response's body, so both must stay alive until
    // the send returns.
    const std::string_view body = response.body_bytes();
    const std::span<const uint8_t> parts[] = {
        std::span(reinterpret_cast<const uint8_t*>(head.data()), head.size()),
        std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size())};
    (void)socket_send_all_parts(socket, parts);
}

HttpResponse http_error_response(uint16_t status, std::string_view text) {
    JsonObject object;
    object.insert_or_assign("error", JsonValue(text));
    HttpResponse response;
    response.status = status;
    response.content_type = std::string(kJsonType);
    response.body = json_to_string(JsonValue(std::move(object)));
    return response;
}

HttpResponse http_json_response(const JsonValue& value) {
    HttpResponse response;
    response.content_type = std::string(kJsonType);
    response.body = json_to_string(value);
    return response;
}

// A body that holds the JSON literal null gives the same result as an unusable one, so callers
// cannot tell them apart.
JsonValue http_body_json(std::string_view body) {
    if (body.empty() || !text_is_utf8(body)) return JsonValue();
    Result<JsonValue> parsed = json_parse(body);
    if (!parsed) return JsonValue();
    return std::move(parsed).value();
}

// The first match wins and case matters, unlike in http_header. The pointer leads into the request
// and holds only while its query is unchanged.
const std::string* http_query_param(const HttpRequest& request, std::string_view key) {
    for (const auto& [name, value] : request.query) {
        if (name == key) return &value;
    }
    return nullptr;
}

const std::string* http_header(const HttpRequest& request, std::string_view name) {
    for (const auto& [key, value] : request.headers) {
        if (ascii_equal_ignoring_case(key, name)) return &value;
    }
    return nullptr;
}

// Both parts are views into target. "/a?b?c" gives "/a" and "b?c"; "/a?" gives an empty query,
// which is distinct from none at all.
HttpTarget http_split_target(std::string_view target) {
    const size_t mark = target.find('?');
    if (mark == std::string_view::npos) return {target, std::nullopt};
    return {target.substr(0, mark), target.substr(mark + 1)};
}

// Splitting comes before decoding, so an encoded "%26" stays inside its value. Order and
// duplicates are kept and empty pieces are skipped: "a=1&&b" gives ("a", "1") and ("b", "").
std::vector<std::pair<std::string, std::string>> parse_query_string(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!text.empty()) {
        const size_t amp = text.find('&');
        const std::string_view piece = text.substr(0, amp);
        if (!piece.empty()) pairs.push_back(parse_query_pair(piece));
        if (amp == std::string_view::npos) break;
        text.remove_prefix(amp + 1);
    }
    return pairs;
}

std::pair<std::string, std::string> parse_query_pair(std::string_view piece) {
    // Only the first '=' divides the pair, so "a=b=c" gives "a" and "b=c".
    const size_t eq = piece.find('=');
    if (eq == std::string_view::npos) return {url_decode(piece), std::string()};
    return {url_decode(piece.substr(0, eq)), url_decode(piece.substr(eq + 1))};
}

std::string url_decode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // Both digits must lie inside the text: "%41" becomes "A", while "%4" and "%zz" stay as
        // they are.
        if (c == '%' && i + 2 < bytes.size()) {
            const int high = ascii_hex_digit(bytes[i + 1]);
            const int low = ascii_hex_digit(bytes[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                // Skips the '+' rule below, so "%2B" yields a real plus sign and not a space.
                continue;
            }
        }
        out += c == '+' ? ' ' : c;
    }
    // The UTF-8 repair waits until all bytes are decoded, because one character may be spread over
    // several escapes, as in "%C3%A9".
    return utf8_lossy(out);
}

JsonValue json_string_values(const std::vector<std::string>& texts) {
    JsonArray array;
    array.reserve(texts.size());
    for (const std::string& text : texts) array.emplace_back(text);
    return JsonValue(std::move(array));
}
