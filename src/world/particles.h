// The client's own particles: smoke, flames, drips, block fragments and the rest.
// The game thread owns the system, advances it at the 20 Hz game tick with gravity,
// drag and block collision, and the renderer reads the live particles each frame.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "world/environment.h"

inline constexpr size_t kMaxParticles = 8000;

// What the renderer draws for a particle.
enum : uint16_t {
    kParticleTextureBlock = 0,        // a quarter cell of a block texture layer
    kParticleTextureSprite = 1,       // a whole particle sprite
    kParticleTextureSpriteCell = 2,   // a quarter cell of a particle sprite (item fragments)
};

struct ParticleTextureRef {
    uint16_t kind = kParticleTextureSprite;
    uint16_t index = 0;
    float cell_u = 0;  // quarter cells, 0..3
    float cell_v = 0;

    friend bool operator==(const ParticleTextureRef&, const ParticleTextureRef&) = default;
};

using ParticleVec = std::array<double, 3>;

struct LiveParticle {
    std::vector<uint16_t> frames;  // sprite frames chosen by age; empty keeps the sprite
    std::optional<Rgb> fade_to;
    ParticleVec pos{};       // bottom centre of the box
    ParticleVec prev_pos{};  // at the start of the tick, for interpolation
    ParticleVec velocity{};  // blocks per tick
    double gravity = 0;
    double friction = 0.98;
    double half_width = 0.1;
    double height = 0.2;
    Rgba color{1, 1, 1, 1};
    std::optional<std::string> emitter;  // a particle type that this one only spawns
    ParticleTextureRef texture;
    int32_t age = 0;
    int32_t lifetime = 0;
    float size = 0;
    Rgb color_decay{1, 1, 1};
    bool has_physics = true;
    bool on_ground = false;
    bool stopped = false;
    bool speed_up_when_blocked = false;
    bool full_bright = false;
    bool needs_water = false;
    bool removed = false;
    uint8_t size_curve = 0;  // 0..4, see particle_drawn_size

    friend bool operator==(const LiveParticle&, const LiveParticle&) = default;
};

struct ItemSprite {
    uint16_t present = 0;
    uint16_t sprite = 0;

    friend bool operator==(const ItemSprite&, const ItemSprite&) = default;
};

using SpriteSets = std::map<std::string, std::vector<uint16_t>, std::less<>>;

struct ParticleSystem {
    // Creation order, at most kMaxParticles. A deque, so that evicting the oldest when
    // full costs nothing while a burst of fragments arrives.
    std::deque<LiveParticle> particles;
    std::vector<ItemSprite> item_sprites;  // by item model index
    SpriteSets sprite_sets;                // particle type name to its sprite frames
    std::map<std::string, uint32_t, std::less<>> item_model_index;
    uint64_t rng = 1;

    friend bool operator==(const ParticleSystem&, const ParticleSystem&) = default;
};

// A box in world space, in blocks.
struct ParticleBox {
    ParticleVec min{};
    ParticleVec max{};
};

// Block cells from min to max on every axis, both ends included.
struct ParticleCells {
    int32_t min_x = 0, min_y = 0, min_z = 0;
    int32_t max_x = 0, max_y = 0, max_z = 0;
};

// The blocks a particle collides with, kept behind two plain callbacks so the
// simulation runs against any store of blocks (the game's world, a test's hand-made
// one). Both are called with the context pointer. A cell of a chunk that is not
// loaded has no boxes and no water. The boxes come a whole sweep at a time, so that a
// store finds each of its columns once per particle instead of once per cell.
struct ParticleWorld {
    const void* context = nullptr;
    // Appends the collision boxes of every block in the range, already moved to their cells.
    void (*block_boxes)(const void* context, const ParticleCells& cells, std::vector<ParticleBox>& out) = nullptr;
    bool (*is_water)(const void* context, int32_t x, int32_t y, int32_t z) = nullptr;
};

// A block state's particle texture layer and its tint.
struct ParticleBlockTexture {
    uint16_t layer = 0;
    Rgb tint{1, 1, 1};
};

// The caller's access to block textures for block particles: nothing for a state
// without a particle texture.
struct ParticleSpawnContext {
    const void* context = nullptr;
    std::optional<ParticleBlockTexture> (*block_texture)(const void* context, uint16_t state) = nullptr;
};

// Seeded from the wall clock (never 0).
ParticleSystem particles_new(SpriteSets sprite_sets);
// The seed for a count of nanoseconds since 1970 (negative: before 1970).
uint64_t particle_seed_from_clock(int64_t unix_nanos);

// The generator: xorshift64 steps, floats from the top 24 bits, doubles from 53.
uint64_t particle_rng_next(uint64_t& state);
float particle_random_float(ParticleSystem& system);
double particle_random_double(ParticleSystem& system);
uint64_t particle_random_below(ParticleSystem& system, uint64_t n);  // 0 when n is 0

// Appends, evicting the oldest particle when the system is full.
void particles_add(ParticleSystem& system, LiveParticle particle);

// The shared constructors.
LiveParticle particle_init(ParticleSystem& system, const ParticleVec& pos, const ParticleVec& velocity, ParticleTextureRef texture);
LiveParticle particle_init_still(ParticleSystem& system, const ParticleVec& pos, ParticleTextureRef texture);
LiveParticle particle_init_terrain(ParticleSystem& system, const ParticleVec& pos, const ParticleVec& velocity, uint16_t layer,
                                   const Rgb& tint);
void particle_sprite_from_age(LiveParticle& particle);

// The size drawn this frame (0 or less: not drawn).
float particle_drawn_size(const LiveParticle& particle, float partial_tick);

// One game tick of every particle, then the spawns that emitters asked for.
void particles_tick(ParticleSystem& system, const ParticleWorld& world, const ParticleSpawnContext& spawn);

// One fragment on a face of a block being mined. The box is block-local (min x, y, z,
// max x, y, z); faces in the ray cast's order: 0 west, 1 east, 2 down, 3 up,
// 4 north, 5 south (any other value as south).
void particles_spawn_block_hit(ParticleSystem& system, const std::array<int32_t, 3>& cell,
                               const std::array<float, 6>& box, uint8_t face, uint16_t layer, const Rgb& tint);

// Fragments over every box of a broken block (no boxes: the full block).
void particles_spawn_block_break(ParticleSystem& system, const std::array<int32_t, 3>& cell,
                                 std::span<const std::array<float, 6>> boxes, uint16_t layer, const Rgb& tint);

// Moves a box by a velocity as far as the boxes allow: y first, then the faster of
// x and z. Returns the motion actually made.
ParticleVec particle_clip_motion(const ParticleBox& moving, const ParticleVec& velocity, std::span<const ParticleBox> boxes);
