// The login and configuration readers over arbitrary bytes: the first byte picks the
// packet id, the rest is the body. Answers go to a writer without a socket, so every
// send fails and the error path runs as well.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/discarding_handler.h"
#include "net/session_config.h"
#include "net/session_login.h"

int config_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::span<const uint8_t> body(data + 1, size - 1);

    (void)read_encryption_request(body);
    ServerBrand brand;
    store_server_brand(brand, body);

    ConnWriter writer;
    DiscardingHandler handler;
    ConfigurationRun run;
    std::vector<DimensionType> dimension_types;
    ReceivedPacket packet{data[0] & 0x1F, std::vector<uint8_t>(body.begin(), body.end())};
    (void)configuration_handle_packet(run, packet, writer, handler, dimension_types, brand);
    return 0;
}
