// The update server's reply on any status and body: an offer or a Dutch message,
// never a crash; an accepted offer always names a 64-digit SHA-256 and an https
// address, since only such an offer may replace the program.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher/update.h"

int update_reply_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint16_t status = static_cast<uint16_t>(data[0] % 2 == 0 ? 200 : 100 + (data[0] % 100) * 5);
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    const Result<UpdateOffer> offer = read_update_reply(status, body, "https://updates.example");
    if (!offer) {
        if (offer.error().message.empty()) std::abort();
        return 0;
    }
    if (offer->sha256.size() != 64 || !offer->url.starts_with("https://")) std::abort();
    (void)version_is_newer(offer->version);
    return 0;
}
