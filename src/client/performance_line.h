// The statistics the game refreshes twice a second for the debug overlay: where the
// frames' time went (the performance line) and how many packets a second go each way.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The frame spans summed since the last refresh, in seconds, and the frames they cover.
struct FrameSpanTotals {
    double cpu = 0;        // frame start to just before the present
    double game = 0;       // the entity and block-entity passes, after the skin intake
    double world = 0;      // the world pass (zero outside a world)
    double interface = 0;  // the interface phase to just before the present
    double present = 0;    // the present call
    uint32_t frames = 0;
};

// The world renderer's smoothed GPU times in milliseconds: the whole frame and its
// nine passes in the order sky, opaque, cutout, models, entities, water, effects,
// weather, interface.
struct GpuFrameTimes {
    float total_ms = 0;
    std::array<float, 9> pass_ms{};
};

// "Zarn: CPU {} ms (spel {}, wereld {}, interface {}), wachten {} ms, GPU {} ms" with the
// spans' averages per frame, then a line "GPU: " with the nine passes, all with two
// decimals. Empty when no frame was counted.
std::string performance_line(const FrameSpanTotals& totals, const GpuFrameTimes& gpu);

// Packets a second each way, smoothed over the refreshes.
struct PacketRates {
    uint64_t previous_sent = 0, previous_received = 0;
    float tx = 0, rx = 0;  // smoothed, packets a second
};

// One refresh `seconds` after the last (at least 1 ms counts): the rates since the
// previous counts move three quarters of the way to the new values. Counts below the
// previous ones belong to a new connection and count from zero.
void packet_rates_update(PacketRates& rates, uint64_t sent, uint64_t received, double seconds);
