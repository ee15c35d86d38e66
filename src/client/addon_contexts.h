// The game's side of the addons' hooks: each hook's context made from the game's state.
// The hooks see only what their context holds; what needs the game itself (the sounds
// an addon asks for) is done here after them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "addons/addon_hooks.h"
#include "client/game_state.h"

AddonSwitches addon_switches(const GameState& game);

FrameBeginContext addon_frame_begin_context(GameState& game);
AfterCameraContext addon_after_camera_context(GameState& game, float frame_delta);
TickContext addon_tick_context(GameState& game, std::vector<AddonSound>& sounds);
// The sounds the tick's hooks asked for.
void addon_play_sounds(const GameState& game, const std::vector<AddonSound>& sounds);
MovementContext addon_movement_context(GameState& game, const MovementKeys& keys, MovementInput& input);
HeldKeysContext addon_held_keys_context(const GameState& game);
WheelContext addon_wheel_context(GameState& game, float notches);
ExplosionContext addon_explosion_context(GameState& game, const Vec3d& centre);
WorldJoinedContext addon_world_joined_context(GameState& game, std::string_view dimension_name);
ChatLineContext addon_chat_line_context(GameState& game, std::string_view line);
TexturesContext addon_textures_context(GameState& game, UiDrawList& list, const GlFunctions& gl);
DeathContext addon_death_context(GameState& game);

SkyContext addon_sky_context(const GameState& game, EnvironmentAttributes& attributes);
LightContext addon_light_context(const GameState& game, float& gamma, float& night_vision);
ViewContext addon_view_context(const GameState& game, float partial_tick, Mat4& view);
WorldEffectsContext addon_world_effects_context(const GameState& game, WorldRenderer& renderer,
                                                const FrameCamera& camera);
PostProcessContext addon_post_process_context(const GameState& game, WorldRenderer& renderer, uint32_t width,
                                              uint32_t height);
BeforeWorldContext addon_before_world_context(GameState& game, WorldRenderer& renderer);
EntityPassContext addon_entity_pass_context(const GameState& game, EntityRenderContext& context);
CrosshairContext addon_crosshair_context(const GameState& game, UiDrawList& layer, float width, float height,
                                         bool debug_shown);
