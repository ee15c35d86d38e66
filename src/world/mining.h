// Breaking blocks with the attack key: the local digging state, advanced when the key
// goes down and on every 20 Hz tick, and the digging actions it queues for the server.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "gamedata/block_state_table.h"
#include "gamedata/direction.h"
#include "gamedata/gamedata_tables.h"
#include "gamedata/tool_rules.h"
#include "net/play_send.h"
#include "net/play_types.h"
#include "world/block_lookup.h"
#include "world/breaking_progress.h"

// Ticks to wait after a finished (or creative) block before the next one starts.
inline constexpr int32_t kMiningRepeatDelay = 5;

enum class DiggingCode : int32_t { Start = 0, Abort = 1, Finish = 2, FaceChange = 3 };

struct DiggingAction {
    DiggingCode code = DiggingCode::Start;
    BlockPosition cell;
    Direction face = Direction::West;
    friend bool operator==(const DiggingAction&, const DiggingAction&) = default;
};

struct MiningState {
    bool active = false;  // a block is being dug
    BlockPosition cell;
    Direction face = Direction::West;
    bool start_item_present = false;  // the held item when digging started
    uint32_t start_item_id = 0;
    float progress = 0;  // 0 up to 1
    int32_t delay = 0;   // ticks before another block may be started
    BreakingProgress breakers;  // other players' cracks as the server reports them

    friend bool operator==(const MiningState&, const MiningState&) = default;
};

// The crosshair's block, when a block is hit and no entity is targeted.
struct MiningTarget {
    BlockPosition cell;
    Direction face = Direction::West;
};

// What the break progress of a cell depends on besides the cell. tables may be null
// (not installed yet): then nothing ever breaks.
struct MiningContext {
    const BlockLookup* world = nullptr;
    const BlockStateTable* blocks = nullptr;
    const GamedataTables* tables = nullptr;
    std::optional<std::string_view> held_item;  // the held item's id; none for an empty hand
    bool on_ground = true;
    bool submerged = false;  // the eyes are in water
    MiningAttributes attributes;
};

// The held item as mining compares it: present and its protocol id.
struct HeldItem {
    bool present = false;
    uint32_t id = 0;
};

// Progress per tick of the block at the cell; 1 or more breaks it at once. An
// unloaded cell counts as air.
float mining_break_progress(const MiningContext& context, const BlockPosition& cell);

// One game tick with the attack key held or not.
void mining_tick(MiningState& state, bool attack_held, const std::optional<MiningTarget>& target, HeldItem held,
                 bool creative, const MiningContext& context, std::vector<DiggingAction>& actions);

// The attack key went down: never waits for the repeat delay.
void mining_on_attack_press(MiningState& state, const std::optional<MiningTarget>& target, HeldItem held,
                            bool creative, const MiningContext& context, std::vector<DiggingAction>& actions);
