/*
 * Keeps the moving parts of block entities in maps by position. Block events add or restart lids,
 * bells and pot wobbles, and the tick advances them and erases those that have finished, so for
 * these a missing entry means at rest. Books are only advanced here, never added. Lids and books
 * keep last tick's values beside the new ones, so a frame can blend between the two.
 */
#include "render/block_entity_state.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPiF = 3.1415927f;
// Indexed by the event's parameter, so the order matters: 3 is "south".
constexpr std::array<const char*, 6> kBellDirections{"down", "up", "north", "south", "west", "east"};

// Ticks a pot wobbles before its entry goes, by style.
double pot_wobble_duration(uint8_t style) { return style == 1 ? 10.0 : 7.0; }

void book_tick(BookState& book, BlockPosition position, std::span<const Vec3d> players, uint64_t& random) {
    // Every book takes all its draws whatever happens, so one book's player does not
    // shift another's page flips.
    const uint64_t r = block_entity_random_next(random);
    std::array<int32_t, 8> steps{};
    for (int32_t& step : steps) {
        const uint64_t a = block_entity_random_next(random), b = block_entity_random_next(random);
        // Each step lies between -3 and 3 and is 0 one time in four, which is why several are
        // drawn ahead.
        step = int32_t(a & 3) - int32_t(b & 3);
    }
    const double cx = double(position.x) + 0.5, cy = double(position.y) + 0.5, cz = double(position.z) + 0.5;
    const Vec3d* nearest = nullptr;
    double best = 0;
    for (const Vec3d& p : players) {
        const double dx = p.x - cx, dy = p.y - cy, dz = p.z - cz;
        const double d = dx * dx + dy * dy + dz * dz;
        // Within 3 blocks, as a square. Written as a negation so that a NaN distance is rejected
        // too.
        if (!(d <= 9.0)) continue;
        if (!nearest || d < best) nearest = &p, best = d;
    }
    // Must be saved before the changes below. The old and new rotation can lie on either side of
    // the wrap, so blending them needs the wrapped difference.
    book.previous_open = book.open;
    book.previous_rotation = book.rotation;
    if (nearest) {
        book.target_rotation = std::atan2(float(nearest->z - cz), float(nearest->x - cx));
        book.open += 0.1f;
        // A near player makes a page flip about once in 40 ticks, and on each tick while the book
        // is less than half open. The first step that changes the target is used.
        if (r % 40 == 0 || book.open < 0.5f) {
            for (int32_t step : steps) {
                const float before = book.flip_target;
                book.flip_target += float(step);
                if (book.flip_target != before) break;
            }
        }
    } else {
        book.target_rotation += 0.02f;
        book.open -= 0.1f;
    }
    book.rotation = block_entity_wrap_angle(book.rotation);
    book.target_rotation = block_entity_wrap_angle(book.target_rotation);
    // Wrapping the difference takes the short way round: from 3.0 to -3.0 it is about 0.283, not
    // -6.0, and the book turns 0.4 of that.
    const float d = block_entity_wrap_angle(book.target_rotation - book.rotation);
    book.rotation += d * 0.4f;
    book.open = std::clamp(book.open, 0.0f, 1.0f);
    book.previous_flip = book.flip;
    // The speed eases towards a capped step: with a gap of 1 and no speed yet, s is 0.2, the speed
    // becomes 0.18 and the page moves by that.
    const float s = std::clamp((book.flip_target - book.flip) * 0.4f, -0.2f, 0.2f);
    book.flip_speed += (s - book.flip_speed) * 0.9f;
    book.flip += book.flip_speed;
    book.time += 1.0f;
}

}  // namespace

BlockEntityState::BlockEntityState() noexcept = default;
BlockEntityState::BlockEntityState(const BlockEntityState&) = default;
BlockEntityState::BlockEntityState(BlockEntityState&&) noexcept = default;
BlockEntityState& BlockEntityState::operator=(const BlockEntityState&) = default;
BlockEntityState& BlockEntityState::operator=(BlockEntityState&&) noexcept = default;
BlockEntityState::~BlockEntityState() = default;

uint64_t block_entity_random_next(uint64_t& state) {
    uint64_t x = state;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    state = x;
    return x;
}

float block_entity_wrap_angle(float angle) {
    // A NaN or an infinity would never leave the loops below.
    if (!std::isfinite(angle)) return 0.0f;
    // Far out, one fmod instead of thousands of steps; near the range the steps keep
    // the exact f32 results.
    if (std::fabs(angle) > 1000.0f) {
        angle = std::fmod(angle + kPiF, kTwoPi);
        // fmod keeps the sign of its input, so a negative remainder is lifted by a full turn
        // before pi comes off.
        if (angle < 0) angle += kTwoPi;
        angle -= kPiF;
    }
    while (angle >= kPiF) angle -= kTwoPi;
    while (angle < -kPiF) angle += kTwoPi;
    return angle;
}

void block_entity_on_block_event(BlockEntityState& state, BlockPosition position, uint8_t action,
                                 uint8_t parameter, std::optional<BlockEntityKind> kind) {
    if (action != 1 || !kind) return;
    switch (kind->tag) {
    case BlockEntityTag::Chest:
    // A closing event without an entry adds a closed lid, which the next tick erases.
    case BlockEntityTag::ShulkerBox: state.lids[position].open = parameter != 0; break;
    case BlockEntityTag::Bell: {
        BellState bell;
        if (parameter < kBellDirections.size()) bell.direction = kBellDirections[parameter];
        bell.ringing = true;
        // Replaces the whole entry, so a bell struck while ringing starts again from tick 0.
        state.bells[position] = std::move(bell);
        break;
    }
    case BlockEntityTag::DecoratedPot:
        if (parameter <= 1) state.pot_wobbles[position] = PotWobble{state.time, parameter};
        break;
    default: break;
    }
}

void block_entities_tick(BlockEntityState& state, std::span<const Vec3d> players) {
    state.time += 1.0;
    std::erase_if(state.pot_wobbles, [&state](const auto& entry) {
        // A style 1 wobble started at time 5 is still kept at 15 and goes at 16.
        return state.time - entry.second.start > pot_wobble_duration(entry.second.style);
    });
    for (auto& [position, lid] : state.lids) {
        lid.previous = lid.progress;
        lid.progress = lid.open ? std::min(lid.progress + 0.1f, 1.0f) : std::max(lid.progress - 0.1f, 0.0f);
    }
    std::erase_if(state.lids, [](const auto& entry) {
        const LidState& lid = entry.second;
        // Waits until the previous value is 0 as well, so frames can still blend the last closing
        // step.
        return !lid.open && lid.progress <= 0 && lid.previous <= 0;
    });
    for (auto& [position, bell] : state.bells) {
        if (!bell.ringing) continue;
        bell.ticks += 1;
        if (bell.ticks >= 50) bell.ringing = false, bell.ticks = 0;
    }
    std::erase_if(state.bells, [](const auto& entry) { return !entry.second.ringing; });
    // Xorshift never leaves 0, so every draw would be 0 and no page step could change anything.
    if (state.random_state == 0) state.random_state = 1;
    for (auto& [position, book] : state.books) book_tick(book, position, players, state.random_state);
}
