// The dragon fight in the game: the tick's requests played and spawned, the explosions,
// the frame's advance with the boss bar's extras, the view's shake, the sky's tint, the
// screen grading and the effects drawn with the world. Outside the End or with the
// addon off the tick and the frame still run, so the sounds go on and the effects wind
// down.
#include <cmath>

#include "addons/addon_hooks.h"
#include "addons/addon_state.h"
#include "addons/dragonfight.h"
#include "addons/dragonfight_view.h"
#include "addons/dragonfight_world.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"
#include "net/session_handles.h"
#include "net/session_shared.h"
#include "world/frame_camera.h"
#include "render/mat4_ops.h"
#include "render/post_process.h"
#include "render/world_renderer.h"
#include "ui/own_texts.h"
#include "world/environment.h"
#include "world/particle_types.h"
#include "world/particle_world.h"
#include "world/player_tick.h"

namespace {
namespace dragonfight_hooks_local {

constexpr uint8_t kHostileSounds = 5;  // the sound category of hostile creatures

bool fight_on(const AddonSwitches& on) { return addon_on(on, addon_index::kDragonFight); }

bool in_the_end(const SessionHandles* session) {
    return session && session->dimension && shared_text_get(session->dimension->name) == "minecraft:the_end";
}

Vec3d eye_of(const PlayerState& player) {
    const EyePosition eye = player_eye_position(player, 1.0);
    return Vec3d{eye.x, eye.y, eye.z};
}

std::string crystals_line(const DragonFightView& view) {
    if (!view.crystals_known) return {};
    return std::string(own_text("dragon.crystals", "Kristallen")) + " " + std::to_string(view.crystals_alive) + "/" +
           std::to_string(view.crystals_max);
}

void tick(const TickContext& c) {
    const std::vector<DragonFightRequest> requests =
        dragonfight_tick(c.fight, c.entities, eye_of(c.player), in_the_end(c.session), fight_on(c.on));
    for (const DragonFightRequest& request : requests) {
        if (request.kind == DragonFightRequest::Kind::Sound) {
            c.sounds.push_back(AddonSound{request.name, request.position, request.volume, request.pitch, kHostileSounds});
        } else if (c.blocks) {
            particles_spawn_named(c.particles, request.name, {},
                                  ParticleVec{request.position.x, request.position.y, request.position.z},
                                  ParticleVec{0, 0, 0}, particle_spawn_context_of(*c.blocks));
        }
    }
}

void explosion(const ExplosionContext& c) {
    dragonfight_on_explosion(c.fight, c.centre, eye_of(c.player), fight_on(c.on));
}

// The levels decay and the boss bar's extras follow.
void frame_step(const AfterCameraContext& c) {
    dragonfight_advance(c.fight, c.frame_delta, c.now_nanos);
    const bool on = fight_on(c.on);
    const DragonFightView view = dragonfight_card_state(c.fight, on && addon_value_on(c.on, "dragon.hud"),
                                                        on && addon_value_on(c.on, "dragon.card"));
    c.dragon_bar = DragonBarView{view.hud_visible, view.shown_health,
                                 view.hud_visible ? crystals_line(view) : std::string(),
                                 view.crystals_known && view.crystals_alive == 0};
}

// The rotation multiplied on the left; only in a world.
void shake_view(const ViewContext& c) {
    if (!c.spawned || !fight_on(c.on)) return;
    const float strength = addon_value(c.on, "dragon.shake") / 100;
    const std::optional<Mat4> shake = dragonfight_shake_rotation(c.fight.shake, c.fight.clock, strength);
    if (shake) mat4_mul(c.view, *shake, c.view);
}

void tint_sky(const SkyContext& c) {
    if (!fight_on(c.on) || !addon_value_on(c.on, "dragon.sky")) return;
    dragonfight_tint_colors(c.fight.flash, c.fight.darkness, c.attributes.sky_color, c.attributes.fog_color);
}

void append_effects(const WorldEffectsContext& c) {
    // The triangle list is relative to the camera's block, as the entities' are.
    const Vec3d origin{std::floor(c.camera.x), std::floor(c.camera.y), std::floor(c.camera.z)};
    dragonfight_build_effects(c.renderer.triangle_vertices, c.fight, origin, c.camera.yaw, c.camera.pitch,
                              fight_on(c.on));
}

// The screen grading over the finished world.
void post_process(const PostProcessContext& c) {
    if (!c.spawned || c.menu_open || !fight_on(c.on) || !addon_value_on(c.on, "dragon.sky")) return;
    const DragonFightScreenParams p = dragonfight_sky_params(c.fight);
    const ScreenEffects effects{p.vignette, p.vignette_color, p.aberration, p.desaturate, p.flash, p.flash_color};
    if (!screen_effects_visible(effects)) return;
    post_process_apply(c.renderer.gl, c.renderer.screen_filter, c.width, c.height, effects, c.log);
}

}  // namespace dragonfight_hooks_local
}  // namespace

void dragonfight_draw_cards(const AddonSwitches& on, const DragonFight& fight, UiDrawList& list, uint32_t width,
                            uint32_t height) {
    const bool fight_shown = dragonfight_hooks_local::fight_on(on);
    const DragonFightView view = dragonfight_card_state(fight, fight_shown && addon_value_on(on, "dragon.hud"),
                                                        fight_shown && addon_value_on(on, "dragon.card"));
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    if (view.result) dragonfight_draw_hud(list, w, h, *view.result);
    if (view.card != DragonFightCardKind::None)
        dragonfight_draw_title_card(list, w, h, view.card_age, view.card == DragonFightCardKind::Respawn);
}

void dragonfight_hooks(AddonHooks& hooks) {
    using namespace dragonfight_hooks_local;
    hooks.after_camera.push_back(frame_step);
    hooks.tick.push_back(tick);
    hooks.explosion.push_back(explosion);
    hooks.sky.push_back(tint_sky);
    hooks.view.push_back(shake_view);
    hooks.world_effects.push_back(append_effects);
    hooks.post_process.push_back(post_process);
    // The fight's cards, while no menu or screen over the world is open.
    hooks.over_hud.push_back([](const AddonDrawContext& c) {
        if (!c.scene.spawned || c.scene.menu_open || world_screen_open(c.scene.screens)) return;
        dragonfight_draw_cards(addon_switches_of(c.scene), c.fight, c.list, static_cast<uint32_t>(c.frame.width),
                               static_cast<uint32_t>(c.frame.height));
    });
}
