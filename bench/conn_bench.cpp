// Frame throughput over loopback TCP: sending (plain, with the compression marker,
// encrypted) and receiving (plain, zlib-compressed, encrypted), in bytes and packets
// per second. Beside them, two references on the same bytes: the raw loopback socket
// with no framing at all (the ceiling), and a frame sender that encrypts with
// OpenSSL's AES-128-CFB8 instead of ours. Before any timing, that sender and ours are
// checked to put the same bytes on the wire.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <atomic>
#include <thread>
#include <vector>

#include "bench_check.h"
#include "net/conn.h"

namespace {

constexpr std::array<uint8_t, 16> kSecret{7, 1, 8, 2, 8, 1, 8, 2, 8, 4, 5, 9, 0, 4, 5, 2};

enum class Mode { Plain, Compressed, Encrypted };

// Chunk-like bodies: runs of a few values with some noise, so zlib has work to do.
std::vector<uint8_t> body_of(size_t size) {
    std::vector<uint8_t> body(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245 + 12345;
        body[i] = (state >> 28) < 3 ? static_cast<uint8_t>(state >> 16) : static_cast<uint8_t>(i / 64);
    }
    return body;
}

struct Link {
    Connection client;
    Connection server;
};

Link make_link() {
    Socket listener = MUST(socket_listen_loopback(0));
    uint16_t port = MUST(socket_local_port(listener));
    Link link{MUST(conn_connect("127.0.0.1", port)), Connection()};
    link.server = MUST(conn_open(MUST(socket_accept(listener))));
    return link;
}

// Ends a background thread blocked on the link: both directions fail at once.
void cut(Link& link) {
    (void)socket_shutdown(link.client.socket, ShutdownDirection::Both);
    (void)socket_shutdown(link.server.socket, ShutdownDirection::Both);
}

void drain(Socket& socket) {
    std::vector<uint8_t> sink(1 << 16);
    for (;;) {
        auto got = socket_receive(socket, sink);
        if (!got.ok() || got.value() == 0) return;
    }
}

void report(benchmark::State& state, size_t body_size) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body_size));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_Send(benchmark::State& state, Mode mode) {
    const size_t size = static_cast<size_t>(state.range(0));
    Link link = make_link();
    if (mode == Mode::Compressed) conn_enable_write_compression(*link.client.writer);
    if (mode == Mode::Encrypted) conn_enable_write_encryption(*link.client.writer, kSecret);
    std::thread sink([&] { drain(link.server.socket); });
    const std::vector<uint8_t> body = body_of(size);
    for (auto _ : state) {
        if (!conn_send_packet(*link.client.writer, 0x2A, body).ok()) {
            state.SkipWithError("send failed");
            break;
        }
    }
    cut(link);
    sink.join();
    report(state, size);
}

// The same frames with OpenSSL doing the CFB8 and the socket written directly.
void BM_SendOpensslReference(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    Link link = make_link();
    std::thread sink([&] { drain(link.server.socket); });
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cfb8(), nullptr, kSecret.data(), kSecret.data());
    const std::vector<uint8_t> body = body_of(size);
    std::vector<uint8_t> out(size + 16);
    for (auto _ : state) {
        std::vector<uint8_t> frame = conn_build_frame(FrameCompression::Off, 0x2A, body);
        out.resize(frame.size());
        int n = 0;
        EVP_EncryptUpdate(ctx, out.data(), &n, frame.data(), static_cast<int>(frame.size()));
        if (!socket_send_all(link.client.writer->socket, out).ok()) state.SkipWithError("send failed");
    }
    EVP_CIPHER_CTX_free(ctx);
    cut(link);
    sink.join();
    report(state, size);
}

// Frames as a server sends them: compressed ones through zlib at its default level.
std::vector<uint8_t> server_frames(Mode mode, size_t body_size, size_t count) {
    std::vector<uint8_t> payload{0x2A};
    std::vector<uint8_t> body = body_of(body_size);
    payload.insert(payload.end(), body.begin(), body.end());
    if (mode == Mode::Compressed) {
        uLongf length = compressBound(payload.size());
        std::vector<uint8_t> deflated(length);
        compress2(deflated.data(), &length, payload.data(), payload.size(), Z_DEFAULT_COMPRESSION);
        deflated.resize(length);
        PacketBuffer framed;
        packet_write_varint(framed, static_cast<uint32_t>(payload.size()));
        packet_write_bytes(framed, deflated);
        payload = framed.bytes;
    }
    PacketBuffer out;
    for (size_t i = 0; i < count; ++i) {
        packet_write_varint(out, static_cast<uint32_t>(payload.size()));
        packet_write_bytes(out, payload);
    }
    return out.bytes;
}

void BM_Receive(benchmark::State& state, Mode mode) {
    const size_t size = static_cast<size_t>(state.range(0));
    Link link = make_link();
    std::thread feeder;
    if (mode == Mode::Encrypted) {
        // The stream cipher cannot replay a recorded stream, so our writer feeds it live.
        conn_enable_write_encryption(*link.server.writer, kSecret);
        conn_set_read_cipher(link.client, kSecret);
        feeder = std::thread([&] {
            const std::vector<uint8_t> body = body_of(size);
            while (conn_send_packet(*link.server.writer, 0x2A, body).ok()) {
            }
        });
    } else {
        if (mode == Mode::Compressed) conn_enable_read_compression(link.client);
        feeder = std::thread([&, mode] {
            const std::vector<uint8_t> frames = server_frames(mode, size, std::max<size_t>(1, (1 << 20) / (size + 8)));
            while (socket_send_all(link.server.writer->socket, frames).ok()) {
            }
        });
    }
    for (auto _ : state) {
        auto packet = conn_read_packet(link.client);
        if (!packet.ok()) {
            state.SkipWithError(packet.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(packet);
    }
    cut(link);
    feeder.join();
    report(state, size);
}

// The loopback ceiling: the same number of bytes per item, no framing, no cipher.
void BM_RawLoopbackReference(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    Link link = make_link();
    std::thread feeder([&] {
        const std::vector<uint8_t> bytes(1 << 20, 0x5A);
        while (socket_send_all(link.server.writer->socket, bytes).ok()) {
        }
    });
    std::vector<uint8_t> buffer(size);
    for (auto _ : state) {
        size_t filled = 0;
        while (filled < size) {
            auto got = socket_receive(link.client.socket, std::span(buffer).subspan(filled));
            if (!got.ok() || got.value() == 0) {
                state.SkipWithError("receive failed");
                break;
            }
            filled += got.value();
        }
    }
    cut(link);
    feeder.join();
    report(state, size);
}

constexpr size_t kBodySizes[] = {64, 1024, 16384, 262144};

void sizes(benchmark::internal::Benchmark* b) {
    for (size_t size : kBodySizes) b->Arg(static_cast<int64_t>(size));
    b->UseRealTime();
}

// A frame of every timed size, one after the other, so the cipher stream runs on from
// frame to frame: what our encrypting writer sends, read at the far end, against the
// reference's frames encrypted by OpenSSL.
void check_same() {
    std::vector<uint8_t> expected;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cfb8(), nullptr, kSecret.data(), kSecret.data());
    for (size_t size : kBodySizes) {
        const std::vector<uint8_t> frame = conn_build_frame(FrameCompression::Off, 0x2A, body_of(size));
        const size_t at = expected.size();
        expected.resize(at + frame.size());
        int n = 0;
        EVP_EncryptUpdate(ctx, expected.data() + at, &n, frame.data(), static_cast<int>(frame.size()));
    }
    EVP_CIPHER_CTX_free(ctx);

    Link link = make_link();
    conn_enable_write_encryption(*link.client.writer, kSecret);
    std::thread sender([&] {
        for (size_t size : kBodySizes) {
            if (!conn_send_packet(*link.client.writer, 0x2A, body_of(size)).ok()) {
                cut(link);
                return;
            }
        }
    });
    std::vector<uint8_t> sent(expected.size());
    size_t filled = 0;
    while (filled < sent.size()) {
        auto got = socket_receive(link.server.socket, std::span(sent).subspan(filled));
        if (!got.ok() || got.value() == 0) break;
        filled += got.value();
    }
    sender.join();
    bench_require(filled == sent.size(), "our writer sent " + std::to_string(filled) + " bytes, the reference " +
                                             std::to_string(expected.size()));
    bench_require(sent == expected, "our encrypted frames differ from those the OpenSSL reference sends");
}

}  // namespace

BENCHMARK_CAPTURE(BM_Send, plain, Mode::Plain)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Send, compression_marker, Mode::Compressed)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Send, encrypted, Mode::Encrypted)->Apply(sizes);
BENCHMARK(BM_SendOpensslReference)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Receive, plain, Mode::Plain)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Receive, compressed, Mode::Compressed)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Receive, encrypted, Mode::Encrypted)->Apply(sizes);
BENCHMARK(BM_RawLoopbackReference)->Apply(sizes);

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
