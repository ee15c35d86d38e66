/*
 * Turns the bytes of an Ogg file into a stream that stands ready for its first audio packet. The
 * two entry points differ only in whether the reader owns the bytes or borrows them; both hand
 * over to open_stream, which takes the header packets in their fixed order of identification,
 * comment and setup. The channel count from the first is needed to read the last. Transform plans
 * and windows come from two process-wide maps behind one mutex, so streams opened on different
 * threads can share them.
 */
#include "audio/vorbis_stream.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <numbers>

namespace {

// A long block beside a short one gets a slope as narrow as the short block's, centred on its own
// quarter point. With n = 2048 and short_size = 256 the left slope is [448, 576) and the right one
// [1472, 1600). Values outside the slopes stay 0, those between them are 1.
VorbisWindow make_window(uint64_t n, uint64_t short_size, bool long_block, bool prev_long, bool next_long) {
    VorbisWindow w;
    if (!long_block || prev_long) {
        w.left_start = 0;
        w.left_end = n / 2;
    } else {
        w.left_start = n / 4 - short_size / 4;
        w.left_end = n / 4 + short_size / 4;
    }
    if (!long_block || next_long) {
        w.right_start = n / 2;
        w.right_end = n;
    } else {
        w.right_start = 3 * n / 4 - short_size / 4;
        w.right_end = 3 * n / 4 + short_size / 4;
    }
    const double half_pi = std::numbers::pi / 2;
    w.values.assign(n, 0.0f);
    const double left_width = static_cast<double>(w.left_end - w.left_start);
    for (uint64_t i = w.left_start; i < w.left_end; ++i) {
        const double s = std::sin((static_cast<double>(i - w.left_start) + 0.5) / left_width * half_pi);
        w.values[i] = static_cast<float>(std::sin(half_pi * s * s));
    }
    for (uint64_t i = w.left_end; i < w.right_start; ++i) w.values[i] = 1.0f;
    const double right_width = static_cast<double>(w.right_end - w.right_start);
    for (uint64_t i = w.right_start; i < w.right_end; ++i) {
        // The extra half_pi starts the sine at its peak, so this slope falls where the left one
        // rises. The squares of two overlapping slopes of equal width add up to 1.
        const double s = std::sin((static_cast<double>(i - w.right_start) + 0.5) / right_width * half_pi + half_pi);
        w.values[i] = static_cast<float>(std::sin(half_pi * s * s));
    }
    return w;
}

// Held while a table is built too, so two streams opening at once never build the same one twice.
std::mutex g_cache_lock;
std::map<uint64_t, std::shared_ptr<const ImdctPlan>> g_plans;
std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<const VorbisWindows>> g_windows;

std::shared_ptr<const ImdctPlan> shared_plan(uint64_t n) {
    std::lock_guard lock(g_cache_lock);
    auto& plan = g_plans[n];
    // The lookup above leaves a null entry for a new size; should building throw, the entry stays
    // null and the next call tries again.
    if (!plan) plan = std::make_shared<const ImdctPlan>(vorbis_mdct_init(n));
    return plan;
}

std::shared_ptr<const VorbisWindows> shared_windows(uint64_t short_size, uint64_t long_size) {
    std::lock_guard lock(g_cache_lock);
    auto& windows = g_windows[{short_size, long_size}];
    if (!windows) {
        auto made = std::make_shared<VorbisWindows>();
        made->short_window = make_window(short_size, short_size, false, false, false);
        // Bit 2 is the previous block, bit 1 the next: flags 2 means long before, short after.
        for (unsigned flags = 0; flags < 4; ++flags) {
            made->long_windows[flags] = make_window(long_size, short_size, true, (flags & 2) != 0, (flags & 1) != 0);
        }
        windows = std::move(made);
    }
    return windows;
}

bool starts_with(const std::vector<uint8_t>& packet, uint8_t type) {
    return packet.size() >= 7 && packet[0] == type && std::memcmp(packet.data() + 1, "vorbis", 6) == 0;
}

Result<VorbisStream> open_stream(VorbisStream stream) {
    const auto ident = ogg_next_packet(stream.ogg);
    if (!ident) return invalid_data("geen OGG-bestand");
    // The length check covers every fixed read below, the highest being id[28].
    if (ident->size() < 30 || !starts_with(*ident, 1)) return invalid_data("geen Vorbis-geluid");
    const std::vector<uint8_t>& id = *ident;
    stream.channels = id[11];
    stream.rate = static_cast<uint32_t>(id[12]) | static_cast<uint32_t>(id[13]) << 8 | static_cast<uint32_t>(id[14]) << 16 |
                  static_cast<uint32_t>(id[15]) << 24;
    const uint8_t sizes = id[28];
    const unsigned low = sizes & 15, high = sizes >> 4;
    // Each nibble is a power of two: 0xB8 gives blocks of 256 and 2048. The tests keep both
    // between 64 and 8192, the short one no larger than the long one.
    if (stream.channels == 0 || stream.rate == 0 || low < 6 || sizes >= 0xE0 || low > high) {
        return invalid_data("ongeldige Vorbis-kop");
    }
    stream.block_sizes = {uint64_t{1} << low, uint64_t{1} << high};
    if (!ogg_next_packet(stream.ogg)) {
        // Comment and setup usually share a page: when the file cuts that page inside
        // the setup, the comment is whole and the setup is what is missing.
        return invalid_data(stream.ogg.packets_in_cut_page > 0 ? "Vorbis-setup ontbreekt" : "Vorbis-commentaar ontbreekt");
    }
    const auto setup_packet = ogg_next_packet(stream.ogg);
    if (!setup_packet || !starts_with(*setup_packet, 5)) return invalid_data("Vorbis-setup ontbreekt");
    BitReader bits{std::span<const uint8_t>(*setup_packet).subspan(7)};
    auto setup = vorbis_read_setup(bits, stream.channels);
    if (!setup) return invalid_data("Vorbis-setup niet te lezen");
    stream.setup = std::move(*setup);
    stream.plans = {shared_plan(stream.block_sizes[0]), shared_plan(stream.block_sizes[1])};
    stream.windows = shared_windows(stream.block_sizes[0], stream.block_sizes[1]);
    // One empty tail per channel, as no earlier block exists to overlap with.
    stream.tails.assign(stream.channels, {});
    return stream;
}

}  // namespace

Result<VorbisStream> vorbis_open_stream(std::vector<uint8_t> bytes) {
    VorbisStream stream;
    stream.ogg = ogg_reader_owning(std::move(bytes));
    return open_stream(std::move(stream));
}

Result<VorbisStream> vorbis_open_stream_borrowed(std::span<const uint8_t> bytes) {
    VorbisStream stream;
    stream.ogg = ogg_reader_borrowing(bytes);
    return open_stream(std::move(stream));
}
