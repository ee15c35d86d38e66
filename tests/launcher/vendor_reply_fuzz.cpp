// The vendor service's reply on any status and body, read as the launcher reads it:
// the document on 200, else a Dutch message (the service's own "error" text, or its
// host and the status), never empty and never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/json.h"
#include "launcher/vendor.h"

int vendor_reply_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // Half the inputs succeed; the others get any status from 100 to 599.
    const uint16_t status = static_cast<uint16_t>(data[0] % 2 == 0 ? 200 : 100 + (data[0] | data[1] << 8) % 500);
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    Result<JsonValue> parsed = json_parse(text);
    const JsonValue body = parsed ? std::move(parsed).value() : JsonValue();
    const Result<JsonValue> reply = vendor_parse_reply(status, body);
    if (status == 200) {
        if (!reply) std::abort();
        (void)json_index(*reply, "token").as_string();
        (void)json_to_string(*reply);
    } else if (reply || reply.error().message.empty()) {
        std::abort();
    }
    return 0;
}
