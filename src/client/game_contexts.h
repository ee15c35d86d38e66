// The game's side of the narrow steps: each step's context made from the game's state,
// so that a step reads only the parts it names and its header needs no game state.
#pragma once

#include "client/camera_step.h"
#include "client/entity_frame.h"
#include "client/first_person_hand.h"
#include "client/frame_environment.h"
#include "client/tick_contexts.h"
#include "client/world_effects_frame.h"
#include "client/world_overlays.h"

struct GameState;

CameraPlacing camera_placing_of(const GameState& game);
EnvironmentSampling environment_sampling_of(const GameState& game);
WorldEffectsSources world_effects_sources_of(const GameState& game);
OverlaySources overlay_sources_of(GameState& game);
EntityFrameSources entity_frame_sources_of(GameState& game);
HandSources hand_sources_of(GameState& game);
// Asks the addons' zoom hooks whether the view zooms.
ViewEasing view_easing_of(GameState& game);
