/*
 * Turns the attack key and the crosshair target into queued digging actions, with at most one dig
 * active in the state. Ticks and key presses both end in act_on, which chooses between a creative
 * break, continuing the current dig and aborting it for a new one. Releasing the key or losing the
 * target aborts. A broken block sets a delay that later ticks count down before acting again,
 * while a fresh press clears it.
 */
#include "world/mining.h"

namespace {

void append(std::vector<DiggingAction>& actions, DiggingCode code, const BlockPosition& cell, Direction face) {
    actions.push_back({code, cell, face});
}

// Names the stored cell and face, not the current target, so the abort matches the dig that was
// announced. Progress is left for the caller or begin to reset.
void abort_dig(MiningState& state, std::vector<DiggingAction>& actions) {
    if (!state.active) return;
    append(actions, DiggingCode::Abort, state.cell, state.face);
    state.active = false;
}

void begin(MiningState& state, const MiningTarget& target, HeldItem held, const MiningContext& context,
           std::vector<DiggingAction>& actions) {
    state.progress = 0;
    append(actions, DiggingCode::Start, target.cell, target.face);
    // A block that breaks within one tick gets Start and Finish together and the state stays
    // inactive, so no Abort follows it.
    if (mining_break_progress(context, target.cell) >= 1.0f) {
        append(actions, DiggingCode::Finish, target.cell, target.face);
        state.delay = kMiningRepeatDelay;
        return;
    }
    state.active = true;
    state.cell = target.cell;
    state.face = target.face;
    state.start_item_present = held.present;
    state.start_item_id = held.id;
}

// Two empty hands match whatever their ids hold.
bool same_item(const MiningState& state, HeldItem held) {
    if (state.start_item_present != held.present) return false;
    return !held.present || state.start_item_id == held.id;
}

void continue_dig(MiningState& state, const MiningTarget& target, HeldItem held, const MiningContext& context,
                  std::vector<DiggingAction>& actions) {
    if (!same_item(state, held)) {
        abort_dig(state, actions);
        begin(state, target, held, context, actions);
        return;
    }
    // The tick that starts a dig adds nothing. At 0.25 per tick the fourth continuing tick reaches
    // 1 and finishes.
    state.progress += mining_break_progress(context, state.cell);
    if (state.progress >= 1.0f) {
        append(actions, DiggingCode::Finish, target.cell, target.face);
        state.active = false;
        state.progress = 0;
        // Finishing takes precedence: a face that changed on this same tick is sent with Finish
        // and needs no FaceChange.
        state.delay = kMiningRepeatDelay;
    } else if (target.face != state.face) {
        state.cell = target.cell;
        state.face = target.face;
        append(actions, DiggingCode::FaceChange, target.cell, target.face);
    }
}

void creative_break(MiningState& state, const MiningTarget& target, std::vector<DiggingAction>& actions) {
    append(actions, DiggingCode::Start, target.cell, target.face);
    state.delay = kMiningRepeatDelay;
}

// A target with the key down and no delay left.
void act_on(MiningState& state, const MiningTarget& target, HeldItem held, bool creative, const MiningContext& context,
            std::vector<DiggingAction>& actions) {
    if (creative) {
        creative_break(state, target, actions);
    } else if (state.active && state.cell == target.cell) {
        continue_dig(state, target, held, context, actions);
    } else {
        abort_dig(state, actions);
        begin(state, target, held, context, actions);
    }
}

}  // namespace

float mining_break_progress(const MiningContext& context, const BlockPosition& cell) {
    if (!context.tables) return 0.0f;
    const uint16_t state = context.world ? context.world->block_at(cell).value_or(0) : 0;
    const std::string_view block = context.blocks ? block_state_name(*context.blocks, state) : std::string_view{};
    return gamedata_break_progress(*context.tables, context.held_item, block, context.on_ground, context.submerged,
                                   context.attributes);
}

void mining_tick(MiningState& state, bool attack_held, const std::optional<MiningTarget>& target, HeldItem held,
                 bool creative, const MiningContext& context, std::vector<DiggingAction>& actions) {
    if (!attack_held) {
        abort_dig(state, actions);
        state.progress = 0;
        state.delay = 0;
        return;
    }
    if (!target) {
        abort_dig(state, actions);
        // The delay is kept here, unlike on release, and does not count down without a target.
        state.progress = 0;
        return;
    }
    // A delay of 5 uses up the next five ticks; the sixth acts.
    if (state.delay > 0) {
        --state.delay;
        return;
    }
    act_on(state, *target, held, creative, context, actions);
}

void mining_on_attack_press(MiningState& state, const std::optional<MiningTarget>& target, HeldItem held,
                            bool creative, const MiningContext& context, std::vector<DiggingAction>& actions) {
    state.delay = 0;
    if (!target) {
        abort_dig(state, actions);
        state.progress = 0;
        return;
    }
    act_on(state, *target, held, creative, context, actions);
}
