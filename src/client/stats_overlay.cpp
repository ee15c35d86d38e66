/*
 * Copies the frame loop's statistics, the options, the machine facts and the player's position
 * into one record for the debug overlay. Each call starts from a default record and keeps nothing
 * for the next one. The session's texts are read only when the session and the field in it are
 * present; otherwise the record's defaults stand.
 */
#include "client/stats_overlay.h"

#include <cmath>

#include "client/frame_loop.h"
#include "net/session_handles.h"
#include "world/player_tick.h"
#include "gamedata/game_version.h"

namespace {

constexpr const char* kOverlayClientName = "Zarn 0.40.2";

}  // namespace

uint32_t stats_overlay_fps(float fps) {
    const double rounded = std::round(static_cast<double>(fps));
    // The negated comparison also catches NaN, which compares false with everything. 59.6 gives
    // 60, 0.4 gives 0.
    if (!(rounded > 0)) return 0;
    // Casting a double outside the range of uint32_t is undefined, so infinity and huge rates stop
    // here.
    if (rounded >= 4294967295.0) return 4294967295u;
    return static_cast<uint32_t>(rounded);
}

DebugInfo stats_overlay_info(const FrameState& state, const StatsOverlayGame& game) {
    DebugInfo info;
    const GameOptions& options = state.options;
    info.fps = stats_overlay_fps(state.stats.fps);
    // With vsync on, the limit is reported as 0, whatever the option holds.
    info.fps_limit = options.vsync ? 0 : options.fps_limit;
    info.vsync = options.vsync;
    info.refresh_rate = state.overlay_facts.refresh_rate;
    info.version = std::string(kGameVersion);
    if (game.session && game.session->server_brand) info.server_brand = shared_text_get(*game.session->server_brand);
    info.fancy_clouds = options.clouds;
    info.client_name = kOverlayClientName;
    info.cpu = state.overlay_facts.cpu;
    info.gl_vendor = state.overlay_facts.gl_vendor;
    info.gl_renderer = state.overlay_facts.gl_renderer;
    info.gl_version = state.overlay_facts.gl_version;
    info.x = game.player.x;
    info.y = game.player.y;
    info.z = game.player.z;
    info.yaw = game.yaw;
    info.pitch = game.pitch;
    if (game.session && game.session->dimension) info.dimension = shared_text_get(game.session->dimension->name);
    info.local_server = game.local_server;
    info.timing_text = state.performance_line;
    info.memory_used = state.memory.resident;
    info.memory_total = state.memory.total;
    info.allocation_rate = state.allocation_rate;
    info.window_width = state.width;
    info.window_height = state.height;
    info.tx = state.packet_rates.tx;
    info.rx = state.packet_rates.rx;
    info.biome_blend = 2;
    info.multidraw = true;
    return info;
}
