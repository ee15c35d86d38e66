/*
 * Turns summed frame spans and GPU pass times into two lines of text, and packet totals into
 * smoothed rates. The two jobs share no state; the rates live in the caller's PacketRates.
 */
#include "client/performance_line.h"

#include <algorithm>
#include <cstdio>

namespace {

// Read by the index of pass_ms, so the order and the number of names must match that array.
constexpr const char* kGpuPassNames[9] = {"lucht",    "dicht", "gaten",    "modellen", "entities",
                                          "water",    "effecten", "weer",  "interface"};

std::string two_decimals(double value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f", value);
    return text;
}

float packet_rate(uint64_t count, uint64_t previous, double seconds) {
    // With 500 before and 20 now this gives 20, where the unsigned subtraction would wrap.
    const uint64_t since = count >= previous ? count - previous : count;
    return static_cast<float>(static_cast<double>(since) / seconds);
}

}  // namespace

std::string performance_line(const FrameSpanTotals& totals, const GpuFrameTimes& gpu) {
    if (totals.frames == 0) return {};
    // Seconds summed to milliseconds per frame: 0.5 s over 50 frames is 0.5 * 20 = 10.00 ms.
    const double per_frame = 1000.0 / totals.frames;
    std::string line = "Zarn: CPU " + two_decimals(totals.cpu * per_frame) + " ms (spel " +
                       two_decimals(totals.game * per_frame) + ", wereld " + two_decimals(totals.world * per_frame) +
                       ", interface " + two_decimals(totals.interface * per_frame) + "), wachten " +
                       two_decimals(totals.present * per_frame) + " ms, GPU " + two_decimals(gpu.total_ms) + " ms";
    line += "\nGPU: ";
    for (size_t i = 0; i < gpu.pass_ms.size(); ++i) {
        if (i > 0) line += ", ";
        line += std::string(kGpuPassNames[i]) + " " + two_decimals(gpu.pass_ms[i]);
    }
    return line;
}

void packet_rates_update(PacketRates& rates, uint64_t sent, uint64_t received, double seconds) {
    // Written so that a NaN, too, fails the comparison and becomes 1 ms.
    const double dt = seconds >= 0.001 ? seconds : 0.001;
    const float tx = packet_rate(sent, rates.previous_sent, dt);
    const float rx = packet_rate(received, rates.previous_received, dt);
    // From 0 at a steady 40 a second the rate shows 30, then 37.5.
    rates.tx += (tx - rates.tx) * 0.75f;
    rates.rx += (rx - rates.rx) * 0.75f;
    rates.previous_sent = sent;
    rates.previous_received = received;
}
