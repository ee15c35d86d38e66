// The world view made a step at a time behind the title menu: the renderer's own
// steps one a frame, then what the world view installs in it (the world's text, sky,
// hand, cracks, particles, weather and the entity textures), and only when a world
// comes what a world alone needs (the biome map and the chunk arenas). The sink is
// there from the start and finishes the whole build at its first change, so a world
// never meets a half-made renderer.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "client/world_view.h"
#include "gamedata/block_state_table.h"
#include "render/world_renderer.h"
#include "render/world_renderer_sink.h"

struct WorldViewBuild {
    std::shared_ptr<WorldRendererSink> sink;
    WorldRendererBuild renderer_steps;
    // Each runs once on the renderer after its title steps, in order.
    std::vector<std::function<void(WorldRenderer&)>> installs;
    size_t next_install = 0;
    bool failed = false;
};

// What world_view_installs installs, in its order.
std::vector<std::function<void(WorldRenderer&)>> world_view_installs(const WorldViewImages& images);

// The build over the block table; no GL work yet. A step that fails (a driver that
// cannot run the programs, say) ends the build: the log tells why, the sink keeps
// nothing and the world frame stays the plain clear. The images must outlive the build.
std::shared_ptr<WorldViewBuild> world_view_build_start(const GlFunctions& gl, const BlockStateTable& blocks,
                                                       std::vector<std::function<void(WorldRenderer&)>> installs);

// One step of what the title menu may take; false when none is left of that part.
bool world_view_build_title_step(WorldViewBuild& build);

// Everything still left; the renderer, or null when it cannot be had.
WorldRenderer* world_view_build_finish(WorldViewBuild& build);

// The renderer once the whole build is done, else null; never builds.
WorldRenderer* world_view_built(const WorldViewBuild& build);
