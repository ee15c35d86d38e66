// A game in a small world for the mouse-button, queued-send and tick tests: a block
// table of the blocks the right button treats differently, a short item table, the
// built-in block sounds and mining rules, stone up to y 63 in column (0, 0) with the
// player standing on it looking east along the row y 65, z 0, a recording sender and
// the sounds it asked for.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/camera_step.h"
#include "client/game_contexts.h"
#include "client/game_fixture.h"
#include "client/game_tick.h"
#include "client/queued_sends.h"
#include "client/world_buttons.h"
#include "gamedata/block_list.h"
#include "hud/gui_state.h"
#include "net/play_send_rig.h"
#include "world/world_fixture.h"

namespace world_input {

enum State : uint16_t {
    Air, Stone, Dirt, OakDoor, OakDoorOpen, IronDoor, Chest, CrimsonGate, OakGate, StoneButton, StoneButtonPowered,
    Cobblestone
};

enum Item : uint32_t { NoItem, Stick, CobblestoneItem, Bow, Bread, GoldenApple, DirtItem };

inline std::shared_ptr<const BlockStateTable> block_table() {
    auto table = std::make_shared<BlockStateTable>();
    const std::vector<BlockListLine> lines = {
        {Air, "air", {}},
        {Stone, "stone", {}},
        {Dirt, "dirt", {}},
        {OakDoor, "oak_door", {{"open", "false"}}},
        {OakDoorOpen, "oak_door", {{"open", "true"}}},
        {IronDoor, "iron_door", {{"open", "false"}}},
        {Chest, "chest", {}},
        {CrimsonGate, "crimson_fence_gate", {{"open", "false"}}},
        {OakGate, "oak_fence_gate", {{"open", "false"}}},
        {StoneButton, "stone_button", {{"powered", "false"}}},
        {StoneButtonPowered, "stone_button", {{"powered", "true"}}},
        {Cobblestone, "cobblestone", {}},
    };
    block_table_apply_lines(*table, lines);
    block_table_add_base_entries(*table);
    for (uint16_t state = Stone; state <= Cobblestone; ++state) {
        table->states[state].collision_shape = 1;
        table->states[state].render_kind = RenderKind::OpaqueCube;
    }
    return table;
}

inline std::shared_ptr<const ItemTable> item_table() {
    auto items = std::make_shared<ItemTable>();
    for (const char* name : {"air", "stick", "cobblestone", "bow", "bread", "golden_apple", "dirt"}) {
        items->by_name.emplace(name, static_cast<uint32_t>(items->entries.size()));
        items->entries.push_back(ItemEntry{name, name, std::nullopt});
    }
    return items;
}

inline const GamedataTables& gamedata() {
    static const GamedataTables tables = gamedata_init();
    return tables;
}

// The cell the player looks at, two blocks east of the eyes.
inline constexpr BlockPosition kTarget{2, 65, 0};

inline std::vector<int32_t> ids(const std::vector<ReceivedPacket>& packets) {
    std::vector<int32_t> out;
    for (const ReceivedPacket& p : packets) out.push_back(p.id);
    return out;
}

struct WorldInput {
    GameFixture f;
    play_send_rig::SenderRig rig = play_send_rig::SenderRig::make();
    std::vector<SoundRequest> sounds;

    explicit WorldInput(bool connected = true) {
        GameState& game = f.game;
        const auto table = block_table();
        game.blocks = table;
        game.physics = block_physics_build_table(*table);
        game.world = world_new(table, ChannelSender<MeshJob>());
        game.items = item_table();
        game.tables = &gamedata();
        Chunk chunk = world_fixture::chunk_of(0, 0, -4, 24);
        std::fill_n(chunk.sections.begin(), 8, world_fixture::uniform(Stone));
        world_insert_chunk(game.world, std::move(chunk));
        game.player.x = game.player.prev_x = 0.5;
        game.player.y = game.player.prev_y = 64.0;
        game.player.z = game.player.prev_z = 0.5;
        game.player.on_ground = true;
        game.yaw = 270.0f;  // east
        game.pitch = 0.0f;
        game.spawned = true;
        game.mouse_grabbed = true;
        game.sounds.play_event = [this](const SoundRequest& request) { sounds.push_back(request); };
        if (connected) game.play_sender = rig.handles;
        shown();
    }

    // A frame shows the player where it is: the clicks and the ticks cast from there.
    void shown() { camera_frame_step(f.game.camera, camera_placing_of(f.game), 1.0f); }

    void put(const BlockPosition& cell, uint16_t state) {
        const BlockChange change{cell.x, cell.y, cell.z, state};
        world_set_blocks(f.game.world, std::span<const BlockChange>(&change, 1));
    }
    uint16_t at(const BlockPosition& cell) const {
        return world_get_block(f.game.world, cell.x, cell.y, cell.z).value_or(0xFFFF);
    }
    void hold(uint32_t item, int32_t count = 1) {
        f.game.server_hud->inventory[kHotbarFirstSlot + f.game.server_hud->selected_slot] = item_stack_of(item, count);
    }
    std::vector<ReceivedPacket> sent() { return rig.sent(); }
    // The packets of the given ids among those sent since the last call, in order.
    std::vector<ReceivedPacket> sent_only(std::initializer_list<int32_t> wanted) {
        std::vector<ReceivedPacket> out;
        for (ReceivedPacket& p : rig.sent())
            if (std::find(wanted.begin(), wanted.end(), p.id) != wanted.end()) out.push_back(std::move(p));
        return out;
    }
};

}  // namespace world_input
