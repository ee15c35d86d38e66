/*
 * Turns a request for a named particle into a live particle and adds it to the system. The name
 * selects a family, and the family's builder chooses sprites and sets motion, size, colour and
 * lifetime, while an empty result means nothing is spawned. Builders receive one Spawn that
 * bundles the request with the system. Random values come from the generator inside that system,
 * so adding, dropping or reordering a draw changes the values later draws receive.
 */
#include "world/particle_types.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "world/float_cast.h"

namespace {

// Names in one family share a builder, but many builders still test the name for details, so
// moving a name to another family can lose its special case.
enum class Family {
    Smoke, Crit, Drop, Glow, Flame, Heart, Cloud, Spell, Terrain, Bubble, Suspended, Flash, Drip, Dust,
    Portal, Item, Poof, Note, Lava, Snowflake, ExplosionEmitter, Generic,
};

struct NamedFamily {
    std::string_view name;
    Family family;
};

// A new name needs a row here to get a family's behaviour; without one it is handled as Generic.
constexpr NamedFamily kFamilies[] = {
    {"ash", Family::Smoke}, {"white_ash", Family::Smoke}, {"smoke", Family::Smoke}, {"large_smoke", Family::Smoke},
    {"white_smoke", Family::Smoke}, {"campfire_cosy_smoke", Family::Smoke}, {"campfire_signal_smoke", Family::Smoke},
    {"crit", Family::Crit}, {"enchanted_hit", Family::Crit}, {"damage_indicator", Family::Crit},
    {"rain", Family::Drop}, {"splash", Family::Drop}, {"fishing", Family::Drop},
    {"glow", Family::Glow}, {"soul", Family::Glow}, {"wax_on", Family::Glow}, {"wax_off", Family::Glow},
    {"scrape", Family::Glow}, {"end_rod", Family::Glow}, {"firework", Family::Glow}, {"sculk_soul", Family::Glow},
    {"electric_spark", Family::Glow}, {"totem_of_undying", Family::Glow},
    {"flame", Family::Flame}, {"small_flame", Family::Flame}, {"soul_fire_flame", Family::Flame},
    {"copper_fire_flame", Family::Flame},
    {"heart", Family::Heart}, {"angry_villager", Family::Heart},
    {"cloud", Family::Cloud}, {"sneeze", Family::Cloud},
    {"effect", Family::Spell}, {"instant_effect", Family::Spell}, {"entity_effect", Family::Spell},
    {"witch", Family::Spell}, {"raid_omen", Family::Spell}, {"trial_omen", Family::Spell},
    {"block", Family::Terrain}, {"block_crumble", Family::Terrain}, {"falling_dust", Family::Terrain},
    {"dust_pillar", Family::Terrain},
    {"bubble", Family::Bubble}, {"bubble_pop", Family::Bubble}, {"current_down", Family::Bubble},
    {"bubble_column_up", Family::Bubble},
    {"mycelium", Family::Suspended}, {"composter", Family::Suspended}, {"underwater", Family::Suspended},
    {"warped_spore", Family::Suspended}, {"crimson_spore", Family::Suspended}, {"happy_villager", Family::Suspended},
    {"explosion", Family::Flash}, {"sweep_attack", Family::Flash},
    {"dripping_water", Family::Drip}, {"falling_water", Family::Drip}, {"dripping_lava", Family::Drip},
    {"falling_lava", Family::Drip}, {"landing_lava", Family::Drip}, {"dripping_honey", Family::Drip},
    {"falling_honey", Family::Drip}, {"landing_honey", Family::Drip}, {"dripping_dripstone_water", Family::Drip},
    {"falling_dripstone_water", Family::Drip}, {"dripping_dripstone_lava", Family::Drip},
    {"falling_dripstone_lava", Family::Drip}, {"dripping_obsidian_tear", Family::Drip},
    {"falling_obsidian_tear", Family::Drip}, {"landing_obsidian_tear", Family::Drip},
    {"falling_nectar", Family::Drip}, {"falling_spore_blossom", Family::Drip},
    {"dust", Family::Dust}, {"dust_color_transition", Family::Dust},
    {"portal", Family::Portal}, {"reverse_portal", Family::Portal},
    {"item", Family::Item}, {"item_slime", Family::Item}, {"item_snowball", Family::Item},
    {"item_cobweb", Family::Item},
    {"poof", Family::Poof}, {"note", Family::Note}, {"lava", Family::Lava}, {"snowflake", Family::Snowflake},
    {"explosion_emitter", Family::ExplosionEmitter},
};

// The pointer refers into the system's own map, so it is for use during the spawn and not for
// keeping. Null means the type has no set.
const std::vector<uint16_t>* sprite_set(const ParticleSystem& system, std::string_view type) {
    auto it = system.sprite_sets.find(type);
    return it == system.sprite_sets.end() ? nullptr : &it->second;
}

// A linear scan in which the first match wins. Unknown names are not an error: Generic still
// spawns them if a sprite set of that name exists.
Family family_of(std::string_view name) {
    for (const NamedFamily& f : kFamilies)
        if (f.name == name) return f.family;
    return Family::Generic;
}

// One spawn: the system with its generator, and the request.
struct Spawn {
    // The members are references and a view, so a Spawn must not outlive the arguments of
    // particles_spawn_named.
    ParticleSystem& system;
    std::string_view name;
    const ParticleOptions& options;
    const ParticleVec& p;
    const ParticleVec& v;
    const ParticleSpawnContext& context;

    float r() { return particle_random_float(system); }
    double rd() { return particle_random_double(system); }
    int32_t below(uint64_t n) { return static_cast<int32_t>(particle_random_below(system, n)); }

    // Treats an empty set like a missing one, which is what lets the builders call front() on the
    // result without another check.
    const std::vector<uint16_t>* nonempty_set(std::string_view type) const {
        const std::vector<uint16_t>* s = sprite_set(system, type);
        return s && !s->empty() ? s : nullptr;
    }
    std::vector<uint16_t> frames(std::string_view type) const { return particles_sprite_frames(system, type); }
    std::optional<ParticleTextureRef> random_sprite(std::string_view type) {
        std::optional<uint16_t> index = particles_random_sprite(system, type);
        if (!index) return std::nullopt;
        return sprite(*index);
    }
    static ParticleTextureRef sprite(uint16_t index) { return {kParticleTextureSprite, index, 0, 0}; }

    // Starts at the requested position. A builder that shifts the start, as heart does, calls
    // particle_init itself.
    LiveParticle init(const ParticleVec& velocity, ParticleTextureRef texture) {
        return particle_init(system, p, velocity, texture);
    }
};

// The lifetime rule "(int)(k / (r_d x 0.8 + 0.2))" that most families share.
int32_t short_life(Spawn& s, double k) { return float_to_i32_saturating(k / (s.rd() * 0.8 + 0.2)); }

void grey(LiveParticle& p, float c) { p.color = {c, c, c, 1}; }

// Damps the motion the particle already has and adds the requested velocity at full strength. With
// by = 0.1, a component of 0.2 and a request of 0.5 give 0.52.
void scale_velocity(LiveParticle& p, double by, const ParticleVec& plus) {
    for (size_t i = 0; i < 3; ++i) p.velocity[i] = p.velocity[i] * by + plus[i];
}

// Colour channels of 0xRRGGBB as 0..1.
Rgb rgb_of(uint32_t colour) {
    // Bits above the low 24 are masked away, so a caller that wants alpha must read it separately,
    // as spell does. 0xFF8000 gives 1, about 0.502 and 0.
    return {static_cast<float>((colour >> 16) & 255) / 255.0f, static_cast<float>((colour >> 8) & 255) / 255.0f,
            static_cast<float>(colour & 255) / 255.0f};
}

// Hearts and notes keep a hundredth of their constructor's motion and float up.
void slow_and_rise(LiveParticle& p, double rise) {
    p.velocity = {p.velocity[0] * 0.01, p.velocity[1] * 0.01 + rise, p.velocity[2] * 0.01};
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::optional<LiveParticle> smoke(Spawn& s) {
    const std::vector<uint16_t>* set = s.nonempty_set(s.name);
    if (!set) return std::nullopt;
    const double scale = s.name == "large_smoke" ? 2.5 : 1.0;
    LiveParticle p = s.init({0, 0, 0}, Spawn::sprite(set->front()));
    p.frames = *set;
    scale_velocity(p, 0.1, s.v);
    p.gravity = -0.1;
    p.friction = 0.96;
    p.speed_up_when_blocked = true;
    grey(p, s.name == "white_smoke" ? s.r() * 0.3f + 0.7f : s.r() * 0.3f);
    p.size *= static_cast<float>(0.75 * scale);
    // Large smoke lives 2.5 times as long: 20 to 100 against 8 to 40 for the other names. The
    // lower bound of 1 is applied before the conversion to an integer.
    p.lifetime = float_to_i32_saturating(std::max(scale * 8.0 / (s.rd() * 0.8 + 0.2), 1.0));
    p.size_curve = 1;
    const bool cosy = s.name == "campfire_cosy_smoke";
    // Campfire smoke overrides the shared values set above, so this block has to stay after them.
    // Lifetimes become 80 to 129 for the cosy kind and 280 to 329 for the signal kind.
    if (cosy || s.name == "campfire_signal_smoke") {
        p.lifetime = s.below(50) + (cosy ? 80 : 280);
        p.gravity = 3e-6;
        p.size *= 3;
        p.color = {1, 1, 1, 0.9f};
        // Replaces the scattered motion entirely: the particle follows the requested velocity plus
        // an upward extra of at most 0.002.
        p.velocity = {s.v[0], s.v[1] + s.r() / 500.0, s.v[2]};
    }
    // Runs once the frames and the final lifetime are in place, after the campfire override.
    particle_sprite_from_age(p);
    return p;
}

std::optional<LiveParticle> crit(Spawn& s) {
    std::optional<ParticleTextureRef> sprite = s.random_sprite(s.name);
    if (!sprite) return std::nullopt;
    LiveParticle p = s.init({0, 0, 0}, *sprite);
    const double lift = s.name == "damage_indicator" ? 1.0 : 0.0;
    // The lift is added before the 0.4 factor, so a damage indicator gains 0.4 of upward speed. A
    // tenth of the motion from init remains as scatter.
    p.velocity = {s.v[0] * 0.4 + p.velocity[0] * 0.1, (s.v[1] + lift) * 0.4 + p.velocity[1] * 0.1,
                  s.v[2] * 0.4 + p.velocity[2] * 0.1};
    p.gravity = 0.5;
    p.friction = 0.7;
    float c = s.r() * 0.3f + 0.6f;
    // With c between 0.6 and 0.9, an enchanted hit keeps blue at c and cuts red and green to 0.3
    // and 0.8 of it; the other names stay grey.
    p.color = s.name == "enchanted_hit" ? Rgba{0.3f * c, 0.8f * c, c, 1} : Rgba{c, c, c, 1};
    p.size *= 0.75f;
    p.lifetime = std::max(float_to_i32_saturating(6.0 / (s.rd() * 0.8 + 0.6)), 1);
    // Overwrites the random lifetime of 4 to 10 after its draw, so the three names consume the
    // same number of random values.
    if (s.name == "damage_indicator") p.lifetime = 20;
    p.has_physics = false;
    p.size_curve = 1;
    if (s.name == "crit") p.color_decay = {1.0f, 0.96f, 0.9f};
    return p;
}

std::optional<LiveParticle> drop(Spawn& s) {
    std::optional<ParticleTextureRef> sprite = s.random_sprite(s.name);
    if (!sprite) return std::nullopt;
    LiveParticle p = s.init({0, 0, 0}, *sprite);
    p.velocity[0] *= 0.3;
    // The vertical speed from init is discarded for a value between 0.1 and 0.3, while the
    // horizontal speeds keep 0.3 of theirs.
    p.velocity[1] = s.r() * 0.2 + 0.1;
    p.velocity[2] *= 0.3;
    p.half_width = 0.005;
    p.height = 0.01;
    p.gravity = s.name == "splash" ? 1.0 : 1.5;
    p.lifetime = short_life(s, 8);
    // A splash requested with purely horizontal motion takes that motion and a fixed rise: (0.2,
    // 0, 0) becomes (0.2, 0.1, 0). A request with vertical speed, or with none at all, keeps the
    // random motion.
    if (s.name == "splash" && s.v[1] == 0 && (s.v[0] != 0 || s.v[2] != 0)) p.velocity = {s.v[0], 0.1, s.v[2]};
    // Fishing wakes move exactly as requested and do not fall, so the random motion and the
    // gravity set above are replaced.
    if (s.name == "fishing") {
        p.velocity = s.v;
        p.gravity = 0;
        p.frames = s.frames("fishing");
    }
    return p;
}

std::optional<LiveParticle> glow(Spawn& s) {
    const std::vector<uint16_t>* set = s.nonempty_set(s.name);
    if (!set) return std::nullopt;
    const bool end_rod = s.name == "end_rod";
    // Built without init, so no random motion is mixed in and the requested velocity is used as it
    // is. Position, texture and size must therefore be set here.
    LiveParticle p;
    p.texture = Spawn::sprite(set->front());
    p.frames = *set;
    p.pos = p.prev_pos = s.p;
    p.velocity = s.v;
    // Gives 60 to 71 for an end rod and 20 to 31 for the other names.
    p.lifetime = (end_rod ? 60 : 20) + s.below(12);
    p.gravity = end_rod ? 0.0125 : 0.0;
    p.friction = 0.91;
    if (end_rod) p.fade_to = Rgb{0.95f, 0.88f, 0.79f};
    // The size falls between 0.075 and 0.15.
    p.size = (s.r() * 0.5f + 0.5f) * 0.1f * 2.0f * 0.75f;
    p.full_bright = true;
    p.has_physics = false;
    return p;
}

std::optional<LiveParticle> flame(Spawn& s) {
    std::optional<ParticleTextureRef> sprite = s.random_sprite(s.name);
    if (!sprite) return std::nullopt;
    LiveParticle p = s.init({0, 0, 0}, *sprite);
    scale_velocity(p, 0.01, s.v);
    for (double& c : p.pos) {
        // The draws go into named variables because C++ does not fix the order in which the
        // operands of a subtraction are evaluated. Their difference shifts a coordinate by at most
        // 0.05 and favours small shifts.
        float a = s.r();
        float b = s.r();
        c += (a - b) * 0.05f;
    }
    p.friction = 0.96;
    // The extra 4 moves the range from 8 to 40 up to 12 to 44.
    p.lifetime = short_life(s, 8) + 4;
    p.has_physics = false;
    p.full_bright = true;
    p.size_curve = 2;
    if (s.name == "small_flame") p.size *= 0.5f;
    return p;
}

std::optional<LiveParticle> heart(Spawn& s) {
    std::optional<ParticleTextureRef> sprite = s.random_sprite(s.name);
    if (!sprite) return std::nullopt;
    ParticleVec at = s.p;
    if (s.name == "angry_villager") at[1] += 0.5;
    // Takes the shifted position, which init could not pass on. The angry villager starts 0.5
    // higher than requested.
    LiveParticle p = particle_init(s.system, at, {0, 0, 0}, *sprite);
    p.speed_up_when_blocked = true;
    p.friction = 0.86;
    slow_and_rise(p, 0.1);
    p.size *= 1.5f;
    p.lifetime = 16;
    p.has_physics = false;
    p.size_curve = 1;
    return p;
}

std::optional<LiveParticle> cloud(Spawn& s) {
    const std::vector<uint16_t>* set = s.nonempty_set(s.name);
    if (!set) return std::nullopt;
    LiveParticle p = s.init({0, 0, 0}, Spawn::sprite(set->front()));
    p.friction = 0.96;
    scale_velocity(p, 0.1, s.v);
    if (s.name == "sneeze") p.color = {200.0f / 255, 50.0f / 255, 120.0f / 255, 0.4f};
    else grey(p, 1.0f - s.r() * 0.3f);
    p.size *= 1.875f;
    // The divisor runs from 0.3 to 1.1, so after the factor 2.5 the lifetime is 18 to 66.
    p.lifetime = float_to_i32_saturating(std::max(8.0 / (s.rd() * 0.8 + 0.3) * 2.5, 1.0));
    p.has_physics = false;
    p.size_curve = 1;
    p.frames = s.frames("cloud");
    return p;
}

std::optional<LiveParticle> spell(Spawn& s) {
    const std::vector<uint16_t>* set = s.nonempty_set(s.name);
    // Names without sprites of their own borrow those of "effect"; without either, nothing spawns.
    if (!set) set = s.nonempty_set("effect");
    if (!set) return std::nullopt;
    double a = 0.5 - s.rd();
    double b = 0.5 - s.rd();
    // The horizontal velocity handed to init is random, from -0.5 to 0.5. Of the request, just the
    // vertical part is passed on.
    LiveParticle p = s.init({a, s.v[1], b}, Spawn::sprite(set->front()));
    p.gravity = -0.1;
    p.friction = 0.96;
    p.speed_up_when_blocked = true;
    p.velocity[1] *= 0.2;
    // The requested horizontal velocity serves as a switch and not as motion: when both parts are
    // zero, the sideways drift is cut to a tenth.
    if (s.v[0] == 0 && s.v[2] == 0) {
        p.velocity[0] *= 0.1;
        p.velocity[2] *= 0.1;
    }
    p.size *= 0.75f;
    p.lifetime = short_life(s, 8);
    p.has_physics = false;
    // Colour from the options takes precedence. The random purple of "witch" applies when they
    // carry neither a dust nor a plain colour, and other names then keep the colour from init.
    if (const auto* dust = std::get_if<ParticleOptions::Dust>(&s.options.value)) {
        Rgb c = rgb_of(static_cast<uint32_t>(dust->color));
        p.color = {c[0], c[1], c[2], 1};
    } else if (const auto* colour = std::get_if<ParticleOptions::Color>(&s.options.value)) {
        auto argb = static_cast<uint32_t>(colour->color);
        Rgb c = rgb_of(argb);
        // The top byte counts as opacity for entity_effect alone, where 0x80 gives about 0.5. The
        // other names ignore it and stay opaque.
        float alpha = s.name == "entity_effect" ? static_cast<float>(argb >> 24) / 255.0f : 1.0f;
        p.color = {c[0], c[1], c[2], alpha};
    } else if (s.name == "witch") {
        float f = s.r() * 0.5f + 0.35f;
        p.color = {f, 0, f, 1};
    }
    p.frames = *set;
    particle_sprite_from_age(p);
    return p;
}

std::optional<LiveParticle> terrain(Spawn& s) {
    const auto* block = std::get_if<ParticleOptions::Block>(&s.options.value);
    // Needs both a block in the options and a callback to look up its texture. The callback may
    // also find none, and in each of these cases nothing spawns.
    if (!block || !s.context.block_texture) return std::nullopt;
    std::optional<ParticleBlockTexture> texture = s.context.block_texture(s.context.context, block->state);
    if (!texture) return std::nullopt;
    LiveParticle p = particle_init_terrain(s.system, s.p, s.v, texture->layer, texture->tint);
    // The branches adjust what particle_init_terrain set up; a plain "block" particle matches none
    // of them and keeps it unchanged.
    if (s.name == "falling_dust") {
        p.velocity = {0, 0, 0};
        p.gravity = 0.05;
        // Gives 32 to 160, computed in float with a float draw, unlike short_life.
        p.lifetime = float_to_i32_saturating(32.0f / (s.r() * 0.8f + 0.2f));
    } else if (s.name == "block_crumble") {
        p.velocity = {0, 0, 0};
        p.lifetime = 1 + s.below(10);
    } else if (s.name == "dust_pillar") {
        p.velocity = s.v;
    }
    return p;
}

std::optional<LiveParticle> bubble(Spawn& s) {
    std::optional<ParticleTextureRef> sprite = s.random_sprite(s.name);
    // Bubble names without their own sprites fall back to the "bubble" set.
    if (!sprite) sprite = s.random_sprite("bubble");
    if (!sprite) return std::nullopt;
    LiveParticle p;
    p.pos = p.prev_pos = s.p;
    p.texture = *sprite;
    p.half_width = 0.01;
    p.height = 0.02;
    float a = s.r() * 0.6f + 0.2f;
    // The two factors, 0.2 to 0.8 and 0.5 to 1, put the size between 0.02 and 0.16.
    p.size = a * (s.r() * 0.5f + 0.5f) * 0.1f * 2.0f;
    // Random motion of up to 0.02 along an axis, plus a fifth of the requested velocity.
    for (size_t i = 0; i < 3; ++i) p.velocity[i] = (s.r() * 2.0 - 1.0) * 0.02 + s.v[i] * 0.2;
    p.lifetime = short_life(s, 8);
    p.gravity = -0.05;
    p.friction = 0.85;
    p.needs_water = true;
    // A popping bubble may exist outside water, moves as requested and lasts 4. These lines must
    // follow the shared setup because they replace parts of it.
    if (s.name == "bubble_pop") {
        p.needs_water = false;
        p.velocity = s.v;
        p.lifetime = 4;
        p.frames = s.frames("bubble_pop");
        particle_sprite_from_age(p);
    }
    return p;
}

std::optional<LiveParticle> suspended(Spawn& s) {
    std::optional<ParticleTextureRef> sprite = s.random_sprite(s.name);
    if (!sprite) return std::nullopt;
    LiveParticle p = s.init(s.v, *sprite);
    const bool white = s.name == "composter" || s.name == "happy_villager";
    // White names make no draw here; the others get a dark grey between 0.2 and 0.3.
    grey(p, white ? 1.0f : s.r() * 0.1f + 0.2f);
    p.friction = 0.99;
    p.half_width = 0.01;
    p.height = 0.02;
    p.size *= s.r() * 0.6f + 0.5f;
    // Applied to the velocity init produced from the request, so about a fiftieth of that motion
    // is left.
    for (double& c : p.velocity) c *= 0.02;
    p.lifetime = short_life(s, 20);
    // Composter particles last 3 to 7 in place of the shared 20 to 100.
    if (s.name == "composter") p.lifetime = 3 + s.below(5);
    p.has_physics = false;
    return p;
}

std::optional<LiveParticle> flash(Spawn& s) {
    const std::vector<uint16_t>* set = s.nonempty_set(s.name);
    if (!set) return std::nullopt;
    LiveParticle p = s.init({0, 0, 0}, Spawn::sprite(set->front()));
    p.frames = *set;
    p.velocity = {0, 0, 0};
    grey(p, s.r() * 0.6f + 0.4f);
    // The x component of the requested velocity carries a size here, not motion, which is why the
    // velocity itself is set to zero. A value of 1 gives 0.5, so an explosion gets size 1 and a
    // sweep 0.5.
    const float shrink = static_cast<float>(1.0 - s.v[0] * 0.5);
    if (s.name == "explosion") {
        p.lifetime = 6 + s.below(4);
        p.size = shrink * 2.0f;
    } else {
        p.lifetime = 4;
        p.size = shrink;
    }
    p.gravity = 0;
    p.friction = 1.0;
    p.has_physics = false;
    p.full_bright = true;
    particle_sprite_from_age(p);
    return p;
}

std::optional<LiveParticle> drip(Spawn& s) {
    std::optional<ParticleTextureRef> sprite = s.random_sprite(s.name);
    if (!sprite) return std::nullopt;
    const bool dripping = s.name.starts_with("dripping");
    LiveParticle p;
    p.pos = p.prev_pos = s.p;
    p.texture = *sprite;
    p.size = (s.r() * 0.5f + 0.5f) * 0.1f * 2.0f;
    // Hanging drops last a fixed 40 and use no draw; falling and landing ones last 64 to 320.
    p.lifetime = dripping ? 40 : short_life(s, 64);
    p.gravity = dripping ? 0.06 : 0.12;
    p.friction = 0.98;
    p.half_width = 0.005;
    p.height = 0.01;
    // Matches on part of the name, so the dripstone variants take the colour of their liquid.
    // Nectar and spore blossom match nothing and keep the default colour.
    if (contains(s.name, "lava")) p.color = {1.0f, 0.3f, 0.1f, 1};
    else if (contains(s.name, "honey")) p.color = {0.58f, 0.39f, 0.13f, 1};
    else if (contains(s.name, "obsidian")) p.color = {0.51f, 0.03f, 0.96f, 1};
    else if (contains(s.name, "water")) p.color = {0.2f, 0.3f, 1.0f, 1};
    p.full_bright = contains(s.name, "lava") || contains(s.name, "obsidian");
    return p;
}

std::optional<LiveParticle> dust(Spawn& s) {
    // The shared "dust" set comes first here, and a set under the particle's own name is the
    // fallback, the reverse of spell and bubble.
    const std::vector<uint16_t>* set = s.nonempty_set("dust");
    if (!set) set = s.nonempty_set(s.name);
    if (!set) return std::nullopt;
    // Red at scale 1 applies when the options carry no dust values.
    uint32_t colour = 0xFF0000;
    float scale = 1.0f;
    if (const auto* d = std::get_if<ParticleOptions::Dust>(&s.options.value)) {
        colour = static_cast<uint32_t>(d->color) & 0xFFFFFF;
        scale = d->scale;
    }
    LiveParticle p = s.init(s.v, Spawn::sprite(set->front()));
    p.friction = 0.96;
    p.speed_up_when_blocked = true;
    for (double& c : p.velocity) c *= 0.1;
    p.size *= 0.75f * scale;
    // The scale is the server's: the product may be far outside an int, or NaN.
    double life = static_cast<double>(short_life(s, 8)) * static_cast<double>(scale);
    // std::max(life, 1.0) returns a NaN unchanged because the comparison is false, so the outer
    // bound keeps the lifetime at 1 or more whatever the cast yields. A base of 10 at scale 4
    // gives 40.
    p.lifetime = std::max(float_to_i32_saturating(std::max(life, 1.0)), 1);
    float c = s.r() * 0.4f + 0.6f;
    Rgb channel = rgb_of(colour);
    // Brightness c is shared by the three channels, and a separate draw varies each by up to a
    // fifth, so the hue shifts slightly. A channel keeps at least 0.48 of its requested value.
    for (size_t i = 0; i < 3; ++i) p.color[i] = (s.r() * 0.2f + 0.8f) * channel[i] * c;
    p.color[3] = 1;
    p.size_curve = 1;
    p.frames = s.frames("dust");
    return p;
}

std::optional<LiveParticle> portal(Spawn& s) {
    std::optional<ParticleTextureRef> sprite = s.random_sprite(s.name);
    if (!sprite) sprite = s.random_sprite("portal");
    if (!sprite) return std::nullopt;
    LiveParticle p = particle_init_still(s.system, s.p, *sprite);
    p.velocity = s.v;
    // Sizes lie between 0.05 and 0.07.
    p.size = (s.r() * 0.2f + 0.5f) * 0.1f;
    float c = s.r() * 0.6f + 0.4f;
    p.color = {0.9f * c, 0.3f * c, c, 1};
    // The cast drops the fraction, giving 40 to 49.
    p.lifetime = static_cast<int32_t>(s.r() * 10.0f) + 40;
    p.friction = 1.0;
    p.has_physics = false;
    p.size_curve = 4;
    return p;
}

std::optional<LiveParticle> item(Spawn& s) {
    std::optional<int64_t> index;
    if (const auto* it = std::get_if<ParticleOptions::Item>(&s.options.value)) {
        // An item named in the options wins over the particle's name, whose fixed model is looked
        // up just when there is none.
        index = it->item_id;
    } else {
        std::string_view model = s.name == "item_slime" ? "slime_ball" : s.name == "item_snowball" ? "snowball" : "cobweb";
        auto found = s.system.item_model_index.find(model);
        if (found != s.system.item_model_index.end()) index = found->second;
    }
    // The id can come straight from the options, so it is checked against the table before
    // indexing. An unknown model, an id out of range or an entry without a sprite spawns nothing.
    if (!index || *index < 0 || static_cast<uint64_t>(*index) >= s.system.item_sprites.size()) return std::nullopt;
    const ItemSprite& sprite = s.system.item_sprites[static_cast<size_t>(*index)];
    if (!sprite.present) return std::nullopt;
    ParticleTextureRef texture{kParticleTextureSpriteCell, sprite.sprite, 0, 0};
    // Random cell coordinates from 0 to 3 let particles of the same item show different patches of
    // its sprite.
    texture.cell_u = s.r() * 3.0f;
    texture.cell_v = s.r() * 3.0f;
    LiveParticle p = s.init(s.v, texture);
    // The request was already given to init, so the result is a tenth of that motion plus the full
    // requested velocity.
    scale_velocity(p, 0.1, s.v);
    p.gravity = 1.0;
    p.size *= 0.5f;
    return p;
}

std::optional<LiveParticle> poof(Spawn& s) {
    const std::vector<uint16_t>* set = s.nonempty_set("poof");
    if (!set) return std::nullopt;
    LiveParticle p;
    p.frames = *set;
    p.texture = Spawn::sprite(set->front());
    p.pos = p.prev_pos = s.p;
    // Adds up to 0.05 of random speed in either direction along an axis.
    for (size_t i = 0; i < 3; ++i) p.velocity[i] = s.v[i] + (s.r() * 2.0 - 1.0) * 0.05;
    p.gravity = -0.1;
    p.friction = 0.9;
    grey(p, s.r() * 0.3f + 0.7f);
    p.lifetime = short_life(s, 16) + 2;
    float a = s.r();
    float b = s.r();
    // Multiplying two draws favours small values, so sizes between 0.1 and 0.7 lean towards the
    // low end.
    p.size = (a * b * 6.0f + 1.0f) * 0.1f;
    particle_sprite_from_age(p);
    return p;
}

std::optional<LiveParticle> note(Spawn& s) {
    std::optional<ParticleTextureRef> sprite = s.random_sprite("note");
    if (!sprite) return std::nullopt;
    LiveParticle p = s.init({0, 0, 0}, *sprite);
    p.friction = 0.66;
    p.speed_up_when_blocked = true;
    slow_and_rise(p, 0.2);
    // The x component of the velocity selects the colour and does not move the note.
    const double n = s.v[0];
    for (size_t i = 0; i < 3; ++i) {
        // Three sine waves a third of a turn apart make a colour wheel that repeats when n grows
        // by 1. For n = 0 red is 0.35, green about 0.91 and blue about -0.21, which the bound
        // below raises to 0.
        double wave = std::sin((n + static_cast<double>(i) / 3.0) * 2.0 * std::numbers::pi) * 0.65 + 0.35;
        p.color[i] = static_cast<float>(std::max(0.0, wave));
    }
    p.size *= 1.5f;
    p.lifetime = 6;
    p.size_curve = 1;
    return p;
}

std::optional<LiveParticle> lava(Spawn& s) {
    std::optional<ParticleTextureRef> sprite = s.random_sprite("lava");
    if (!sprite) return std::nullopt;
    LiveParticle p = s.init({0, 0, 0}, *sprite);
    p.gravity = 0.75;
    p.friction = 0.999;
    p.velocity[0] *= 0.8;
    p.velocity[2] *= 0.8;
    // Replaces the vertical speed from init with 0.05 to 0.45, so lava is thrown upwards whatever
    // init chose.
    p.velocity[1] = s.r() * 0.4 + 0.05;
    // Sizes vary widely, from 0.2 to 2.2 times the one init set.
    p.size *= s.r() * 2.0f + 0.2f;
    p.lifetime = short_life(s, 16);
    p.full_bright = true;
    p.size_curve = 3;
    return p;
}

std::optional<LiveParticle> snowflake(Spawn& s) {
    const std::vector<uint16_t>* set = s.nonempty_set("snowflake");
    if (!set) return std::nullopt;
    // Starts without motion; the loop below then sets the requested velocity with up to 0.05 of
    // random change along an axis.
    LiveParticle p = particle_init_still(s.system, s.p, Spawn::sprite(set->front()));
    p.gravity = 0.225;
    p.friction = 1.0;
    for (size_t i = 0; i < 3; ++i) p.velocity[i] = s.v[i] + (s.r() * 2.0 - 1.0) * 0.05;
    float a = s.r();
    float b = s.r();
    p.size = (a * b + 1.0f) * 0.1f;
    p.lifetime = short_life(s, 16) + 2;
    p.frames = *set;
    return p;
}

std::optional<LiveParticle> explosion_emitter(Spawn& s) {
    // Needs no sprite set, so unlike the other builders this one cannot come back empty. Sprite 0
    // just fills the texture argument, and the emitter field names the particle type to give off.
    LiveParticle p = particle_init_still(s.system, s.p, Spawn::sprite(0));
    p.lifetime = 8;
    p.emitter = "explosion";
    return p;
}

std::optional<LiveParticle> generic(Spawn& s) {
    // This check is what drops unknown names: without a sprite set there is nothing to show.
    const std::vector<uint16_t>* set = s.nonempty_set(s.name);
    if (!set) return std::nullopt;
    LiveParticle p = s.init(s.v, Spawn::sprite(set->front()));
    // Raises very short lifetimes from init to 8 and leaves longer ones alone.
    p.lifetime = std::max(p.lifetime, 8);
    p.frames = *set;
    return p;
}

std::optional<LiveParticle> build(Spawn& s) {
    // Having no default lets the compiler warn when a new family lacks a case. The return after
    // the switch covers values outside the enumerators.
    switch (family_of(s.name)) {
        case Family::Smoke: return smoke(s);
        case Family::Crit: return crit(s);
        case Family::Drop: return drop(s);
        case Family::Glow: return glow(s);
        case Family::Flame: return flame(s);
        case Family::Heart: return heart(s);
        case Family::Cloud: return cloud(s);
        case Family::Spell: return spell(s);
        case Family::Terrain: return terrain(s);
        case Family::Bubble: return bubble(s);
        case Family::Suspended: return suspended(s);
        case Family::Flash: return flash(s);
        case Family::Drip: return drip(s);
        case Family::Dust: return dust(s);
        case Family::Portal: return portal(s);
        case Family::Item: return item(s);
        case Family::Poof: return poof(s);
        case Family::Note: return note(s);
        case Family::Lava: return lava(s);
        case Family::Snowflake: return snowflake(s);
        case Family::ExplosionEmitter: return explosion_emitter(s);
        case Family::Generic: return generic(s);
    }
    return std::nullopt;
}

}  // namespace

std::optional<uint16_t> particles_random_sprite(ParticleSystem& system, std::string_view type) {
    const std::vector<uint16_t>* set = sprite_set(system, type);
    // Tested before the draw, so a missing or empty set uses up no random value and never asks for
    // a number below zero entries.
    if (!set || set->empty()) return std::nullopt;
    return (*set)[static_cast<size_t>(particle_random_below(system, set->size()))];
}

// Returns a copy, empty when the type has no set, so the caller's frames do not depend on the
// system's map.
std::vector<uint16_t> particles_sprite_frames(const ParticleSystem& system, std::string_view type) {
    const std::vector<uint16_t>* set = sprite_set(system, type);
    return set ? *set : std::vector<uint16_t>{};
}

void particles_spawn_named(ParticleSystem& system, std::string_view name, const ParticleOptions& options,
                           const ParticleVec& pos, const ParticleVec& velocity, const ParticleSpawnContext& spawn) {
    Spawn s{system, name, options, pos, velocity, spawn};
    // A request that yields no particle is dropped silently; the caller gets no sign of it.
    if (std::optional<LiveParticle> particle = build(s)) particles_add(system, std::move(*particle));
}
