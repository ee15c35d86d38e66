#include "client/queued_sends.h"

#include "client/block_effects.h"
#include "client/game_state.h"
#include "hud/container_click.h"
#include "hud/container_events.h"

namespace {

uint32_t next_sequence(ConnectionState& connection) {
    connection.use_sequence = static_cast<int32_t>(static_cast<uint32_t>(connection.use_sequence) + 1);
    return static_cast<uint32_t>(connection.use_sequence);
}

// What the digging changes: the connection's sequence, the world's predictions and
// the effects of a broken block.
struct DiggingRecords {
    ConnectionState& connection;
    WorldState& world;
    const BlockEffects& effects;
};

// The block vanishes here at once; the server's acknowledgement later keeps it gone
// or puts back what the server has.
void predict_break(const DiggingRecords& digging, const BlockPosition& cell) {
    WorldState& world = digging.world;
    block_break_effects(digging.effects, cell);
    // A cell that is not loaded has nothing to predict, and a recorded air would be
    // written over the server's block should the column arrive before the
    // acknowledgement.
    const std::optional<uint16_t> state = world_get_block(world.world, cell.x, cell.y, cell.z);
    if (!state) return;
    const uint32_t sequence = static_cast<uint32_t>(digging.connection.use_sequence);
    auto [entry, inserted] = world.block_predictions.try_emplace(cell, BlockPrediction{sequence, *state});
    if (!inserted) entry->second.sequence = sequence;
    const BlockChange air{cell.x, cell.y, cell.z, 0};
    world_set_blocks(world.world, std::span<const BlockChange>(&air, 1));
}

void flush_digging(const DiggingRecords& digging, const PlaySender& sender, const std::vector<DiggingAction>& actions) {
    for (size_t i = 0; i < actions.size(); ++i) {
        const DiggingAction& action = actions[i];
        const uint8_t face = static_cast<uint8_t>(action.face);
        switch (action.code) {
        case DiggingCode::Start: {
            (void)send_player_action(sender, PlayerActionCode::StartDigging, action.cell, face,
                                     next_sequence(digging.connection));
            if (digging.connection.game_mode == 1) {
                predict_break(digging, action.cell);
            } else if (i + 1 >= actions.size() || actions[i + 1].code != DiggingCode::Finish) {
                block_cell_sound(digging.effects, action.cell, BlockSoundKind::Hit, 0.125f, 0.5f);
            }
            break;
        }
        case DiggingCode::Abort: (void)send_player_action(sender, PlayerActionCode::AbortDigging, action.cell, face, 0); break;
        case DiggingCode::Finish:
            (void)send_player_action(sender, PlayerActionCode::FinishDigging, action.cell, face,
                                     next_sequence(digging.connection));
            predict_break(digging, action.cell);
            break;
        case DiggingCode::FaceChange: (void)send_player_action(sender, PlayerActionCode::ChangeFace, action.cell, face, 0); break;
        }
    }
}

}  // namespace

void input_flush_queued_sends(ConnectionState& connection, WorldState& world, const BlockEffects& effects) {
    // Taken whole first: nothing queued while sending belongs to this frame.
    const std::vector<DiggingAction> digging = std::exchange(connection.digging_actions, {});
    const std::vector<CreativeSlotSend> creative = std::exchange(connection.creative_sends, {});
    const std::vector<ContainerClick> clicks = std::exchange(connection.container_clicks, {});
    // The inventory shows what the clicks are expected to leave until the server answers.
    if (!clicks.empty()) container_refresh_inventory(*connection.server_hud, *world.screens);
    if (!connection.play_sender) return;
    const PlaySender sender = play_sender_of(*connection.play_sender);
    flush_digging(DiggingRecords{connection, world, effects}, sender, digging);
    for (const CreativeSlotSend& send : creative) (void)send_creative_slot(sender, send.slot, send.stack);
    for (const ContainerClick& click : clicks) {
        (void)send_container_click(sender, click.container_id, click.state_id, click.slot, click.button,
                                   static_cast<int32_t>(click.mode), click.changed_slots, click.carried);
    }
}
