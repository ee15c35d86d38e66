/*
 * Builds the narrow contexts through which addon hooks see the game, runs lists of hooks and
 * carries out what they asked for. The builders gather fields and dereference parts the game holds
 * by pointer, such as addons and server_rules, so those must exist before a call. Frame and input
 * hooks leave their wishes in an AddonRequests that lives for one run; addon_requests_apply then
 * adds chat lines, plays sounds, matches the page receivers to the open pages and sets the
 * pointer. Page events take the same path: a receiver's route calls addon_input_run, which ends by
 * applying the requests.
 */
#include "client/addon_contexts.h"

#include "addons/addon_state.h"
#include "addons/server_rules.h"
#include "client/chat_keys.h"
#include "client/connection.h"
#include "client/frame_loop.h"
#include "client/game_log.h"
#include "client/game_state.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"
#include "menu/in_game_menu.h"
#include "render/chunk_mesh_sink.h"
#include "singleplayer/local_server.h"
#include "ui/text_editor.h"

namespace {

// Null outside a session. The pointer leads into game.play_sender itself, so it must not be kept
// past a change to that member.
const SessionHandles* session_of(const GameState& game) { return game.play_sender ? &*game.play_sender : nullptr; }

// A page layer's receiver: the layer's events with an input context each.
InputReceiver page_receiver(size_t index) {
    const AddonPageLayer& layer = addon_hooks().page_layers[index];
    InputReceiver receiver;
    // The cast keeps only eight bits, so kPage plus rank_above_pages has to stay at or below 255.
    receiver.rank = static_cast<uint8_t>(receiver_rank::kPage + layer.rank_above_pages);
    // Captures the index and looks the layer up at each event, so positions in page_layers must
    // not shift while a receiver is on the stack. If the event closes the page, the sync inside
    // addon_input_run pops this very receiver before that call returns; nothing captured may be
    // read after it.
    receiver.route = [index](FrameState& state, const WindowEvent& event, uint64_t) {
        const AddonPageLayer& page = addon_hooks().page_layers[index];
        const bool taken =
            addon_input_run(state, *state.game, [&](const AddonInputContext& c) { return page.event(c, event); });
        return taken ? Routed::Taken : Routed::Passed;
    };
    // A layer without a focus_lost hook leaves the receiver's own one unset.
    if (layer.focus_lost) {
        receiver.focus_lost = [index](FrameState& state) {
            const AddonPageLayer& page = addon_hooks().page_layers[index];
            AddonState& addons = *state.game->addons;
            page.focus_lost(addons);
            // A page that stays open keeps its receiver and id. Otherwise the id is cleared here,
            // so the next sync finds a closed page with id 0 and does not pop it.
            if (page.open(addons)) return false;
            page.receiver_id(addons) = 0;
            return true;
        };
    }
    return receiver;
}

}  // namespace

AddonSwitches addon_switches(const GameState& game) { return AddonSwitches{*game.addons, *game.server_rules}; }

FrameBeginContext addon_frame_begin_context(GameState& game) {
    return FrameBeginContext{*game.addons, *game.server_rules, game.spawned};
}

AfterCameraContext addon_after_camera_context(GameState& game, float frame_delta) {
    return AfterCameraContext{addon_switches(game), *game.dragon_fight, game.gui.dragon_bar, frame_delta,
                              game.now_nanos};
}

// The caller owns the sounds vector and plays what the hooks added with addon_play_sounds. Outside
// a session the session pointer is null, and the blocks pointer can be null as well.
TickContext addon_tick_context(GameState& game, std::vector<AddonSound>& sounds) {
    return TickContext{addon_switches(game), *game.dragon_fight, game.entities,   game.player, session_of(game),
                       game.particles,       game.blocks.get(),  sounds};
}

// The local world and the server are filled in independently, so a site can hold both or neither;
// with neither it keeps its defaults. The world pointer leads into the local server and is valid
// only as long as that server is.
PlaySite addon_play_site(const GameState& game) {
    PlaySite site;
    if (game.local_server) site.local_world = &game.local_server->world;
    if (game.last_server) {
        site.server = true;
        site.host = game.last_server->host;
        site.port = game.last_server->port;
    }
    return site;
}

// The part shared by the frame, draw and input contexts. It needs in_game_menu and screens to
// exist besides the addons and the server rules.
AddonScene addon_scene(GameState& game) {
    return AddonScene{*game.addons,           *game.server_rules, game.in_game,  game.spawned,
                      game.in_game_menu->open(), game.gui.chat.open, *game.screens, game.player,
                      game.yaw,               game.now_nanos,     addon_play_site(game)};
}

void addon_play_sounds(const GameState& game, const std::vector<AddonSound>& sounds) {
    for (const AddonSound& sound : sounds) {
        // An empty event name stands for the interface click; the request's position, volume,
        // pitch and category are then ignored.
        if (sound.event.empty()) {
            sound_play_click(game.sounds);
            continue;
        }
        sound_play_event(game.sounds, SoundRequest{sound.event, sound.position, sound.volume, sound.pitch, sound.category});
    }
}

MovementContext addon_movement_context(GameState& game, const MovementKeys& keys, MovementInput& input) {
    return MovementContext{*game.addons, *game.server_rules, keys, input};
}

HeldKeysContext addon_held_keys_context(const GameState& game) {
    return HeldKeysContext{addon_switches(game), game.input.held_keys, game.mouse_grabbed, game.gui, *game.screens};
}

WheelContext addon_wheel_context(GameState& game, float notches) {
    return WheelContext{game.input.held_keys, notches, game.zoom_current, game.zoom_target};
}

ExplosionContext addon_explosion_context(GameState& game, const Vec3d& centre) {
    return ExplosionContext{addon_switches(game), *game.dragon_fight, game.player, centre};
}

WorldJoinedContext addon_world_joined_context(GameState& game, std::string_view dimension_name) {
    return WorldJoinedContext{*game.addons, dimension_name};
}

// Carries the time of the last automatic reply next to the current time, so a hook can judge the
// spacing without seeing the game.
ChatLineContext addon_chat_line_context(GameState& game, std::string_view line) {
    return ChatLineContext{addon_switches(game), line, session_of(game), game.autogg_last_reply, game.now_nanos};
}

TexturesContext addon_textures_context(GameState& game, UiDrawList& list, const GlFunctions& gl) {
    return TexturesContext{*game.addons, list, gl};
}

// The world key is derived from the same play site that addon_scene passes on, so both agree about
// where the player is.
DeathContext addon_death_context(GameState& game) {
    return DeathContext{*game.addons, *game.server_rules, addon_world_key(addon_play_site(game)), game.player};
}

SkyContext addon_sky_context(const GameState& game, EnvironmentAttributes& attributes) {
    return SkyContext{addon_switches(game), *game.dragon_fight, attributes};
}

LightContext addon_light_context(const GameState& game, float& gamma, float& night_vision) {
    return LightContext{addon_switches(game), gamma, night_vision};
}

ViewContext addon_view_context(const GameState& game, float partial_tick, Mat4& view) {
    return ViewContext{addon_switches(game), *game.dragon_fight, game.in_game,  game.spawned,
                       game.hurt_time,       game.hurt_direction, partial_tick, view};
}

WorldEffectsContext addon_world_effects_context(const GameState& game, WorldRenderer& renderer,
                                                const FrameCamera& camera) {
    return WorldEffectsContext{addon_switches(game), *game.dragon_fight, renderer, camera};
}

// Hands on game_log_line itself, so the hooks can write log lines without access to the game.
PostProcessContext addon_post_process_context(const GameState& game, WorldRenderer& renderer, uint32_t width,
                                              uint32_t height) {
    return PostProcessContext{addon_switches(game), *game.dragon_fight, game.in_game, game.spawned,
                              game.in_game_menu->open(), renderer, width, height, game_log_line};
}

BeforeWorldContext addon_before_world_context(GameState& game, WorldRenderer& renderer) {
    return BeforeWorldContext{addon_switches(game), renderer, game.gui.chat, game.player_name};
}

EntityPassContext addon_entity_pass_context(const GameState& game, EntityRenderContext& context) {
    return EntityPassContext{addon_switches(game), context};
}

CrosshairContext addon_crosshair_context(const GameState& game, UiDrawList& layer, float width, float height,
                                         bool debug_shown) {
    return CrosshairContext{addon_switches(game), game.gui, *game.screens, layer,
                            width,                height,           debug_shown,
                            game.in_game_menu->open(), game.freelook_active, game.game_mode,
                            game.perspective,     game.crosshair_targets_living};
}

// Needs the renderer and the items on top of what addon_scene needs, since both are dereferenced
// here.
AddonFrameContext addon_frame_context(GameState& game, const AddonFrame& frame, AddonRequests& requests) {
    return AddonFrameContext{addon_scene(game),    frame,          game.gui,         *game.server_hud, game.world,
                             game.renderer->biome_tints(),         game.blocks.get(), game.entities,
                             *game.items,          game.tables,    game.effects,     game.left_clicks,
                             game.right_clicks,    game.input.held_keys,             game.mouse_grabbed,
                             game.input.attack_held,               game.player_name, session_of(game),
                             game.clipboard_set_image,             requests};
}

// One context and one set of requests serve the whole list, so wishes pile up in hook order and
// are done once, after the last hook; no hook sees the effect of an earlier one's request in the
// same run. The pointer wish is tested for presence, not value, so a present false is also a
// request. With no chat line, sound or pointer wish the receivers' sync is skipped too.
void addon_run_frame_hooks(GameState& game, const AddonFrame& frame,
                           const std::vector<void (*)(const AddonFrameContext&)>& hooks) {
    AddonRequests requests;
    const AddonFrameContext c = addon_frame_context(game, frame, requests);
    for (auto hook : hooks) hook(c);
    // Most frames ask for nothing.
    if (!requests.chat_lines.empty() || !requests.sounds.empty() || requests.grab_mouse)
        addon_requests_apply(game, requests);
}

AddonDrawContext addon_draw_context(GameState& game, const AddonFrame& frame, UiDrawList& list) {
    return AddonDrawContext{addon_scene(game), frame,   *game.dragon_fight, game.gui,
                            game.entities,     game.camera.view,   game.input.mouse_x,
                            game.input.mouse_y, game.rules_notice_since, game.server_has_plugin, list};
}

// The hooks add to one draw list in turn, so their order is the order of what they append. No
// requests are collected here.
void addon_run_draw_hooks(GameState& game, const AddonFrame& frame, UiDrawList& list,
                          const std::vector<void (*)(const AddonDrawContext&)>& hooks) {
    const AddonDrawContext c = addon_draw_context(game, frame, list);
    for (auto hook : hooks) hook(c);
}

// The sync comes after the hooks so that pages they close lose their receivers in the same call;
// the other way round such a receiver would stay until the next sync.
void addon_run_world_left(GameState& game, const std::vector<void (*)(const WorldLeftContext&)>& hooks) {
    const WorldLeftContext c{*game.addons, game.now_nanos};
    for (auto hook : hooks) hook(c);
    addon_page_receivers_sync(game);
}

CaptureContext addon_capture_context(GameState& game, const GlFunctions& gl, uint32_t width, uint32_t height,
                                     bool top_down) {
    return CaptureContext{*game.addons, *game.server_rules, gl, width, height, top_down};
}

// The clipboard and the requests are locals of this call, so run must not keep the context. The
// requests are applied whether or not the event was taken: a hook may ask for a sound and still
// let the event pass.
bool addon_input_run(FrameState& state, GameState& game, const std::function<bool(const AddonInputContext&)>& run) {
    AddonRequests requests;
    const TextClipboard clipboard = game_text_clipboard(game);
    InputState& input = game.input;
    const AddonInputContext c{addon_scene(game), game.gui,     *game.server_hud, input.held_keys,      input.ctrl_held,
                              input.swallow_next_char,         input.attack_held,    input.mouse_x,
                              input.mouse_y,     state.width,  state.height,         state.interface_list,
                              clipboard,         input.shift_held,                   game.clipboard_set_image,
                              requests};
    const bool taken = run(c);
    addon_requests_apply(game, requests);
    return taken;
}

// The receivers are synced before the pointer changes, so game_grab_mouse runs with a stack that
// already matches the open pages.
void addon_requests_apply(GameState& game, const AddonRequests& requests) {
    for (const std::string& line : requests.chat_lines) chat_add_line(game, line);
    addon_play_sounds(game, requests.sounds);
    addon_page_receivers_sync(game);
    if (requests.grab_mouse) game_grab_mouse(game, *requests.grab_mouse);
}

// Compares each layer's page with its id in the addon state, where 0 means no receiver on the
// stack. Open with 0 pushes one and stores its id; closed with, say, 7 pops receiver 7 and resets
// the id to 0. The other two cases change nothing, so a repeated call does nothing.
void addon_page_receivers_sync(GameState& game) {
    const std::vector<AddonPageLayer>& layers = addon_hooks().page_layers;
    AddonState& addons = *game.addons;
    for (size_t i = 0; i < layers.size(); ++i) {
        // A reference into the addon state, so the assignments below are what the next sync
        // compares against.
        uint32_t& id = layers[i].receiver_id(addons);
        const bool open = layers[i].open(addons);
        if (open && id == 0) {
            id = receiver_push(game.receivers, page_receiver(i));
        } else if (!open && id != 0) {
            receiver_pop(game.receivers, id);
            id = 0;
        }
    }
}
