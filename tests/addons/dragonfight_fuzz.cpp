// Random entity stores (dragons and crystals with missing or wrongly typed synced
// values, NaN and huge positions, appearing and vanishing) through the tick, the
// explosions, the frame's advance and the effect build: never a crash, never a level
// or a vertex that is not a number, and a vertex count bounded by what is present.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "addons/dragonfight.h"
#include "addons/dragonfight_view.h"
#include "addons/dragonfight_world.h"
#include "support/fuzz_bytes.h"

namespace {

double fuzz_coordinate(FuzzBytes& in) {
    switch (in.byte() % 6) {
        case 0: return std::nan("");
        case 1: return 1e300 * ((in.byte() & 1) ? 1 : -1);
        case 2: return std::numeric_limits<double>::infinity();
        default: return static_cast<double>(in.i16()) / 4.0;
    }
}

EntityDataValue fuzz_value(FuzzBytes& in) {
    switch (in.byte() % 6) {
        case 0: return EntityDataValue{EntityDataValue::Float{in.f32()}};
        case 1: return EntityDataValue{EntityDataValue::Int{in.i32()}};
        case 2: return EntityDataValue{EntityDataValue::Byte{in.byte()}};
        case 3: return EntityDataValue{EntityDataValue::OptionalBlockPos{BlockPosition{in.i32(), in.i32(), in.i32()}}};
        case 4: return EntityDataValue{EntityDataValue::OptionalBlockPos{std::nullopt}};
        default: return EntityDataValue{EntityDataValue::String{"x"}};
    }
}

void check_finite(const DragonFight& f) {
    for (float v : {f.shake, f.flash, f.darkness, f.roar, f.pulse, f.death_glow, f.death_fade, f.ritual,
                    f.respawn_glow, f.shown_health, f.clock, f.death_progress})
        if (!std::isfinite(v)) std::abort();
}

}  // namespace

int dragonfight_fuzz_one_input(const uint8_t* data, size_t size) {
    FuzzBytes in{{data, size}};
    EntityTime now = 1'000'000'000'000ull;
    EntityStore store;
    store.clock = [&now] { return now; };
    DragonFight fight = dragonfight_new();
    std::vector<float> out;
    for (int step = 0; step < 64 && !in.rest.empty(); ++step) {
        const uint8_t op = in.byte();
        const int32_t id = in.byte() % 16;
        switch (op % 6) {
            case 0: {
                Entity& e = store.entities[id];
                e.id = id;
                e.type_name = (in.byte() & 1) ? "ender_dragon" : "end_crystal";
                e.pos = Vec3d{fuzz_coordinate(in), fuzz_coordinate(in), fuzz_coordinate(in)};
                break;
            }
            case 1:
                if (auto found = store.entities.find(id); found != store.entities.end())
                    found->second.data[static_cast<uint8_t>(in.byte() % 3 == 0 ? 8 : in.byte() % 2 ? 9 : 16)] =
                        fuzz_value(in);
                break;
            case 2: store.entities.erase(id); break;
            case 3:
                dragonfight_on_explosion(fight, {fuzz_coordinate(in), fuzz_coordinate(in), fuzz_coordinate(in)},
                                         {fuzz_coordinate(in), 64, 0}, in.byte() & 1);
                break;
            case 4: dragonfight_advance(fight, in.f32(), now); break;
            default: {
                const uint8_t flags = in.byte();
                now += 50'000'000ull * (1 + (flags >> 4));
                (void)dragonfight_tick(fight, store, {fuzz_coordinate(in), 70, 0}, flags & 1, flags & 2);
                break;
            }
        }
        check_finite(fight);
        out.clear();
        const bool addon_on = op & 0x80;
        dragonfight_build_effects(out, fight, {0, 64, 0}, static_cast<float>(in.i16()), 10, addon_on);
        for (float v : out)
            if (std::isnan(v)) std::abort();
        // Beams (two ribbons and two glows each), 60 rays with their glows, crystal glows,
        // the healing and respawn beams, the ritual glow and the capped shock effects.
        const size_t vertices = out.size() / kDragonVertexFloats;
        const size_t bound = fight.beams.size() * (24 + 120) + 60 * 9 + 120 + fight.crystals.size() * 120 + 200 +
                             kDragonFightMaxEffects * (2 * 64 * 12 + 60);
        if (vertices > bound) std::abort();
    }
    return 0;
}
