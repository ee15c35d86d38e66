// "server.properties" with any values from outside (the seed and level type typed on
// the create-world screen, the difficulty of a downloaded world's level.dat), read
// back by Java's rules: every value arrives intact and no value adds a key. The input
// is split at zero bytes into difficulty, seed, level type and player name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "singleplayer/java_properties.h"
#include "singleplayer/server_config.h"

namespace {

// What Java should read: the text with broken bytes replaced and line breaks as blanks.
std::string expected_value(std::string_view text) {
    std::string out = utf8_lossy(text);
    for (char& c : out)
        if (c == '\n' || c == '\r') c = ' ';
    return out;
}

std::string_view trim_white(std::string_view text) {
    const auto white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && white(text.front())) text.remove_prefix(1);
    while (!text.empty() && white(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

int server_properties_fuzz_one_input(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() < 3) {
        const size_t zero = input.find('\0', start);
        if (zero == std::string_view::npos) break;
        parts.emplace_back(input.substr(start, zero - start));
        start = zero + 1;
    }
    parts.emplace_back(input.substr(std::min(start, input.size())));
    parts.resize(4);

    WorldEntry world;
    world.difficulty = parts[0];
    world.cheats = true;
    WorldCreateOptions create;
    create.seed = parts[1];
    create.world_type = parts[2];
    const bool creating = size % 2 == 0;
    const std::string text =
        write_server_properties(25565, world, creating ? std::optional(create) : std::nullopt, 8, RconSettings{1, "pw"});
    const auto read = java_properties_read(text);
    if (!read) std::abort();
    if (read->size() != (creating ? 32u : 29u)) std::abort();
    if (read->at("server-ip") != "127.0.0.1" || read->at("online-mode") != "false" || read->at("enable-query") != "false")
        std::abort();
    if (!creating && read->at("difficulty") != expected_value(parts[0])) std::abort();
    if (creating) {
        if (read->at("level-seed") != expected_value(trim_white(parts[1]))) std::abort();
        if (read->at("level-type") != expected_value(parts[2])) std::abort();
    }
    // ops.json keeps the name inside its string: no quote or backslash survives.
    const std::string ops = ops_json_text(world, parts[3]);
    const std::string_view inner = std::string_view(ops).substr(0, ops.size() - 2);
    if (inner.find('\\') != std::string_view::npos && inner.find("\\u00") == std::string_view::npos) std::abort();
    return 0;
}
