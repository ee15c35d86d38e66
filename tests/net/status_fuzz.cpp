// The status reply as a server sends it: the body of the status response frame (a
// length-prefixed JSON text), decoded and printed the way `zarn ping` prints it. The
// printed lines must never carry a control character a terminal would act on. The
// same bytes also go through the address parser, which reads what users type.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "cli/cli.h"
#include "foundation/packet_reader.h"
#include "net/ping.h"

int status_fuzz_one_input(const uint8_t* data, size_t size) {
    PacketReader reader = packet_reader(std::span<const uint8_t>(data, size));
    Result<std::string> json_text = packet_read_string(reader, kStatusJsonMaxBytes);
    if (json_text) {
        Result<ServerStatus> status = parse_server_status(json_text.value(), std::chrono::nanoseconds(size));
        if (status) {
            std::string lines = ping_status_lines(status.value());
            for (unsigned char c : lines) {
                if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) std::abort();
            }
        }
    }

    std::string_view text(reinterpret_cast<const char*>(data), size);
    Result<ServerAddress> address = parse_server_address(text);
    if (address && (address->host.empty() || address->host.find(':') != std::string::npos)) std::abort();
    return 0;
}
