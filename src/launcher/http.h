// The small HTTP/1.1 server of the launcher's (and later the installer's) local page:
// one request per connection, read whole within fixed bounds, one reply with a fixed
// set of headers, then the connection closes. No keep-alive, chunking, compression
// or TLS; access control (Host and token) belongs to the connection handlers.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "foundation/json.h"
#include "platform/socket.h"

inline constexpr size_t kHttpMaxBody = 0x100000;
inline constexpr size_t kHttpMaxHeaders = 64;
inline constexpr size_t kHttpBufferSize = 8192;
// The longest line a request may have (request line or header, with its line end).
// The longest honest line is a request line with its query, far below this; a longer
// one is treated as a malformed request.
inline constexpr size_t kHttpMaxLine = 8192;

inline constexpr std::string_view kJsonType = "application/json; charset=utf-8";
inline constexpr std::string_view kHtmlType = "text/html; charset=utf-8";

struct HttpRequest {
    std::string method;
    std::string path;  // the target up to its first '?', not decoded
    std::vector<std::pair<std::string, std::string>> query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

struct HttpResponse {
    std::string body;
    // A body made once and shared by every reply that carries it (the page, an
    // unchanged state document); when set, it is sent in place of `body`, as it
    // stands, without a copy.
    std::shared_ptr<const std::string> shared_body;
    std::string content_type;
    uint16_t status = 200;
    // Written after the fixed headers, for the page's content security policy.
    std::vector<std::pair<std::string, std::string>> extra_headers;

    std::string_view body_bytes() const { return shared_body ? std::string_view(*shared_body) : body; }
};

// Fills the span with the next bytes; 0 when the peer has closed, an error when the
// read failed or its time ran out.
using HttpByteSource = std::function<Result<size_t>(std::span<uint8_t>)>;

// Reads one request from the source; nothing when it cannot be read (the caller
// closes the connection without a reply).
std::optional<HttpRequest> http_parse_request(const HttpByteSource& source);

// Reads one request from bytes that hold all of it (what HttpRequestScan found
// complete); bytes after the request are ignored.
std::optional<HttpRequest> http_parse_request_bytes(std::string_view bytes);

// Follows the bytes of a request as they arrive and tells when all of it is there
// (the head up to its empty line, then Content-Length bytes of body), or that it can
// never be read (a line over the cap, too many headers, too long a body), before a
// thread is spent on it. It applies the reader's own rules; the reader still checks
// the rest (UTF-8, the request line's words, the ':' of each header).
class HttpRequestScan {
public:
    enum class Verdict { More, Complete, Unreadable };
    // `received` is every byte so far (the earlier ones unchanged); the scan goes on
    // where the last call stopped.
    Verdict feed(std::string_view received);
    // After Complete: the request's length, head and body.
    size_t length() const { return head_end_ + static_cast<size_t>(body_length_); }
    bool head_complete() const { return head_done_; }

private:
    size_t line_start_ = 0;
    size_t lines_ = 0;
    size_t head_end_ = 0;
    uint64_t body_length_ = 0;
    bool length_seen_ = false;
    bool head_done_ = false;
};

// The status line, the fixed headers and the extra ones, up to the empty line.
std::string http_response_head(const HttpResponse& response);
// The head and the body, as one buffer.
std::string http_response_text(const HttpResponse& response);
// Writes the head and the body (without joining them); write errors are ignored.
void http_write_response(Socket& socket, const HttpResponse& response);

// A reply holding {"error": text}.
HttpResponse http_error_response(uint16_t status, std::string_view text);
// A 200 reply with a JSON body.
HttpResponse http_json_response(const JsonValue& value);

// The body parsed as JSON; Null for an empty body, one that is not UTF-8 or not JSON.
JsonValue http_body_json(std::string_view body);

const std::string* http_query_param(const HttpRequest& request, std::string_view key);
// The first header of that name, ASCII case ignored.
const std::string* http_header(const HttpRequest& request, std::string_view name);

struct HttpTarget {
    std::string_view path;
    std::optional<std::string_view> query;
};
HttpTarget http_split_target(std::string_view target);

std::vector<std::pair<std::string, std::string>> parse_query_string(std::string_view text);
std::pair<std::string, std::string> parse_query_pair(std::string_view piece);
std::string url_decode(std::string_view bytes);

JsonValue json_string_values(const std::vector<std::string>& texts);
