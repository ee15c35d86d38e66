// Decode cost of the entity packets a busy server sends most: synced data bursts
// (spawning mobs, name tags, dropped items), player-list updates as a player joins a
// full server, and the small move, teleport and spawn packets. One iteration decodes
// one packet, so the time column is the time per packet. The reference beside them copies the same bodies into a fresh vector:
// the cost of touching every byte once plus one allocation, a floor no decoder that
// owns its result can beat by much.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_check.h"
#include "net/entity_packet.h"
#include "net/packet_buffer.h"

namespace {

using Bytes = std::vector<uint8_t>;

void varint(PacketBuffer& b, int32_t v) { packet_write_varint(b, static_cast<uint32_t>(v)); }

void nbt_string(PacketBuffer& b, std::string_view text) {
    packet_write_u8(b, 8);
    packet_write_u16(b, static_cast<uint16_t>(text.size()));
    packet_write_bytes(b, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// A zombie's data as it spawns: flags, air, custom name absent, name visible, silent,
// no gravity, pose, frozen ticks, then the living and mob entries.
Bytes mob_data() {
    PacketBuffer b;
    varint(b, 4711);
    auto entry = [&](uint8_t index, int32_t serializer) { packet_write_u8(b, index), varint(b, serializer); };
    entry(0, 0), packet_write_u8(b, 0);
    entry(1, 1), varint(b, 300);
    entry(2, 6), packet_write_bool(b, false);
    entry(3, 8), packet_write_bool(b, false);
    entry(4, 8), packet_write_bool(b, false);
    entry(5, 8), packet_write_bool(b, false);
    entry(6, 20), varint(b, 0);
    entry(7, 1), varint(b, 0);
    entry(8, 0), packet_write_u8(b, 0);
    entry(9, 3), packet_write_f32(b, 20.0f);
    entry(10, 1), varint(b, 0);
    entry(11, 8), packet_write_bool(b, false);
    entry(12, 1), varint(b, 0);
    entry(13, 11), packet_write_bool(b, false);
    entry(15, 0), packet_write_u8(b, 0);
    entry(16, 8), packet_write_bool(b, false);
    packet_write_u8(b, 0xFF);
    return b.bytes;
}

// A named item on the ground: a custom name and the item stack.
Bytes named_item_data() {
    PacketBuffer b;
    varint(b, 99);
    packet_write_u8(b, 2), varint(b, 6), packet_write_bool(b, true), nbt_string(b, "Diamond Sword of Testing");
    packet_write_u8(b, 3), varint(b, 8), packet_write_bool(b, true);
    packet_write_u8(b, 8), varint(b, 7), varint(b, 1), varint(b, 871), varint(b, 0), varint(b, 0);
    packet_write_u8(b, 0xFF);
    return b.bytes;
}

// One player-info update adding `players` players with a skin, game mode, listing,
// latency and no display name: what a client gets when it joins a full server.
Bytes player_info(int players) {
    PacketBuffer b;
    packet_write_u8(b, kPlayerInfoAddPlayer | kPlayerInfoGameMode | kPlayerInfoListed | kPlayerInfoLatency |
                           kPlayerInfoDisplayName | kPlayerInfoListOrder);
    varint(b, players);
    const std::string textures(420, 'Q');
    const std::string signature(684, 's');
    for (int i = 0; i < players; i++) {
        packet_write_uuid(b, Uuid{0x1234567800000000ULL + static_cast<uint64_t>(i), 0x9abcdef0ULL});
        packet_write_string(b, "Player" + std::to_string(i));
        varint(b, 1);
        packet_write_string(b, "textures");
        packet_write_string(b, textures);
        packet_write_bool(b, true);
        packet_write_string(b, signature);
        varint(b, 0);
        packet_write_bool(b, true);
        varint(b, 40 + i);
        packet_write_bool(b, false);
        varint(b, 0);
    }
    return b.bytes;
}

Bytes relative_move() {
    PacketBuffer b;
    varint(b, 4711), varint(b, 1);
    packet_write_u16(b, 300), packet_write_u16(b, 0xFFF0), packet_write_u16(b, 12);
    packet_write_u8(b, 0x40), packet_write_u8(b, 0x10);
    return b.bytes;
}

Bytes teleport() {
    PacketBuffer b;
    varint(b, 4711);
    for (double v : {120.5, 64.0, -300.25, 0.0, -0.08, 0.0}) packet_write_f64(b, v);
    packet_write_f32(b, 90.0f), packet_write_f32(b, 10.0f), packet_write_i32(b, 0);
    return b.bytes;
}

Bytes spawn() {
    PacketBuffer b;
    varint(b, 4711);
    packet_write_uuid(b, Uuid{1, 2});
    varint(b, 151);
    for (double v : {120.5, 64.0, -300.25}) packet_write_f64(b, v);
    // A small velocity: marker 1, then the components.
    packet_write_bytes(b, Bytes{0xF9, 0xFF, 0x3F, 0xFF, 0xFF, 0x1F});
    packet_write_u8(b, 0x10), packet_write_u8(b, 0x40), packet_write_u8(b, 0x40);
    varint(b, 0);
    return b.bytes;
}

void report(benchmark::State& state, size_t body_size) {
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body_size));
}

void decode(benchmark::State& state, int32_t id, const Bytes& body) {
    for (auto _ : state) {
        std::optional<Result<EntityPacket>> packet = session_decode_entity_packet(id, body);
        if (!packet || !packet->ok()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(packet);
    }
    report(state, body.size());
}

// The reference: one allocation and one pass over the bytes.
void copy_body(benchmark::State& state, const Bytes& body) {
    for (auto _ : state) {
        Bytes copy(body.size());
        std::memcpy(copy.data(), body.data(), body.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    report(state, body.size());
}

const Bytes kMobData = mob_data();
const Bytes kNamedItem = named_item_data();
const Bytes kPlayers1 = player_info(1);
const Bytes kPlayers40 = player_info(40);
const Bytes kMove = relative_move();
const Bytes kTeleport = teleport();
const Bytes kSpawn = spawn();

template <class Packet>
Packet decoded(int32_t id, const Bytes& body, const char* what) {
    std::optional<Result<EntityPacket>> packet = session_decode_entity_packet(id, body);
    bench_require(packet && packet->ok(), std::string(what) + " decodes");
    const Packet* value = std::get_if<Packet>(&packet->value().value);
    bench_require(value != nullptr, std::string(what) + " decodes as its own kind");
    return *value;
}

// Each timed body read back against the fields it was written with. The synced data
// list ends quietly at a value it cannot read, so a body that stops short would
// still "decode": the entry counts catch that.
void check_results() {
    const auto mob = decoded<EntityPacket::SetData>(101, kMobData, "mob data");
    bench_require(mob.entity_id == 4711 && mob.values.size() == 16 && mob.values.back().index == 16,
                  "mob data: entity 4711, all 16 entries up to index 16");
    const auto* health = std::get_if<EntityDataValue::Float>(&mob.values[9].value.value);
    bench_require(mob.values[9].index == 9 && health && health->value == 20.0f, "mob data: health 20 at index 9");

    const auto item = decoded<EntityPacket::SetData>(101, kNamedItem, "named item data");
    bench_require(item.entity_id == 99 && item.values.size() == 3, "named item: entity 99, 3 entries");
    const auto* name = std::get_if<EntityDataValue::OptionalText>(&item.values[0].value.value);
    bench_require(name && name->value && name->value->find("Diamond Sword of Testing") != std::string::npos,
                  "named item: its custom name");
    const auto* stack = std::get_if<EntityDataValue::Item>(&item.values[2].value.value);
    bench_require(stack && !stack->stack.empty && stack->stack.item_id == 871 && stack->stack.count == 1,
                  "named item: one item 871");

    for (int players : {1, 40}) {
        const auto info = decoded<EntityPacket::PlayerInfoUpdate>(71, players == 1 ? kPlayers1 : kPlayers40, "player info");
        bench_require(info.entries.size() == size_t(players), "player info: every player");
        for (int i = 0; i < players; ++i) {
            const PlayerInfoEntry& e = info.entries[size_t(i)];
            bench_require(e.uuid.most == 0x1234567800000000ULL + uint64_t(i) && e.name == "Player" + std::to_string(i) &&
                              e.textures && e.textures->size() == 420 && e.latency == 40 + i && e.listed == true,
                          "player info: player " + std::to_string(i));
        }
    }

    const auto move = decoded<EntityPacket::Move>(55, kMove, "move");
    bench_require(move.entity_id == 4711 && move.dx == 300 / 4096.0 && move.dy == -16 / 4096.0 &&
                      move.dz == 12 / 4096.0 && move.has_rotation && move.yaw == 90.0f && move.pitch == 22.5f,
                  "move: 300, -16, 12 in 4096ths, yaw 90, pitch 22.5");
    const auto teleport = decoded<EntityPacket::Teleport>(128, kTeleport, "teleport");
    bench_require(teleport.entity_id == 4711 && teleport.x == 120.5 && teleport.y == 64.0 && teleport.z == -300.25 &&
                      teleport.yaw == 90.0f && teleport.pitch == 10.0f && teleport.relative_flags == 0,
                  "teleport: its position and rotation");
    const auto spawn = decoded<EntityPacket::Spawn>(1, kSpawn, "spawn");
    bench_require(spawn.entity_id == 4711 && spawn.uuid.most == 1 && spawn.uuid.least == 2 && spawn.entity_type == 151 &&
                      spawn.x == 120.5 && spawn.y == 64.0 && spawn.z == -300.25 && spawn.pitch == 22.5f &&
                      spawn.yaw == 90.0f && spawn.head_yaw == 90.0f && spawn.data == 0,
                  "spawn: its type, position and angles");
}

}  // namespace

BENCHMARK_CAPTURE(decode, set_data_mob_16_entries, 101, kMobData);
BENCHMARK_CAPTURE(copy_body, reference_copy_set_data_mob, kMobData);
BENCHMARK_CAPTURE(decode, set_data_named_item, 101, kNamedItem);
BENCHMARK_CAPTURE(copy_body, reference_copy_set_data_named_item, kNamedItem);
BENCHMARK_CAPTURE(decode, player_info_1_player, 71, kPlayers1);
BENCHMARK_CAPTURE(decode, player_info_40_players, 71, kPlayers40);
BENCHMARK_CAPTURE(copy_body, reference_copy_player_info_40, kPlayers40);
BENCHMARK_CAPTURE(decode, move_with_rotation, 55, kMove);
BENCHMARK_CAPTURE(decode, teleport, 128, kTeleport);
BENCHMARK_CAPTURE(decode, spawn, 1, kSpawn);
BENCHMARK_CAPTURE(copy_body, reference_copy_spawn, kSpawn);

int main(int argc, char** argv) { return bench_main(argc, argv, check_results); }
