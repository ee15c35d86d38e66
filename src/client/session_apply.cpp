/*
 * Writes the contents of session messages into the connection, the world, the HUD or the run's own
 * state, with the overload picked by the message's type. Messages come by non-const reference so
 * that large payloads can be moved out, which means a message can be applied only once. Scoreboard
 * and boss-bar messages change their tables and set a stale flag; session_overlays_refresh turns
 * those tables into what the HUD shows, so it has to run after them. Blocks the client changed
 * ahead of the server wait in the world's predictions until an acknowledgement settles them.
 */
#include "client/session_apply.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "client/block_effects.h"
#include "client/boss_bar_table.h"
#include "client/connection.h"
#include "client/game_log.h"
#include "client/game_state.h"
#include "client/scoreboard.h"
#include "client/sound_system.h"
#include "client/session_contexts.h"
#include "gamedata/block_entity_kind.h"
#include "render/block_entity_state.h"
#include "render/mob_appearance.h"
#include "world/float_cast.h"
#include "world/player_effects.h"
#include "addons/server_rules.h"
#include "menu/in_game_menu.h"
#include "addons/addon_hooks.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"

namespace {

namespace attribute_id {
constexpr int32_t kArmour = 1, kBlockBreakSpeed = 7, kMaxHealth = 23, kMiningEfficiency = 24,
                  kSubmergedMiningSpeed = 34;
}

// A server's double held within the float range, so that the narrowing is defined.
float to_f32(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    // NaN has no order against the bounds, so it is answered before std::clamp, which expects
    // values that can be compared.
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    // 1e300 becomes the largest finite float, about 3.4e38, and minus infinity becomes its
    // negative; values inside the range are only rounded.
    return static_cast<float>(std::clamp(value, -kMax, kMax));
}

// Entries are applied in order, so the last one wins when an id comes twice. An attribute the
// message leaves out keeps its earlier value.
void attributes(ConnectionState& connection, const std::vector<AttributeValueEntry>& entries) {
    ServerHud& hud = *connection.server_hud;
    MiningAttributes& mining = connection.mining_attributes;
    for (const AttributeValueEntry& entry : entries) {
        switch (entry.id) {
        case attribute_id::kArmour: hud.armor = floor_to_i32_saturating(entry.value); break;
        case attribute_id::kBlockBreakSpeed: mining.block_break_speed = to_f32(entry.value); break;
        case attribute_id::kMaxHealth: hud.max_health = to_f32(entry.value); break;
        case attribute_id::kMiningEfficiency: mining.efficiency = to_f32(entry.value); break;
        case attribute_id::kSubmergedMiningSpeed:
            mining.submerged_mining_speed = to_f32(entry.value);
            break;
        // Other ids are skipped, so a server may send attributes the client has no use for.
        default: break;
        }
    }
}

// The number of different effects the local player can have at once; EffectAdded turns away new
// ids beyond it.
constexpr size_t kEffectsMax = 256;

// Effects count only for the local player, and only once its entity id is known.
bool is_local_entity(const WorldState& world, int32_t entity_id) {
    // While the id is unknown this is false for every entity, so effects that come before it are
    // dropped, not kept for later.
    return world.entities.local_player_id && *world.entities.local_player_id == entity_id;
}

// Every prediction up to the acknowledged sequence is settled: where the world now
// shows something other than what the server last said, the server's state returns.
void block_change_ack(WorldState& world, int32_t sequence) {
    // Restores are collected during the erase pass and written afterwards in one batch.
    std::vector<BlockChange> restore;
    std::erase_if(world.block_predictions, [&](const auto& entry) {
        const auto& [cell, prediction] = entry;
        // The acknowledgement is cumulative: sequence 5 settles predictions 3, 4 and 5, while 6
        // stays open for a later one.
        if (static_cast<int32_t>(prediction.sequence) > sequence) return false;
        const std::optional<uint16_t> now = world_get_block(world.world, cell.x, cell.y, cell.z);
        // Where the world has no block to give, or already shows the server's state, nothing is
        // written. The prediction is erased all the same, as it has been answered.
        if (now && *now != prediction.previous_state)
            restore.push_back(BlockChange{cell.x, cell.y, cell.z, prediction.previous_state});
        return true;
    });
    if (!restore.empty()) world_set_blocks(world.world, restore);
}

}  // namespace

// Has to be applied before the same login's ServerFeatures message, as it wipes the rules, the
// notice time and the plugin flag which that message sets.
void apply_session_message(ConnectionState& connection, std::string& window_title_extra, GameMessage::LoggedIn&) {
    // A new login starts with a clean window title, and with everything allowed until
    // the server's plugin says otherwise.
    window_title_extra.clear();
    *connection.server_rules = ServerRules{};
    connection.rules_notice_since.reset();
    connection.server_has_plugin = false;
}

void apply_session_message(ConnectionState& connection, uint64_t now, GameMessage::ServerFeatures& features) {
    game_log_line(server_rules_log_line(features.names));
    *connection.server_rules = server_rules_disabled_set(features.names);
    connection.rules_notice_since = now;
    connection.server_has_plugin = true;
}

void apply_session_message(const HudNews& news, GameMessage::Health& status) {
    hud_update_health(news.hud, news.gui, status.health, status.food, status.saturation, news.now);
}

void apply_session_message(ConnectionState& connection, GameMessage::Attributes& message) {
    attributes(connection, message.attributes);
}

void apply_session_message(ServerHud& hud, GameMessage::HeldSlot& held) {
    // The cast to unsigned turns a negative slot into a huge number, so one minimum covers both
    // ends: 3 stays 3, 12 becomes 8, and -1 becomes 4294967295 and then 8.
    hud.selected_slot = static_cast<uint8_t>(std::min<uint32_t>(static_cast<uint32_t>(held.slot), 8));
}

void apply_session_message(WorldState& world, GameMessage::BlockChangeAck& ack) { block_change_ack(world, ack.sequence); }

void apply_session_message(ConnectionState& connection, GameMessage::EntityVariants& variants) {
    variant_registries_put(connection.entity_variants, std::move(variants.registry));
}

void apply_session_message(const BlockEffects& effects, GameMessage::LevelEvent& event) {
    // The block effects get the event first; the sound lookup runs only for events they did not
    // take, so none is handled twice.
    if (block_level_event(effects, event.event_type, event.position, event.data)) return;
    play_level_event_sound(effects.sounds, event.event_type, event.position, event.data);
}

void apply_session_message(WorldState& world, GameMessage::BlockBreakProgress& progress) {
    block_breaking_progress_update(world.mining.breakers, progress.breaker, progress.position, progress.stage);
}

void apply_session_message(WorldState& world, GameMessage::BlockEntityData& data) {
    world_set_block_entity(world.world, data.position, std::move(data.data));
}

void apply_session_message(ProcessState& process, const World& world, GameMessage::BlockEvent& event) {
    // The block the client sees decides the kind, not the type the packet names.
    std::optional<BlockEntityKind> kind;
    const BlockPosition& at = event.position;
    if (process.blocks)
        if (const auto state = world_get_block(world, at.x, at.y, at.z))
            kind = block_entity_kind_for_block(block_state_name(*process.blocks, *state));
    // The kind is still empty when there is no block table or the world has no block at the
    // position; the event is passed on even then.
    block_entity_on_block_event(*process.block_entities, at, event.action, event.parameter, kind);
}

void apply_session_message(WorldState& world, GameMessage::EffectAdded& added) {
    if (!is_local_entity(world, added.entity_id)) return;
    std::vector<ActiveEffect>& effects = world.effects;
    // The registry has a few dozen effects; a server inventing ids without end would
    // otherwise grow the list every frame sorts.
    const bool known = std::any_of(effects.begin(), effects.end(),
                                   [&](const ActiveEffect& e) { return e.effect_id == added.effect_id; });
    // A known id passes even with a full list, so a running effect can still be renewed or
    // changed. With 256 entries a new id is dropped.
    if (!known && effects.size() >= kEffectsMax) return;
    player_effects_set(effects, ActiveEffect{added.effect_id, added.amplifier, added.duration, added.flags});
}

void apply_session_message(WorldState& world, GameMessage::EffectRemoved& removed) {
    if (!is_local_entity(world, removed.entity_id)) return;
    player_effects_remove(world.effects, removed.effect_id);
}

void apply_session_message(ServerHud& hud, GameMessage::Experience& experience) {
    hud.xp_progress = experience.progress;
    hud.xp_level = experience.level;
    hud.xp_total = experience.total;
}

void apply_session_message(const HudNews& news, GameMessage::ActionBar& bar) {
    hud_set_action_bar(news.hud, bar.text, news.now);
}

void apply_session_message(const HudNews& news, GameMessage::Title& title) {
    title_set_title(news.hud.title, title.text, news.now);
}

void apply_session_message(ServerHud& hud, GameMessage::Subtitle& subtitle) { title_set_subtitle(hud.title, subtitle.text); }

// The times are kept in the GUI's state, apart from the texts in the HUD, so clearing the titles
// leaves them as they are.
void apply_session_message(GuiState& gui, GameMessage::TitleTimes& times) {
    title_set_times(gui.title_times, times.fade_in, times.stay, times.fade_out);
}

void apply_session_message(ServerHud& hud, GameMessage::ClearTitles&) { title_clear(hud.title); }

void apply_session_message(ServerHud& hud, GameMessage::TabList& texts) {
    hud.player_list_header = std::move(texts.header);
    hud.player_list_footer = std::move(texts.footer);
}

void apply_session_message(const ScreenRecords& screen, const DeathContext& dying, GameMessage::Death& death) {
    ProcessState& process = screen.process;
    // The total passed here is the one the last Experience message left; an Experience message
    // applied later does not change the argument already given.
    in_game_menu_open_death(*process.in_game_menu, death.message, process.now_nanos, screen.hud.xp_total);
    for (auto hook : addon_hooks().death) hook(dying);
    // The death screen takes the input like any screen: what was open closes, no key
    // stays held and the pointer is free for its buttons.
    screen.screens.container.reset();
    screen.screens.creative_open = false;
    process.gui.chat.open = false;
    process.input.held_keys.fill(false);
    game_grab_mouse(process, false);
}

void apply_session_message(ConnectionState& connection, GameMessage::ScoreboardChange& change) {
    scoreboard_apply(*connection.scoreboard, std::move(change.event));
    // Set for every change, even one to an objective that is not on show, since a team or slot
    // change can alter which objective the player sees.
    connection.sidebar_stale = true;
}

void apply_session_message(ConnectionState& connection, GameMessage::BossBarChange& change) {
    boss_bars_apply(connection.boss_bars, change.id, std::move(change.event));
    connection.boss_bars_stale = true;
}

// Each flag is cleared only after its view is rebuilt, and a view without a flag is left alone.
// The player's name is not part of that check: a different name shows its effect only at the next
// scoreboard change.
void session_overlays_refresh(ConnectionState& connection, const std::string& player_name) {
    if (connection.sidebar_stale) {
        // An empty result is stored too, which takes the sidebar away once no objective is set for
        // the player.
        connection.server_hud->sidebar = scoreboard_sidebar(*connection.scoreboard, player_name);
        connection.sidebar_stale = false;
    }
    if (connection.boss_bars_stale) {
        connection.server_hud->boss_bars = boss_bar_views(connection.boss_bars);
        connection.boss_bars_stale = false;
    }
}
