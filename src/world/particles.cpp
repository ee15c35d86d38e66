/*
 * Simulates short-lived particles: it creates them with randomised lifetime, size and velocity,
 * and moves them once per tick. A tick ages each particle, applies gravity, clips its motion
 * against nearby block boxes, then applies friction and updates colour and sprite. Emitters do not
 * move; they queue requests by name, which become particles after the pass over the live list. The
 * random functions share the system's one generator state, so adding or reordering draws changes
 * every later result for the same seed.
 */
#include "world/particles.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "world/float_cast.h"
#include "world/particle_types.h"

namespace {

// Beyond these the sweep of one tick covers so many cells that a hostile velocity
// could stall the game thread; such a particle moves without colliding.
constexpr double kMaxCollisionSpeedSquared = 100.0 * 100.0;
constexpr int64_t kMaxCollisionCells = 1024;

// Boxes that merely touch, or cut into each other by less than this, do not count as overlapping.
// That lets a particle resting on a floor slide along it without the floor blocking it sideways.
constexpr double kParticleEpsilon = 1e-7;

bool overlaps(double a_min, double a_max, double b_min, double b_max) {
    return b_max > a_min + kParticleEpsilon && b_min < a_max - kParticleEpsilon;
}

// How far a box may move along one axis before it meets another box; `axis` is 0, 1
// or 2, and the other two axes must overlap.
double clip_axis(const ParticleBox& moving, double motion, size_t axis, std::span<const ParticleBox> boxes) {
    // The two other axes in cyclic order: axis 1 gives 2 and 0.
    const size_t a = (axis + 1) % 3, b = (axis + 2) % 3;
    for (const ParticleBox& box : boxes) {
        if (!overlaps(moving.min[a], moving.max[a], box.min[a], box.max[a])) continue;
        if (!overlaps(moving.min[b], moving.max[b], box.min[b], box.max[b])) continue;
        // A box counts as an obstacle if it lies ahead in the direction of motion; one the
        // particle is already inside is skipped, so it can get out. With the bottom at 64.05, a
        // motion of -0.3 and a floor top at 64, the motion becomes -0.05.
        if (motion > 0 && moving.max[axis] <= box.min[axis] + kParticleEpsilon)
            motion = std::min(motion, box.min[axis] - moving.max[axis]);
        else if (motion < 0 && moving.min[axis] >= box.max[axis] - kParticleEpsilon)
            motion = std::max(motion, box.max[axis] - moving.min[axis]);
    }
    return motion;
}

void shift(ParticleBox& box, size_t axis, double by) {
    box.min[axis] += by;
    box.max[axis] += by;
}

// A range of cells with both ends included, so 3 to 5 counts as three. The ends are 64-bit so that
// the subtraction cannot overflow for int32 cells.
struct Span {
    int64_t low, high;
    int64_t count() const { return high - low + 1; }
};

Span cell_span(double low, double high) {
    return {floor_to_i32_saturating(low), floor_to_i32_saturating(high)};
}

// The boxes of every cell the particle's box sweeps this tick; false when the sweep
// is too large to collide (or not finite).
bool collect_boxes(const ParticleWorld& world, const LiveParticle& p, std::vector<ParticleBox>& boxes) {
    const double h = p.half_width, H = p.height;
    const auto& [x, y, z] = p.pos;
    const auto& [vx, vy, vz] = p.velocity;
    double speed2 = vx * vx + vy * vy + vz * vz;
    // Written as a negated comparison so that a NaN speed is rejected too, since every comparison
    // with NaN is false.
    if (!(speed2 < kMaxCollisionSpeedSquared) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return false;
    // Covers the box at both the start and the end of the motion. For x = 10.5, half width 0.1 and
    // velocity 0.8 the range is 10.4 to 11.4, so cells 10 and 11.
    Span xs = cell_span(std::min(x - h, x - h + vx), std::max(x + h, x + h + vx));
    Span ys = cell_span(std::min(y, y + vy), std::max(y + H, y + H + vy));
    ys.low -= 1;  // a fence or wall below reaches up into the cell above it
    Span zs = cell_span(std::min(z - h, z - h + vz), std::max(z + h, z + h + vz));
    if (xs.count() * ys.count() * zs.count() > kMaxCollisionCells) return false;
    // The vector is reused for all particles of a tick and the callback appends, so boxes left by
    // the previous particle must go first.
    boxes.clear();
    if (!world.block_boxes) return true;
    // The count check keeps every end within i32 except the lowest y, held here.
    const ParticleCells cells{static_cast<int32_t>(xs.low),
                          static_cast<int32_t>(std::max<int64_t>(ys.low, std::numeric_limits<int32_t>::min())),
                          static_cast<int32_t>(zs.low),
                          static_cast<int32_t>(xs.high),
                          static_cast<int32_t>(ys.high),
                          static_cast<int32_t>(zs.high)};
    world.block_boxes(world.context, cells, boxes);
    return true;
}

// A spawn asked for by an emitter, held back because adding to the deque during the tick loop
// would invalidate its iterators. The name is a copy because the emitter may be erased before the
// spawn happens.
struct QueuedSpawn {
    std::string name;
    ParticleVec pos;
    ParticleVec velocity;
};

// Queues six spawns per tick, each coordinate offset by less than 4 blocks and most often near the
// centre, since it is the difference of two draws. The age ratio travels in the x velocity: age 3
// of 10 sends 0.3. An emitter with lifetime 10 queues for ten ticks and is removed in the tenth.
void tick_emitter(ParticleSystem& system, LiveParticle& p, std::vector<QueuedSpawn>& queue) {
    for (int i = 0; i < 6; ++i) {
        ParticleVec at = p.pos;
        for (double& c : at) {
            double a = particle_random_double(system);
            double b = particle_random_double(system);
            c += (a - b) * 4.0;
        }
        double shrink = static_cast<double>(p.age) / static_cast<double>(std::max(p.lifetime, 1));
        queue.push_back({*p.emitter, at, {shrink, 0, 0}});
    }
    ++p.age;
    if (p.age >= p.lifetime) p.removed = true;
}

void move(const ParticleWorld& world, LiveParticle& p, std::vector<ParticleBox>& boxes) {
    if (p.stopped) return;
    const ParticleVec v = p.velocity;
    ParticleVec motion = v;
    bool moving = v[0] != 0 || v[1] != 0 || v[2] != 0;
    // When the sweep cannot be collided, the full velocity is applied and the particle passes
    // through blocks.
    if (p.has_physics && moving && collect_boxes(world, p, boxes)) {
        ParticleBox self{{p.pos[0] - p.half_width, p.pos[1], p.pos[2] - p.half_width},
                         {p.pos[0] + p.half_width, p.pos[1] + p.height, p.pos[2] + p.half_width}};
        motion = particle_clip_motion(self, v, boxes);
    }
    for (size_t i = 0; i < 3; ++i) p.pos[i] += motion[i];
    // Vertical motion was wanted but blocked almost entirely, so later calls return at once,
    // sideways motion included. A particle that drops the last 0.05 onto a floor is on the ground
    // in that tick and is stopped in the next.
    if (std::fabs(v[1]) >= 1e-5 && std::fabs(motion[1]) < 1e-5) p.stopped = true;
    // Exact comparison works because clipping returns the velocity unchanged when nothing is in
    // the way. The y velocity is left as it is, unlike x and z below.
    p.on_ground = v[1] < 0 && motion[1] != v[1];
    if (motion[0] != v[0]) p.velocity[0] = 0;
    if (motion[2] != v[2]) p.velocity[2] = 0;
}

// Without a water callback, or at a position that is not finite, the answer is dry, which removes
// a particle that needs water.
bool in_water(const ParticleWorld& world, const LiveParticle& p) {
    if (!world.is_water) return false;
    for (double c : p.pos)
        if (!std::isfinite(c)) return false;
    return world.is_water(world.context, floor_to_i32_saturating(p.pos[0]), floor_to_i32_saturating(p.pos[1]),
                          floor_to_i32_saturating(p.pos[2]));
}

void tick_particle(ParticleSystem& system, const ParticleWorld& world, LiveParticle& p, std::vector<ParticleBox>& boxes,
                   std::vector<QueuedSpawn>& queue) {
    if (p.emitter) {
        tick_emitter(system, p, queue);
        return;
    }
    p.prev_pos = p.pos;
    // Checked before ageing, so a particle with lifetime 4 gets four full ticks and is removed in
    // the fifth.
    if (p.age >= p.lifetime) {
        p.removed = true;
        return;
    }
    ++p.age;
    // With gravity 1 and friction 0.98 the fall levels off at 2 blocks per tick, where the 0.04
    // gained equals the 2% lost.
    p.velocity[1] -= 0.04 * p.gravity;
    move(world, p, boxes);
    // Equality holds when the move left y untouched, whether it was blocked, stopped or had no
    // vertical velocity.
    if (p.speed_up_when_blocked && p.pos[1] == p.prev_pos[1]) {
        p.velocity[0] *= 1.1;
        p.velocity[2] *= 1.1;
    }
    for (double& c : p.velocity) c *= p.friction;
    if (p.on_ground) {
        p.velocity[0] *= 0.7;
        p.velocity[2] *= 0.7;
    }
    for (size_t i = 0; i < 3; ++i) p.color[i] *= p.color_decay[i];
    if (!p.frames.empty()) particle_sprite_from_age(p);
    // Starts after half the lifetime. With lifetime 40, age 30 gives alpha 0.75 and age 40 gives
    // 0.5, so the particle does not fade out completely. The colour closes a fifth of its
    // remaining gap to the target each tick.
    if (p.fade_to && p.age > p.lifetime / 2) {
        p.color[3] = 1.0f - static_cast<float>(p.age - p.lifetime / 2) / static_cast<float>(p.lifetime);
        for (size_t i = 0; i < 3; ++i) p.color[i] += ((*p.fade_to)[i] - p.color[i]) * 0.2f;
    }
    if (p.needs_water && !in_water(world, p)) p.removed = true;
}

}  // namespace

// Zero must not come out, because the xorshift steps turn 0 into 0 again and every draw would then
// be the same.
uint64_t particle_seed_from_clock(int64_t unix_nanos) {
    if (unix_nanos < 0) return 7;
    if (unix_nanos == 0) return 1;
    return static_cast<uint64_t>(unix_nanos);
}

ParticleSystem particles_new(SpriteSets sprite_sets) {
    ParticleSystem system;
    system.sprite_sets = std::move(sprite_sets);
    auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
    system.rng = particle_seed_from_clock(std::chrono::duration_cast<std::chrono::nanoseconds>(since_1970).count());
    return system;
}

uint64_t particle_rng_next(uint64_t& x) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

// Exactly 24 bits fit a float's precision, so the division by 2^24 is exact and the result stays
// below 1. The double version does the same with 53 bits.
float particle_random_float(ParticleSystem& system) {
    return static_cast<float>(particle_rng_next(system.rng) >> 40) * (1.0f / 16777216.0f);
}

double particle_random_double(ParticleSystem& system) {
    return static_cast<double>(particle_rng_next(system.rng) >> 11) * (1.0 / 9007199254740992.0);
}

uint64_t particle_random_below(ParticleSystem& system, uint64_t n) {
    // Drawn before n is tested, so the generator advances by one step even when n is 0.
    uint64_t step = particle_rng_next(system.rng);
    return n == 0 ? 0 : step % n;
}

void particles_add(ParticleSystem& system, LiveParticle particle) {
    if (system.particles.size() >= kMaxParticles) system.particles.pop_front();
    system.particles.push_back(std::move(particle));
}

LiveParticle particle_init_still(ParticleSystem& system, const ParticleVec& pos, ParticleTextureRef texture) {
    LiveParticle p;
    // The divisor runs from 0.1 to 1, giving lifetimes from about 40 ticks down to 4, with short
    // ones more common: a draw of 0.5 gives 4 / 0.55, cut to 7. The size lands between 0.1 and
    // 0.2.
    p.lifetime = static_cast<int32_t>(4.0f / (particle_random_float(system) * 0.9f + 0.1f));
    p.size = (particle_random_float(system) * 0.5f + 0.5f) * 0.1f * 2.0f;
    p.pos = pos;
    p.prev_pos = pos;
    p.texture = texture;
    return p;
}

// The given velocity sets just a preferred direction: each axis gets up to 0.4 of jitter, then the
// length is replaced by a random speed of 0.06 to 0.18 and 0.1 is added upwards. A zero velocity
// therefore yields a random direction, and the 1e-9 floor prevents division by zero.
LiveParticle particle_init(ParticleSystem& system, const ParticleVec& pos, const ParticleVec& velocity, ParticleTextureRef texture) {
    LiveParticle p = particle_init_still(system, pos, texture);
    ParticleVec v = velocity;
    for (double& c : v) c += (static_cast<double>(particle_random_float(system)) * 2.0 - 1.0) * 0.4;
    double length = std::max(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1e-9);
    double r1 = particle_random_float(system);
    double r2 = particle_random_float(system);
    double speed = (r1 + r2 + 1.0) * 0.15;
    for (double& c : v) c = c / length * speed * 0.4;
    v[1] += 0.1;
    p.velocity = v;
    return p;
}

// A block fragment: full gravity, half the usual size, the tint darkened to 60%, and a random
// offset into the texture so that fragments of one block differ.
LiveParticle particle_init_terrain(ParticleSystem& system, const ParticleVec& pos, const ParticleVec& velocity, uint16_t layer,
                                   const Rgb& tint) {
    ParticleTextureRef texture{kParticleTextureBlock, layer, 0, 0};
    texture.cell_u = particle_random_float(system) * 3.0f;
    texture.cell_v = particle_random_float(system) * 3.0f;
    LiveParticle p = particle_init(system, pos, velocity, texture);
    p.gravity = 1.0;
    p.color = {tint[0] * 0.6f, tint[1] * 0.6f, tint[2] * 0.6f, 1.0f};
    p.size *= 0.5f;
    return p;
}

void particle_sprite_from_age(LiveParticle& p) {
    if (p.frames.empty()) return;
    int64_t n = static_cast<int64_t>(p.frames.size());
    // Spreads the frames over the lifetime: with 8 frames and lifetime 20, age 10 gives 7 * 10 /
    // 20 = 3. The last frame comes up when age reaches the lifetime, and the clamp holds it there.
    int64_t at = (n - 1) * int64_t{p.age} / std::max(int64_t{p.lifetime}, int64_t{1});
    at = std::clamp<int64_t>(at, 0, n - 1);
    p.texture.kind = kParticleTextureSprite;
    p.texture.index = p.frames[static_cast<size_t>(at)];
}

float particle_drawn_size(const LiveParticle& p, float partial_tick) {
    if (!(p.size > 0)) return 0;  // also a size made NaN by a server's scale
    float d = (static_cast<float>(p.age) + partial_tick) / static_cast<float>(std::max(p.lifetime, 1));
    d = std::isnan(d) ? 0.0f : std::clamp(d, 0.0f, 1.0f);
    float factor = 1.0f;
    // Curve 1 grows to full size in the first 1/32 of the life, 2 shrinks to half, 3 shrinks to
    // nothing, and 4 grows from nothing, quickly at first. Other values keep the size constant.
    switch (p.size_curve) {
        case 1: factor = std::min(32.0f * d, 1.0f); break;
        case 2: factor = 1.0f - 0.5f * d * d; break;
        case 3: factor = 1.0f - d * d; break;
        case 4: factor = 1.0f - (1.0f - d) * (1.0f - d); break;
        default: break;
    }
    return p.size * factor;
}

ParticleVec particle_clip_motion(const ParticleBox& moving, const ParticleVec& velocity, std::span<const ParticleBox> boxes) {
    ParticleBox box = moving;
    ParticleVec out{};
    out[1] = clip_axis(box, velocity[1], 1, boxes);
    // The box is shifted after each axis so that the next one is tested from where the particle
    // has got to, for example once it has risen above a step.
    shift(box, 1, out[1]);
    // Equal speeds on x and z go to x first.
    const size_t first = std::fabs(velocity[0]) < std::fabs(velocity[2]) ? 2 : 0;
    const size_t second = 2 - first;
    out[first] = clip_axis(box, velocity[first], first, boxes);
    shift(box, first, out[first]);
    out[second] = clip_axis(box, velocity[second], second, boxes);
    return out;
}

void particles_tick(ParticleSystem& system, const ParticleWorld& world, const ParticleSpawnContext& spawn) {
    std::vector<ParticleBox> boxes;
    std::vector<QueuedSpawn> queue;
    for (LiveParticle& p : system.particles) tick_particle(system, world, p, boxes, queue);
    // Removal comes before the queued spawns, so dead particles free their room before a full
    // system starts evicting. The new particles get their first tick in the next call.
    std::erase_if(system.particles, [](const LiveParticle& p) { return p.removed; });
    for (const QueuedSpawn& s : queue)
        particles_spawn_named(system, s.name, ParticleOptions{}, s.pos, s.velocity, spawn);
}

void particles_spawn_block_hit(ParticleSystem& system, const std::array<int32_t, 3>& cell,
                               const std::array<float, 6>& box, uint8_t face, uint16_t layer, const Rgb& tint) {
    ParticleVec pos{};
    for (size_t i = 0; i < 3; ++i) {
        double low = box[i], high = box[i + 3];
        // Keeps 0.1 away from the edges: on a full block the offset runs from 0.1 to 0.9.
        pos[i] = cell[i] + low + 0.1 + particle_random_double(system) * (high - low - 0.2);
    }
    // Direction order: west, east, down, up, north, south; the axis and which end.
    static constexpr size_t kAxis[6] = {0, 0, 1, 1, 2, 2};
    const size_t f = std::min<size_t>(face, 5);
    const size_t axis = kAxis[f];
    // Replaces the coordinate along the face's axis with a point 0.1 outside the box. Face 3 on a
    // full block at y 64 puts the fragment at 65.1.
    pos[axis] = f % 2 == 0 ? cell[axis] + static_cast<double>(box[axis]) - 0.1
                           : cell[axis] + static_cast<double>(box[axis + 3]) + 0.1;
    LiveParticle p = particle_init_terrain(system, pos, {0, 0, 0}, layer, tint);
    p.velocity[0] *= 0.2;
    // Takes out the 0.1 lift that particle_init added, slows the rest to a fifth and puts the lift
    // back: 0.2 becomes 0.12.
    p.velocity[1] = (p.velocity[1] - 0.1) * 0.2 + 0.1;
    p.velocity[2] *= 0.2;
    p.half_width = 0.06;
    p.height = 0.12;
    particles_add(system, std::move(p));
}

void particles_spawn_block_break(ParticleSystem& system, const std::array<int32_t, 3>& cell,
                                 std::span<const std::array<float, 6>> boxes, uint16_t layer, const Rgb& tint) {
    static constexpr std::array<float, 6> kFullBlock{0, 0, 0, 1, 1, 1};
    std::span<const std::array<float, 6>> list = boxes.empty() ? std::span(&kFullBlock, 1) : boxes;
    for (const std::array<float, 6>& box : list) {
        double extent[3];
        int counts[3];
        for (size_t a = 0; a < 3; ++a) {
            // A shape box is at most a block; NaN extents count as empty.
            double e = static_cast<double>(box[a + 3]) - static_cast<double>(box[a]);
            extent[a] = std::isnan(e) ? 0.0 : std::clamp(e, 0.0, 1.0);
            // About four fragments per block of length, but at least two: a full block gets 4 * 4
            // * 4 = 64, a half slab 4 * 2 * 4 = 32.
            counts[a] = std::max(static_cast<int>(std::ceil(extent[a] * 4.0)), 2);
        }
        for (int i = 0; i < counts[0]; ++i)
            for (int j = 0; j < counts[1]; ++j)
                for (int k = 0; k < counts[2]; ++k) {
                    // Centres of equal parts: a count of 4 gives 0.125, 0.375, 0.625 and 0.875.
                    // Subtracting 0.5 below turns them into a direction away from the middle of
                    // the box.
                    double f[3] = {(i + 0.5) / counts[0], (j + 0.5) / counts[1], (k + 0.5) / counts[2]};
                    ParticleVec pos{}, velocity{};
                    for (size_t a = 0; a < 3; ++a) {
                        pos[a] = cell[a] + static_cast<double>(box[a]) + f[a] * extent[a];
                        velocity[a] = f[a] - 0.5;
                    }
                    particles_add(system, particle_init_terrain(system, pos, velocity, layer, tint));
                }
    }
}
