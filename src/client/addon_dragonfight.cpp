/*
 * Ties the dragon fight's own state to the game, with one step for each phase. Ticks and
 * explosions feed the fight with the player's eye position, and ticks with the entities too; the
 * frame step advances its clock and fills the interface's dragon bar. The view shake, sky tint,
 * world effects, screen effects and cards then work from that state. With the addon off, a step
 * either stops early or passes the fact on as a flag. The automatic chat reply is separate and
 * keeps only the time of its last answer.
 */
#include "client/addon_dragonfight.h"

#include <cmath>

#include "addons/autogg.h"
#include "addons/dragonfight_view.h"
#include "addons/dragonfight_world.h"
#include "client/game_log.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"
#include "net/play_send.h"
#include "net/session_shared.h"
#include "render/post_process.h"
#include "ui/own_texts.h"
#include "world/particle_types.h"
#include "world/particle_world.h"
#include "addons/dragonfight.h"
#include "client/addon_pages.h"
#include "menu/in_game_menu.h"

namespace {

bool fight_addon_on(const GameState& game) { return game_addon_active(game, addon_index::kDragonFight); }

// Settings are read as floats, so a switch counts as on from 0.5: 0.5 is on, 0.49 is off.
bool setting_on(const GameState& game, std::string_view key) {
    return addon_setting_get(game.addons->settings, key) >= 0.5f;
}

// Session and dimension are checked before the name is read, so outside a session the answer is
// false.
bool in_the_end(const GameState& game) {
    return game.play_sender && game.play_sender->dimension &&
           shared_text_get(game.play_sender->dimension->name) == "minecraft:the_end";
}

Vec3d eye_of(const GameState& game) {
    const EyePosition eye = player_eye_position(game.player, 1.0);
    return Vec3d{eye.x, eye.y, eye.z};
}

// Empty while the counts are unknown. With 7 of 10 alive and the text Kristallen the line is
// "Kristallen 7/10".
std::string crystals_line(const DragonFightView& view) {
    if (!view.crystals_known) return {};
    return std::string(own_text("dragon.crystals", "Kristallen")) + " " + std::to_string(view.crystals_alive) + "/" +
           std::to_string(view.crystals_max);
}

}  // namespace

// The fight's tick is called with the addon off too; dragonfight_tick gets the switch as a flag,
// and the requests it returns are carried out in order.
void dragonfight_tick_step(GameState& game) {
    const std::vector<DragonFightRequest> requests =
        dragonfight_tick(*game.dragon_fight, game.entities, eye_of(game), in_the_end(game), fight_addon_on(game));
    for (const DragonFightRequest& request : requests) {
        // A particle request needs the block world for its spawn context and is dropped while
        // there is none; sounds do not depend on it.
        if (request.kind == DragonFightRequest::Kind::Sound) {
            sound_play_event(game.sounds, SoundRequest{request.name, request.position, request.volume, request.pitch,
                                                       sound_category::kHostile});
        } else if (game.blocks) {
            particles_spawn_named(game.particles, request.name, {},
                                  ParticleVec{request.position.x, request.position.y, request.position.z},
                                  ParticleVec{0, 0, 0}, particle_spawn_context_of(*game.blocks));
        }
    }
}

void dragonfight_explosion_step(GameState& game, const Vec3d& centre) {
    dragonfight_on_explosion(*game.dragon_fight, centre, eye_of(game), fight_addon_on(game));
}

void dragonfight_frame_step(GameState& game, float frame_delta) {
    // Advancing first lets the card state below use this frame's time.
    dragonfight_advance(*game.dragon_fight, frame_delta, game.now_nanos);
    const bool on = fight_addon_on(game);
    const DragonFightView view =
        dragonfight_card_state(*game.dragon_fight, on && setting_on(game, "dragon.hud"), on && setting_on(game, "dragon.card"));
    // The crystal text is built only for a visible bar. The last flag needs known counts: 0 alive
    // and known sets it, 0 alive but unknown does not.
    DragonBarView bar{view.hud_visible, view.shown_health, view.hud_visible ? crystals_line(view) : std::string(),
                      view.crystals_known && view.crystals_alive == 0};
    DragonBarView& shown = game.gui.dragon_bar;
    // Overwritten on every call, so a bar that is now hidden does not linger from an earlier
    // frame.
    shown = std::move(bar);
}

// The setting is divided by 100, so 50 gives strength 0.5. Without a rotation the view stays as it
// was; otherwise view is both an operand and the destination.
void dragonfight_shake_view(const GameState& game, Mat4& view) {
    if (!game.spawned || !fight_addon_on(game)) return;
    const float strength = addon_setting_get(game.addons->settings, "dragon.shake") / 100;
    const std::optional<Mat4> shake =
        dragonfight_shake_rotation(game.dragon_fight->shake, game.dragon_fight->clock, strength);
    if (shake) mat4_mul(view, *shake, view);
}

void dragonfight_tint_sky(const GameState& game, EnvironmentAttributes& attributes) {
    if (!fight_addon_on(game) || !setting_on(game, "dragon.sky")) return;
    dragonfight_tint_colors(game.dragon_fight->flash, game.dragon_fight->darkness, attributes.sky_color,
                            attributes.fog_color);
}

// Flooring rounds down, so a camera x of -3.2 belongs to block -4; truncation would give -3, one
// block off.
void dragonfight_append_effects(const GameState& game, WorldRenderer& renderer, const FrameCamera& camera) {
    // The triangle list is relative to the camera's block, as the entities' are.
    const Vec3d origin{std::floor(camera.x), std::floor(camera.y), std::floor(camera.z)};
    dragonfight_build_effects(renderer.triangle_vertices, *game.dragon_fight, origin, camera.yaw, camera.pitch,
                              fight_addon_on(game));
}

void dragonfight_post_process(const GameState& game, WorldRenderer& renderer, uint32_t width, uint32_t height) {
    if (!game.spawned || game.in_game_menu->open() || !fight_addon_on(game) || !setting_on(game, "dragon.sky")) return;
    const DragonFightScreenParams p = dragonfight_sky_params(*game.dragon_fight);
    const ScreenEffects effects{p.vignette, p.vignette_color, p.aberration, p.desaturate, p.flash, p.flash_color};
    // With no visible effect the post-process pass is skipped for this frame.
    if (!screen_effects_visible(effects)) return;
    post_process_apply(renderer.gl, renderer.screen_filter, width, height, effects, game_log_line);
}

// Works out the view anew because the dragon bar holds neither the result nor the card. Both can
// be drawn in one frame, the title card after the result.
void dragonfight_draw_cards(const GameState& game, UiDrawList& list, uint32_t width, uint32_t height) {
    if (!game.spawned || game.in_game_menu->open() || game.screens->container || game.screens->creative_open) return;
    const bool on = fight_addon_on(game);
    const DragonFightView view = dragonfight_card_state(*game.dragon_fight, on && setting_on(game, "dragon.hud"),
                                                        on && setting_on(game, "dragon.card"));
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    if (view.result) dragonfight_draw_hud(list, w, h, *view.result);
    if (view.card != DragonFightCardKind::None)
        dragonfight_draw_title_card(list, w, h, view.card_age, view.card == DragonFightCardKind::Respawn);
}

// Only a line that passes every check moves autogg_last_reply, so a match end too soon after a
// reply is ignored and does not extend the wait.
void autogg_chat_line(GameState& game, std::string_view line) {
    if (!game_addon_active(game, addon_index::kAutoGg) || !autogg_detect_match_end(line)) return;
    if (!game.play_sender || !autogg_may_reply(game.autogg_last_reply, game.now_nanos)) return;
    // The time is noted also when sending failed: the spacing holds either way.
    (void)send_chat(play_sender_of(*game.play_sender), autogg_reply_text(game.addons->settings));
    game.autogg_last_reply = game.now_nanos;
}
