/*
 * Checks the launcher's HTTP code in both directions: reading a request from a byte source, and
 * writing a response as text. The parse helper plays a socket that delivers its data in small
 * pieces and then ends. The large table runs each request through the reader and through
 * HttpRequestScan, which only decides where a request ends or that it cannot be read. What the
 * scan calls complete is then cut to its length and read again, so the two must agree. The
 * remaining tests cover decoding, header lookup, read errors, response text and JSON bodies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/http.h"

namespace {

// Hands the text out in pieces of `chunk` bytes, as a socket may.
std::optional<HttpRequest> parse(const std::string& text, size_t chunk = 7) {
    // The source below holds this by reference, so each call goes on where the last one stopped.
    size_t pos = 0;
    const HttpByteSource source = [&](std::span<uint8_t> out) -> Result<size_t> {
        // The smallest of piece size, room in the buffer and text left. When the text is used up
        // this gives 0, which the reader takes as the end of the connection.
        const size_t n = std::min({chunk, out.size(), text.size() - pos});
        std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(pos), n, out.begin());
        pos += n;
        return n;
    };
    return http_parse_request(source);
}

// Makes n header lines with distinct names, without the blank line that ends a head; the caller
// adds it.
std::string headers(size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += "X-H" + std::to_string(i) + ": v\r\n";
    return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(HttpRequestReader, TargetSplitsAndQueryDecodes) {
    const auto r = parse("GET /api/state?x=1&&y=a%20b+c&z HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->method, "GET");
    EXPECT_EQ(r->path, "/api/state");
    // The empty part between the two & signs gives no pair, while z without = gives a pair with an
    // empty value. Both %20 and + become a space.
    EXPECT_EQ(r->query, (Pairs{{"x", "1"}, {"y", "a b c"}, {"z", ""}}));
    // The path is never decoded.
    EXPECT_EQ(parse("GET /api/%73tate HTTP/1.1\r\n\r\n")->path, "/api/%73tate");
}

TEST(HttpRequestReader, UrlDecodeEdgeCases) {
    struct Case {
        const char* in;
        const char* out;
    };
    // An escape without two hexadecimal digits stays as written. In "%%41" the first % is followed
    // by "%4", so it stays and the scan goes on to turn %41 into A. The byte FF is not valid UTF-8
    // and becomes the replacement character, three bytes long.
    for (const Case& c : {Case{"%4", "%4"}, Case{"%zz", "%zz"}, Case{"%41", "A"}, Case{"%C3%A9", "\xC3\xA9"},
                          Case{"%FF", "\xEF\xBF\xBD"}, Case{"a%", "a%"}, Case{"%%41", "%A"}, Case{"+", " "}}) {
        EXPECT_EQ(url_decode(c.in), c.out) << c.in;
    }
}

TEST(HttpRequestReader, HeadersBodyAndLimits) {
    using enum HttpRequestScan::Verdict;
    // `scan`: what the gathering scan makes of the same bytes before any reading.
    struct Case {
        std::string name;
        std::string text;
        bool readable;
        std::string body;
        // Kept apart from readable because the two may differ: Complete says only that the end was
        // found, and the reader may still refuse the request.
        HttpRequestScan::Verdict scan;
    };
    // "GET /" takes 5 bytes and " HTTP/1.1" with its line end 11, hence the 16. The limit thus
    // counts the line end as well.
    const std::string line_8k = "GET /" + std::string(8192 - 16, 'a') + " HTTP/1.1\r\n";  // 8192 with its end
    // A length of "abc" counts as no body, but one too large for an integer is refused. 1048577 is
    // one byte above 1 MiB. In "okrest" the stated length of 2 ends the body, and the rest is left
    // alone. A missing method part or bad UTF-8 gets past the scan and is refused by the reader; a
    // cut request leaves the scan at More.
    const std::vector<Case> cases = {
        {"only a method", "GET\r\n\r\n", false, "", Complete},
        {"header without colon", "GET / HTTP/1.1\r\nX-Test\r\n\r\n", false, "", Unreadable},
        {"content-length not a number", "POST / HTTP/1.1\r\nContent-Length: abc\r\n\r\nxyz", true, "", Complete},
        {"content-length above the limit", "POST / HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n", false, "", Unreadable},
        {"content-length name in any case", "POST / HTTP/1.1\r\ncontent-LENGTH: 2\r\n\r\nokrest", true, "ok", Complete},
        {"content-length with plus", "POST / HTTP/1.1\r\nContent-Length: +3\r\n\r\nabc", true, "abc", Complete},
        {"huge content-length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", false, "", Unreadable},
        {"body cut short", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", false, "", More},
        {"closed before the blank line", "GET / HTTP/1.1\r\nHost: x\r\n", false, "", More},
        {"64 header lines", "GET / HTTP/1.1\r\n" + headers(64) + "\r\n", true, "", Complete},
        {"65 header lines", "GET / HTTP/1.1\r\n" + headers(65) + "\r\n", false, "", Unreadable},
        {"line of exactly 8 KiB", line_8k + "\r\n", true, "", Complete},
        {"line over 8 KiB", "GET /" + std::string(8192, 'a') + " HTTP/1.1\r\n\r\n", false, "", Unreadable},
        {"header over 8 KiB", "GET / HTTP/1.1\r\nX: " + std::string(9000, 'b') + "\r\n\r\n", false, "", Unreadable},
        {"request line not UTF-8", "GET /\xff HTTP/1.1\r\n\r\n", false, "", Complete},
        {"header not UTF-8", "GET / HTTP/1.1\r\nX: \xc3\r\n\r\n", false, "", Complete},
        {"transfer-encoding ignored", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello", true, "", Complete},
    };
    for (const Case& c : cases) {
        // Pieces of one byte split the text at every possible place, inside line ends too. Pieces
        // of 5000 deliver the short requests in one read and split the long lines.
        for (size_t chunk : {size_t{1}, size_t{5000}}) {
            const auto r = parse(c.text, chunk);
            ASSERT_EQ(r.has_value(), c.readable) << c.name;
            if (r) {
                EXPECT_EQ(r->body, c.body) << c.name;
            }
            HttpRequestScan scan;
            HttpRequestScan::Verdict verdict = More;
            for (size_t end = 0; end < c.text.size() && verdict == More;) {
                end = std::min(c.text.size(), end + chunk);
                // Each call gets everything gathered so far, not just the new piece. The loop ends
                // at the first verdict other than More, as a caller that gathers bytes would.
                verdict = scan.feed(std::string_view(c.text).substr(0, end));
            }
            ASSERT_EQ(verdict, c.scan) << c.name << " in pieces of " << chunk;
            // What the scan gathered is the whole request: it reads as the full text does.
            if (verdict == Complete) {
                // Cutting at scan.length() removes bytes after the request, such as "rest", so a
                // length that came out too short would change the body or make the reading fail.
                const auto alone = http_parse_request_bytes(std::string_view(c.text).substr(0, scan.length()));
                ASSERT_EQ(alone.has_value(), c.readable) << c.name;
                if (alone) {
                    EXPECT_EQ(alone->body, c.body) << c.name;
                }
            }
        }
    }
}

TEST(HttpRequestReader, HeaderValuesAreTrimmedAndFoundIgnoringCase) {
    // The name has blanks around it as well as the value, and a second Host follows: the first one
    // must be found.
    const auto r = parse("GET / HTTP/1.1\r\n  host :  127.0.0.1:5  \r\nHost: second\r\n\r\n");
    ASSERT_TRUE(r);
    // Must stop the test on null, since the next line follows the pointer.
    ASSERT_NE(http_header(*r, "HOST"), nullptr);
    EXPECT_EQ(*http_header(*r, "HOST"), "127.0.0.1:5");
}

TEST(HttpRequestReader, ReadErrorGivesNothing) {
    // A failing source differs from one that ends: it returns an error instead of 0 bytes. The
    // request is absent in both cases.
    const HttpByteSource failing = [](std::span<uint8_t>) -> Result<size_t> { return other_error("kapot"); };
    EXPECT_FALSE(http_parse_request(failing));
}

TEST(HttpResponseWriter, HeadAndErrorBody) {
    const HttpResponse error = http_error_response(404, "niet gevonden");
    EXPECT_EQ(error.body, "{\"error\":\"niet gevonden\"}");
    // The frame around the message takes 12 bytes and the message 13.
    EXPECT_EQ(error.body.size(), 25u);
    HttpResponse odd = http_error_response(500, "x");
    // Extra headers come after the fixed ones and before the blank line, as the full text below
    // shows.
    odd.extra_headers.emplace_back("Content-Security-Policy", "default-src 'none'");
    const std::string text = http_response_text(odd);
    // Compared as a whole, so order, line ends and the blank line count too. The length 13 is that
    // of the body, {"error":"x"}.
    EXPECT_EQ(text,
              "HTTP/1.1 500 Error\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: 13\r\n"
              "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n"
              "Connection: close\r\nContent-Security-Policy: default-src 'none'\r\n\r\n{\"error\":\"x\"}");
}

TEST(HttpBody, JsonOrNull) {
    // Blanks after the value are accepted. The cases below each give null instead of an error: an
    // unfinished object, a string that is not UTF-8 and an empty body. A caller therefore cannot
    // tell these from a body that says null.
    EXPECT_EQ(http_body_json("{\"a\":1} "), json_parse("{\"a\":1}").value());
    EXPECT_TRUE(http_body_json("{").is_null());
    EXPECT_TRUE(http_body_json("\"\xff\"").is_null());
    EXPECT_TRUE(http_body_json("").is_null());
}

}  // namespace
