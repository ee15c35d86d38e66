// The client's packet-id table against the test servers' reading of the same packet
// list (tests/tools/packet_ids.json): every id of every phase and direction, both
// ways, so neither table can hold a packet the other lacks.
#include "net/packet_ids.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "net/protocol_version.h"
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

}  // namespace

TEST(PacketIds, EveryIdEqualsTheTestServersId) {
    std::map<std::pair<std::string, std::string>, size_t> rows_per_list;
    for (const PacketIdRow& row : kPacketIdRows) {
        const std::string phase = phase_key(row.phase);
        const std::string direction = direction_key(row.direction);
        EXPECT_EQ(row.id, wire::packet_id(phase, direction, row.name)) << phase << " " << direction << " " << row.name;
        rows_per_list[{phase, direction}]++;
    }

    const JsonValue& table = wire::packet_table();
    EXPECT_EQ(table["protocol"].number_or(-1), kProtocolVersion);
    ASSERT_NE(table.as_object(), nullptr);
    size_t lists = 0;
    for (const JsonMember& phase : *table.as_object()) {
        if (!phase.value.is_object()) continue;
        for (const JsonMember& direction : *phase.value.as_object()) {
            ASSERT_NE(direction.value.as_object(), nullptr) << phase.key << " " << direction.key;
            EXPECT_EQ(direction.value.as_object()->size(), (rows_per_list[{phase.key, direction.key}]))
                << phase.key << " " << direction.key;
            lists++;
        }
    }
    EXPECT_EQ(lists, rows_per_list.size());
}
