// Packets per second through the play loop, over loopback TCP with the stream a server
// sends once the login is done: zlib-compressed frames (threshold 256) inside
// AES-128-CFB8. The stream is a recorded stretch of play built once at start: entity
// moves and entity events, chat, chunk batches of 10-20 KB chunk bodies, keep-alives
// and position packets. Beside the loop, the frame layer alone reads the same stream,
// so the difference between the two is what the play handling costs per packet.
//
// A second benchmark feeds the heavy kinds (synced entity data, a full container,
// a large recipe-book addition) one packet at a time, without the frame layer.
//
// The loop's answers (keep-alive, teleport confirmations, batch acknowledgements) go
// out through the real writer, encrypted, and a thread on the far side drains them; a
// second run drops them, to show their share.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <thread>
#include <vector>

#include "foundation/crypto.h"
#include "net/conn.h"
#include "net/packet_buffer.h"
#include "net/session.h"
#include "net/session_play_rows.h"

namespace {

constexpr std::array<uint8_t, 16> kSecret{3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};
constexpr size_t kCompressionThreshold = 256;
constexpr int kRecordedTicks = 200;  // ten seconds of play

// Entity moves, decoded by the entity decoders the loop offers every packet to first.
constexpr int32_t kMoveEntityPos = 54;
constexpr int32_t kMoveEntityPosRot = 55;
// The heavy kinds of the second benchmark.
constexpr int32_t kSetEntityData = 101;

struct Recording {
    std::vector<uint8_t> wire;  // encrypted, from the first byte of the cipher stream on
    size_t packets = 0;
    size_t plain_bytes = 0;  // ids and bodies before compression
};

struct Lcg {
    uint32_t state;
    uint32_t next() { return state = state * 1103515245 + 12345; }
    uint32_t below(uint32_t n) { return (next() >> 8) % n; }
};

// Chunk-like bodies: palette indices in runs, with some noise, so zlib has work to do.
std::vector<uint8_t> chunk_body(Lcg& random, int32_t x, int32_t z) {
    PacketBuffer body;
    packet_write_i32(body, x);
    packet_write_i32(body, z);
    const size_t size = 10240 + random.below(10240);
    uint8_t value = 1;
    while (body.bytes.size() < size) {
        if (random.below(16) == 0) value = static_cast<uint8_t>(random.below(24));
        body.bytes.push_back(random.below(32) == 0 ? static_cast<uint8_t>(random.next() >> 24) : value);
    }
    return body.bytes;
}

void add_frame(Recording& recording, int32_t id, const PacketBuffer& body) {
    PacketBuffer payload;
    packet_write_varint(payload, static_cast<uint32_t>(id));
    packet_write_bytes(payload, body.bytes);
    PacketBuffer frame;
    if (payload.bytes.size() >= kCompressionThreshold) {
        uLongf length = compressBound(payload.bytes.size());
        std::vector<uint8_t> deflated(length);
        compress2(deflated.data(), &length, payload.bytes.data(), payload.bytes.size(), Z_DEFAULT_COMPRESSION);
        deflated.resize(length);
        packet_write_varint(frame, static_cast<uint32_t>(payload.bytes.size()));
        packet_write_bytes(frame, deflated);
    } else {
        packet_write_varint(frame, 0);
        packet_write_bytes(frame, payload.bytes);
    }
    PacketBuffer out;
    packet_write_varint(out, static_cast<uint32_t>(frame.bytes.size()));
    packet_write_bytes(out, frame.bytes);
    recording.wire.insert(recording.wire.end(), out.bytes.begin(), out.bytes.end());
    recording.packets += 1;
    recording.plain_bytes += payload.bytes.size();
}

void add_nbt_string(PacketBuffer& body, std::string_view text) {
    packet_write_u8(body, 8);
    packet_write_u16(body, static_cast<uint16_t>(text.size()));
    packet_write_bytes(body, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Recording record_session() {
    Recording recording;
    Lcg random{20261214};
    int32_t chunk = 0;
    for (int tick = 0; tick < kRecordedTicks; ++tick) {
        for (int i = 0; i < 6; ++i) {
            PacketBuffer move;
            packet_write_varint(move, 100 + random.below(40));
            packet_write_varint(move, 1);  // one step
            for (int axis = 0; axis < 3; ++axis) packet_write_u16(move, static_cast<uint16_t>(random.below(2048) - 1024));
            const bool with_rotation = (i & 1) != 0;
            if (with_rotation) {
                packet_write_u8(move, static_cast<uint8_t>(random.next() >> 24));
                packet_write_u8(move, static_cast<uint8_t>(random.next() >> 24));
            }
            add_frame(recording, with_rotation ? kMoveEntityPosRot : kMoveEntityPos, move);
        }
        if (tick % 4 == 0) {
            PacketBuffer event;
            packet_write_i32(event, static_cast<int32_t>(100 + random.below(40)));
            packet_write_u8(event, static_cast<uint8_t>(random.below(60)));
            add_frame(recording, kPlayCbEntityEvent, event);
        }
        if (tick % 10 == 0) {
            PacketBuffer chat;
            add_nbt_string(chat, "<speler" + std::to_string(random.below(9)) + "> wie heeft er nog ijzer over?");
            packet_write_bool(chat, false);
            add_frame(recording, kPlayCbSystemChat, chat);
        }
        if (tick % 10 == 5) {
            for (int i = 0; i < 2; ++i, ++chunk) {
                PacketBuffer body;
                body.bytes = chunk_body(random, chunk % 16, chunk / 16);
                add_frame(recording, kPlayCbChunkData, body);
            }
            add_frame(recording, kPlayCbChunkBatchFinished, PacketBuffer{});
        }
        if (tick % 100 == 50) {
            PacketBuffer keep_alive;
            packet_write_i64(keep_alive, random.next());
            add_frame(recording, kPlayCbKeepAlive, keep_alive);
        }
        if (tick % 50 == 25) {
            PacketBuffer position;
            packet_write_varint(position, static_cast<uint32_t>(tick));
            for (double v : {12.5, 70.0, -340.25, 0.0, 0.0, 0.0}) packet_write_f64(position, v);
            packet_write_f32(position, 90.0f);
            packet_write_f32(position, 10.0f);
            packet_write_i32(position, 0);
            add_frame(recording, kPlayCbPlayerPosition, position);
        }
    }
    AesCfb8 server_cipher = aes128_expand_key(kSecret);
    aes_cfb8_encrypt(server_cipher, recording.wire);
    return recording;
}

const Recording& recording() {
    static const Recording recorded = record_session();
    return recorded;
}

struct CountingHandler final : SessionHandler {
    uint64_t events = 0;
    void on_event(SessionEvent event) override {
        ++events;
        benchmark::DoNotOptimize(event.tag());
    }
    void on_play_start(SessionHandles) override {}
};

// The client's connection in the state the play phase finds it, and the server's end
// replaying the recording into it without pause. The far side's writes and reads use
// two handles of the one socket.
struct Link {
    Connection client;
    Connection server;
    std::thread feeder;
    std::thread drain;

    Link() {
        Socket listener = MUST(socket_listen_loopback(0));
        uint16_t port = MUST(socket_local_port(listener));
        client = MUST(conn_connect("127.0.0.1", port));
        server = MUST(conn_open(MUST(socket_accept(listener))));
        conn_enable_read_compression(client);
        conn_set_read_cipher(client, kSecret);
        conn_enable_write_compression(*client.writer);
        conn_enable_write_encryption(*client.writer, kSecret);
        feeder = std::thread([this] {
            while (socket_send_all(server.writer->socket, recording().wire).ok()) {
            }
        });
        drain = std::thread([this] {
            std::vector<uint8_t> sink(1 << 16);
            for (;;) {
                auto got = socket_receive(server.socket, sink);
                if (!got.ok() || got.value() == 0) return;
            }
        });
    }
    ~Link() {
        (void)socket_shutdown(client.socket, ShutdownDirection::Both);
        (void)socket_shutdown(server.socket, ShutdownDirection::Both);
        feeder.join();
        drain.join();
    }

    // The recording restarts with a fresh cipher stream. Bytes are decrypted only as
    // they are taken from the buffer, so those of the next round still wait encrypted.
    void next_round() { conn_set_read_cipher(client, kSecret); }
};

void report(benchmark::State& state) {
    const Recording& recorded = recording();
    const double packets = static_cast<double>(state.iterations() * recorded.packets);
    state.SetItemsProcessed(static_cast<int64_t>(packets));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * recorded.plain_bytes));
    state.counters["packets"] = static_cast<double>(recorded.packets);
    state.counters["per_packet"] = benchmark::Counter(packets, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The frame layer alone: reading, decrypting and inflating every packet.
void BM_FramesOnly(benchmark::State& state) {
    const size_t packets = recording().packets;
    Link link;
    for (auto _ : state) {
        for (size_t i = 0; i < packets; ++i) {
            Result<ReceivedPacket> packet = conn_read_packet(link.client);
            if (!packet) {
                state.SkipWithError(packet.error().message.c_str());
                return;
            }
            benchmark::DoNotOptimize(packet.value());
        }
        link.next_round();
    }
    report(state);
}

enum class Answers { Sent, Dropped };

// The same stream through the play loop: frame layer, then the packet handling with
// its answers, events handed to a handler that only counts them. With the answers
// dropped, what remains is the handling itself without the writer's cipher and sends.
void BM_PlayLoop(benchmark::State& state, Answers answers) {
    const size_t packets = recording().packets;
    Link link;
    CountingHandler handler;
    PlayState play;
    play.handles = session_new_handles(link.client.writer, std::make_shared<ClientSettings>());
    play.first_position_delay = std::chrono::milliseconds(0);
    if (answers == Answers::Sent) {
        play.send = [writer = link.client.writer](int32_t id, std::span<const uint8_t> body) {
            return conn_send_packet(*writer, id, body);
        };
    } else {
        play.send = [](int32_t, std::span<const uint8_t> body) -> Result<void> {
            benchmark::DoNotOptimize(body.data());
            return {};
        };
    }
    for (auto _ : state) {
        for (size_t i = 0; i < packets; ++i) {
            Result<ReceivedPacket> packet = conn_read_packet(link.client);
            if (!packet) {
                state.SkipWithError(packet.error().message.c_str());
                return;
            }
            Result<PlayStep> step = play_handle_packet(play, std::move(packet.value()), handler);
            if (!step || step->kind != PlayStepKind::Continue) {
                state.SkipWithError(step ? "the stream ended the session" : step.error().message.c_str());
                return;
            }
        }
        link.next_round();
    }
    report(state);
    state.counters["events"] = static_cast<double>(handler.events) / static_cast<double>(state.iterations());
}

// The heavy kinds one at a time, in memory: what the loop's handling of one packet
// costs with its decoder, the body copy into the packet included.
void write_item(PacketBuffer& body, uint32_t item, uint32_t count, bool named) {
    packet_write_varint(body, count);
    packet_write_varint(body, item);
    packet_write_varint(body, named ? 2 : 0);  // added components
    packet_write_varint(body, 0);              // removed components
    if (!named) return;
    packet_write_varint(body, 3);  // damage
    packet_write_varint(body, 12);
    packet_write_varint(body, 6);  // custom name
    add_nbt_string(body, "Zwaard van de zee");
}

PacketBuffer entity_data_body() {
    PacketBuffer body;
    packet_write_varint(body, 120);
    const uint8_t kinds[] = {0, 1, 3, 8, 0, 1, 3, 8, 1, 3, 9, 18};
    uint8_t index = 0;
    for (uint8_t kind : kinds) {
        packet_write_u8(body, index++);
        packet_write_varint(body, kind);
        switch (kind) {
            case 0: packet_write_u8(body, 0x20); break;
            case 1: packet_write_varint(body, 300); break;
            case 3: packet_write_f32(body, 20.0f); break;
            case 8: packet_write_bool(body, true); break;
            case 9: for (int i = 0; i < 3; ++i) packet_write_f32(body, 1.5f); break;
            default: for (int i = 0; i < 3; ++i) packet_write_varint(body, 2); break;
        }
    }
    packet_write_u8(body, 0xFF);
    return body;
}

PacketBuffer container_content_body() {
    PacketBuffer body;
    packet_write_varint(body, 1);
    packet_write_varint(body, 42);
    packet_write_varint(body, 46);
    for (uint32_t slot = 0; slot < 46; ++slot) {
        if (slot % 3 == 2) {
            packet_write_varint(body, 0);
        } else {
            write_item(body, 800 + slot, 1 + slot, slot % 5 == 0);
        }
    }
    write_item(body, 1, 1, false);
    return body;
}

PacketBuffer recipe_book_body() {
    PacketBuffer body;
    constexpr uint32_t kEntries = 300;
    packet_write_varint(body, kEntries);
    for (uint32_t i = 0; i < kEntries; ++i) {
        packet_write_varint(body, i);
        packet_write_varint(body, 1);  // shaped
        packet_write_varint(body, 3);
        packet_write_varint(body, 3);
        packet_write_varint(body, 9);
        for (int slot = 0; slot < 9; ++slot) {
            packet_write_varint(body, 4);  // one item
            packet_write_varint(body, 100 + slot);
        }
        packet_write_varint(body, 4);
        packet_write_varint(body, 900 + i);
        packet_write_varint(body, 4);
        packet_write_varint(body, 300);
        packet_write_varint(body, 0);  // no group
        packet_write_varint(body, i % 4);
        packet_write_bool(body, true);
        packet_write_varint(body, 1);
        packet_write_varint(body, 4);  // three ids
        for (int id = 0; id < 3; ++id) packet_write_varint(body, 100 + id);
        packet_write_u8(body, 1);  // flags
    }
    packet_write_bool(body, false);
    return body;
}

void BM_HeavyKind(benchmark::State& state, int32_t id, PacketBuffer (*make)()) {
    const std::vector<uint8_t> body = make().bytes;
    CountingHandler handler;
    PlayState play;
    play.handles = session_new_handles(nullptr, std::make_shared<ClientSettings>());
    play.send = [](int32_t, std::span<const uint8_t>) -> Result<void> { return {}; };
    for (auto _ : state) {
        Result<PlayStep> step = play_handle_packet(play, ReceivedPacket{id, body}, handler);
        if (!step) {
            state.SkipWithError(step.error().message.c_str());
            return;
        }
    }
    if (handler.events != static_cast<uint64_t>(state.iterations())) state.SkipWithError("a packet gave no event");
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
    state.counters["body_bytes"] = static_cast<double>(body.size());
}

}  // namespace

BENCHMARK(BM_FramesOnly)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayLoop, answers_sent, Answers::Sent)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayLoop, answers_dropped, Answers::Dropped)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_HeavyKind, entity_data_12_values, kSetEntityData, entity_data_body);
BENCHMARK_CAPTURE(BM_HeavyKind, container_content_46_slots, kPlayCbContainerContent, container_content_body);
BENCHMARK_CAPTURE(BM_HeavyKind, recipe_book_add_300_entries, kPlayCbRecipeBookAdd, recipe_book_body);

BENCHMARK_MAIN();
