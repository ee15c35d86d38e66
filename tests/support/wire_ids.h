// Packet ids as the scripted test servers send and expect them: read by the game's
// packet names from tests/tools/packet_ids.json, never from the client's own table,
// so a test that feeds or expects a packet by its name fails when the client gives
// that packet a wrong id.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json.h"
#include "foundation/json_file.h"
#include "support/test_paths.h"

namespace wire {

inline const JsonValue& packet_table() {
    static const JsonValue table = [] {
        Result<JsonValue> read = json_read_file(test_source_dir() + "/tests/tools/packet_ids.json");
        if (!read) {
            ADD_FAILURE() << read.error().message;
            return JsonValue{};
        }
        return std::move(read).value();
    }();
    return table;
}

// The id of the named packet; a test failure and -1 when the table has no such packet.
inline int32_t packet_id(std::string_view phase, std::string_view direction, std::string_view name) {
    std::optional<double> id = packet_table()[phase][direction][name].as_number();
    if (!id) {
        ADD_FAILURE() << "no " << phase << " " << direction << " packet named " << name;
        return -1;
    }
    return static_cast<int32_t>(*id);
}

inline int32_t config_cb(std::string_view name) { return packet_id("configuration", "clientbound", name); }
inline int32_t config_sb(std::string_view name) { return packet_id("configuration", "serverbound", name); }
inline int32_t play_cb(std::string_view name) { return packet_id("play", "clientbound", name); }
inline int32_t play_sb(std::string_view name) { return packet_id("play", "serverbound", name); }

}  // namespace wire
