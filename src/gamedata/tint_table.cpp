/*
 * Fills the tint table range by range: 1 to 7 fixed kinds, 8 to 31 plain colours, 32 to 39 a ramp
 * over eight ages, 40 to 55 the power levels. Entries 0 and 56 to 63 keep the white of the initial
 * fill.
 */
#include "gamedata/tint_table.h"

#include <algorithm>

namespace {

TintColour from_bytes(int r, int g, int b) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f};
}

}  // namespace

void blocks_default_tint_table(TintTable& table) {
    table.colours.fill(TintColour{});
    static constexpr int kKinds[7][3] = {{145, 189, 89}, {119, 171, 47}, {128, 167, 85}, {97, 153, 97},
                                         {63, 118, 228}, {32, 128, 48},  {224, 199, 28}};
    for (int k = 0; k < 7; ++k) table.colours[1 + k] = from_bytes(kKinds[k][0], kKinds[k][1], kKinds[k][2]);
    for (int age = 0; age < 8; ++age) table.colours[32 + age] = from_bytes(32 * age, 255 - 8 * age, 4 * age);
    // The ramp already gives age 7 the bytes 224, 199, 28, which equal entry 7.
    table.colours[39] = table.colours[7];
    for (int power = 0; power < 16; ++power) {
        const float f = static_cast<float>(power) / 15.0f;
        const float red = power == 0 ? 0.3f : f * 0.6f + 0.4f;
        // Green leaves 0 from power 13 on (0.751 * 0.7 - 0.5 = 0.026); blue is negative even at
        // power 15, so the clamp holds it at 0.
        const float green = std::max(0.0f, f * f * 0.7f - 0.5f);
        const float blue = std::max(0.0f, f * f * 0.6f - 0.7f);
        table.colours[40 + power] = {red, green, blue};
    }
    static constexpr int kPlain[8][3] = {{120, 120, 122}, {150, 130, 100}, {90, 140, 75},  {70, 120, 60},
                                         {190, 180, 140}, {110, 85, 60},   {80, 110, 160}, {160, 160, 165}};
    for (int i = 0; i < 24; ++i) {
        // Integer division gives three brightness steps over the eight base colours: 0.8, 0.86 and
        // 0.92.
        const float s = static_cast<float>(i / 8) * 0.06f + 0.8f;
        const int* base = kPlain[i % 8];
        auto channel = [s](int c) { return std::min(static_cast<float>(c) / 255.0f * s, 1.0f); };
        table.colours[8 + i] = {channel(base[0]), channel(base[1]), channel(base[2])};
    }
}
