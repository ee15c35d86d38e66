// The game's side of the addons' hooks: each hook's context made from the game's state.
// The hooks see only what their context holds; what needs the game itself (the sounds
// an addon asks for, the chat's lines, the pointer, the pages' receivers) is done here
// after them.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "addons/addon_hooks.h"
#include "client/game_state.h"

struct FrameState;

AddonSwitches addon_switches(const GameState& game);
PlaySite addon_play_site(const GameState& game);
AddonScene addon_scene(GameState& game);

FrameBeginContext addon_frame_begin_context(GameState& game);
AfterCameraContext addon_after_camera_context(GameState& game, float frame_delta);
TickContext addon_tick_context(GameState& game, std::vector<AddonSound>& sounds);
// The sounds the hooks asked for, in order.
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

AddonFrameContext addon_frame_context(GameState& game, const AddonFrame& frame, AddonRequests& requests);
AddonDrawContext addon_draw_context(GameState& game, const AddonFrame& frame, UiDrawList& list);
// The frame's hooks of one list (after the game channel, or the interface step), with
// what they asked done after the last.
void addon_run_frame_hooks(GameState& game, const AddonFrame& frame,
                           const std::vector<void (*)(const AddonFrameContext&)>& hooks);
// A layer of the interface's rebuild: the hooks of one list into `list`.
void addon_run_draw_hooks(GameState& game, const AddonFrame& frame, UiDrawList& list,
                          const std::vector<void (*)(const AddonDrawContext&)>& hooks);
// The world was left, or the run ends: the list's hooks, then the pages' receivers.
void addon_run_world_left(GameState& game, const std::vector<void (*)(const WorldLeftContext&)>& hooks);
CaptureContext addon_capture_context(GameState& game, const GlFunctions& gl, uint32_t width, uint32_t height,
                                     bool top_down);
// The input hooks of one event: `run` calls them with the event's context (true: taken);
// what they asked is done after.
bool addon_input_run(FrameState& state, GameState& game, const std::function<bool(const AddonInputContext&)>& run);

// What the hooks asked: the chat's lines, the sounds, the pages' receivers, the pointer.
void addon_requests_apply(GameState& game, const AddonRequests& requests);
// Each page layer's receiver on the stack exactly while its page is open.
void addon_page_receivers_sync(GameState& game);
