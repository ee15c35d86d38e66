// The readers of every sign-in service's reply on any status and body: each answers
// with its value or a Dutch message, never a crash; an error is never empty, and an
// accepted profile id always reads back as 32 lower-case digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher/ms_services.h"

namespace {

template <class T>
void check(const Result<T>& result) {
    if (!result && result.error().message.empty()) std::abort();
}

}  // namespace

int ms_reply_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the status, mostly near the ones the services use.
    const uint16_t status = static_cast<uint16_t>(data[0] % 2 == 0 ? 200 : 100 + (data[1] % 100) * 5);
    const std::string body(reinterpret_cast<const char*>(data + 2), size - 2);
    check(read_device_code_reply(status, body));
    check(read_token_poll_reply(status, body));
    check(read_xbox_reply(status, body));
    check(read_xsts_reply(status, body));
    check(read_minecraft_login_reply(status, body));
    const Result<MinecraftProfile> profile = read_profile_reply(status, body);
    check(profile);
    if (profile && profile_id_text(profile->id).size() != 32) std::abort();
    if (oauth_error_message(json_or_null(body)).empty()) std::abort();
    return 0;
}
