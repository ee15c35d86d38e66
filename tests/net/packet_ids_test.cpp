// The packet-id tables against the game's packet list as published (a copy of the
// 26.3 list under fixtures/, read here without the generator): the client's table
// (net/packet_ids.h) and the test servers' (tests/tools/packet_ids.json) are both
// written by scripts/gen_packet_ids.py, so comparing them with each other could not
// catch a fault of the script. Every id of every phase and direction, both ways, so
// neither table can hold a packet the list lacks or miss one it has.
#include "net/packet_ids.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "foundation/json_file.h"
#include "net/protocol_version.h"
#include "support/test_paths.h"
#include "support/wire_ids.h"

namespace {

std::string phase_key(PacketPhase phase) {
    switch (phase) {
        case PacketPhase::Handshake: return "handshake";
        case PacketPhase::Status: return "status";
        case PacketPhase::Login: return "login";
        case PacketPhase::Configuration: return "configuration";
        case PacketPhase::Play: return "play";
    }
    return "?";
}

std::string direction_key(PacketDirection direction) {
    return direction == PacketDirection::Clientbound ? "clientbound" : "serverbound";
}

using PacketKey = std::tuple<std::string, std::string, std::string>;  // phase, direction, name

// The published list by phase, direction and name (without "minecraft:").
std::map<PacketKey, int32_t> published_ids() {
    Result<JsonValue> read = json_read_file(test_source_dir() + "/tests/net/fixtures/packets_26.3.json");
    EXPECT_TRUE(read) << read.error().message;
    std::map<PacketKey, int32_t> ids;
    if (!read) return ids;
    const JsonValue& list = read.value();
    EXPECT_EQ(list["protocol"].number_or(-1), kProtocolVersion);
    for (const char* phase : {"handshake", "status", "login", "configuration", "play"}) {
        for (const char* direction : {"clientbound", "serverbound"}) {
            const JsonArray* packets = list[phase][direction].as_array();
            if (!packets) continue;
            for (size_t i = 0; i < packets->size(); ++i) {
                std::string name((*packets)[i]["official_name"].string_or(""));
                if (name.starts_with("minecraft:")) name.erase(0, 10);
                const auto id = static_cast<int32_t>((*packets)[i]["id"].number_or(-1));
                EXPECT_EQ(id, static_cast<int32_t>(i)) << phase << " " << direction << " " << name;
                ids[{phase, direction, name}] = id;
            }
        }
    }
    return ids;
}

}  // namespace

TEST(PacketIds, TheClientsTableIsThePublishedList) {
    const std::map<PacketKey, int32_t> published = published_ids();
    ASSERT_GT(published.size(), 100u);
    std::map<PacketKey, int32_t> client;
    for (const PacketIdRow& row : kPacketIdRows)
        client[{phase_key(row.phase), direction_key(row.direction), std::string(row.name)}] = row.id;
    for (const auto& [key, id] : published) {
        const auto& [phase, direction, name] = key;
        auto found = client.find(key);
        if (found == client.end()) {
            ADD_FAILURE() << "the client's table lacks " << phase << " " << direction << " " << name;
            continue;
        }
        EXPECT_EQ(found->second, id) << phase << " " << direction << " " << name;
    }
    for (const auto& [key, id] : client)
        EXPECT_TRUE(published.contains(key)) << "not in the published list: " << std::get<0>(key) << " "
                                             << std::get<1>(key) << " " << std::get<2>(key);
}

TEST(PacketIds, TheTestServersTableIsThePublishedList) {
    const std::map<PacketKey, int32_t> published = published_ids();
    for (const auto& [key, id] : published) {
        const auto& [phase, direction, name] = key;
        EXPECT_EQ(wire::packet_id(phase, direction, name), id) << phase << " " << direction << " " << name;
    }
    const JsonValue& table = wire::packet_table();
    EXPECT_EQ(table["protocol"].number_or(-1), kProtocolVersion);
    ASSERT_NE(table.as_object(), nullptr);
    for (const JsonMember& phase : *table.as_object()) {
        if (!phase.value.is_object()) continue;
        for (const JsonMember& direction : *phase.value.as_object())
            for (const JsonMember& packet : *direction.value.as_object())
                EXPECT_TRUE(published.contains({phase.key, direction.key, packet.key}))
                    << "not in the published list: " << phase.key << " " << direction.key << " " << packet.key;
    }
}
